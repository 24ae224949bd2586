// BMessage: fields kept by value, each field's values back to back in one
// buffer (kit_private::ValueList), so a message of a few short fields is one
// allocation.
//
// Every value is held in the form it has in a flattened message, so copies,
// flattening and nested messages are all plain byte copies. Value forms:
//   bool 1 byte; int8/uint8 1; int16/uint16 2; int32/uint32/float/rgb 4;
//   int64/uint64/double/time/off_t/size_t/ssize_t/pointer 8;
//   point 2 floats (x, y); rect 4 floats (left, top, right, bottom);
//   string: the bytes and a terminating NUL;
//   entry_ref: int64 device, int64 directory, then the name and its NUL
//     (no name bytes at all for a ref without a name);
//   messenger: int32 looper token, int32 handler token;
//   message: a nested flattened message.
//
// The flattened form is in MessageFlat.cpp, printing in MessagePrint.cpp.
#include "Message.h"

#include <cstdio>
#include <cstring>

#include "EntryRef.h"
#include "MessageField.h"
#include "Messenger.h"
#include "OS.h"
#include "Point.h"
#include "Rect.h"

using kit_private::valid_value;
using kit_private::value_size_for;

// ---- construction ----

BMessage::BMessage() : what(0), fDelivered(false), fWhen(0) {}

// Inside the initializer the first "what" is the member and the one in brackets is the parameter,
// so the shared name is harmless here.
BMessage::BMessage(uint32 what) : what(what), fDelivered(false), fWhen(0) {}

// The copy takes the command, the fields and the time, but starts as not delivered, even when the
// source was delivered. WasDelivered() therefore speaks of one object, while When() carries over
// to its copies.
BMessage::BMessage(const BMessage& other)
	: what(other.what), fFields(other.fFields), fDelivered(false), fWhen(other.fWhen)
{
}

// Takes over the source's field storage instead of copying the values. As in the copy constructor,
// the delivered mark is not taken along.
BMessage::BMessage(BMessage&& other) noexcept
	: what(other.what), fFields(std::move(other.fFields)), fDelivered(false), fWhen(other.fWhen)
{
	// Makes sure the source ends up with no fields, whatever state the move left its container in.
	// Its command and time stay as they were.
	other.fFields.clear();
}

BMessage::~BMessage() {}

// Replaces the old fields completely; nothing is merged. The target also loses its delivered mark,
// since its content is now that of another message.
BMessage& BMessage::operator=(const BMessage& other)
{
	if (this == &other)
		return *this;
	what = other.what;
	fFields = other.fFields;
	fDelivered = false;
	fWhen = other.fWhen;
	return *this;
}

BMessage& BMessage::operator=(BMessage&& other) noexcept
{
	// Needed for correctness, not just speed: in a self-move the clear() below would wipe the
	// fields that were to be kept.
	if (this == &other)
		return *this;
	what = other.what;
	fFields = std::move(other.fFields);
	other.fFields.clear();
	fDelivered = false;
	fWhen = other.fWhen;
	return *this;
}

// ---- fields ----

BMessage::Field* BMessage::_Find(const char* name) const
{
	// Must come before the loop, because comparing a std::string with a null pointer is undefined.
	// RemoveName() makes the same check for its own loop.
	if (name == nullptr)
		return nullptr;
	// A linear search in the order the fields were added. AddData() makes a new field only after
	// this search has failed, so it doesn't create a second field of the same name.
	for (const Field& field : fFields) {
		// The const is cast away so that const finders and changing methods can share one lookup.
		// The finders only read through the result. The pointer goes stale when a field is added
		// or removed, because the fields may then move.
		if (field.name == name)
			return const_cast<Field*>(&field);
	}
	return nullptr;
}

// Here index counts the fields that match typeRequested, not all fields. With an int32 field "a",
// a string "b" and an int32 "c", asking for B_INT32_TYPE with index 1 passes over "a" (seen
// becomes 1), skips "b" by its type and reports "c".
status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const Field& field : fFields) {
		if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
			continue;
		// The increment happens on the matching field itself, so seen ends as the number of
		// matches visited. The return after the loop relies on that.
		if (seen++ < index)
			continue;
		// The caller gets a pointer into the field's own name, not a copy. It must not be written
		// to or freed, and it is good only while the field stays in place.
		if (nameFound != nullptr)
			*nameFound = const_cast<char*>(field.name.c_str());
		if (typeFound != nullptr)
			*typeFound = field.type;
		if (countFound != nullptr)
			*countFound = static_cast<int32>(field.values.size());
		return B_OK;
	}
	// With no match at all the type is to blame, otherwise the index was too high. An empty
	// message thus gives B_BAD_TYPE even for B_ANY_TYPE.
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (countFound != nullptr)
		*countFound = static_cast<int32>(field->values.size());
	return B_OK;
}

// Differs from the overload above only in the type of the last pointer, so a bare nullptr there
// would fit both equally well. Pass a typed pointer to choose one.
status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (fixedSize != nullptr)
		*fixedSize = field->fixedSize;
	return B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

// A null name, a missing field, another type and an index out of range all come out as false.
// B_ANY_TYPE asks for a value of whatever type.
bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	const void* data;
	ssize_t size;
	return FindData(name, type, index, &data, &size) == B_OK;
}

bool BMessage::IsEmpty() const
{
	return fFields.empty();
}

// Drops the fields but leaves the command, the delivered mark and the time alone.
void BMessage::MakeEmpty()
{
	fFields.clear();
}

status_t BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (it->name == name) {
			// Erasing invalidates the iterator, so the loop must be left at once. Field pointers
			// obtained earlier from _Find() can't be used after this either.
			fFields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (index < 0 || index >= static_cast<int32>(field->values.size()))
		return B_BAD_INDEX;
	// Later values move down by one index. To remove several by index, go from the highest to the
	// lowest.
	field->values.Erase(index);
	// A field that loses its last value goes away altogether, so GetInfo() and CountNames() don't
	// report an empty one, and the name can then be added again with another type.
	if (field->values.empty())
		return RemoveName(name);
	return B_OK;
}

// ---- adding ----

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 count)
{
	// A null pointer is accepted for a value of zero bytes only. The upper limit keeps one value's
	// size within an int32.
	if (numBytes < 0 || (data == nullptr && numBytes > 0) || numBytes > INT32_MAX)
		return B_BAD_VALUE;
	const char* bytes = static_cast<const char*>(data);
	if (!valid_value(type, bytes, static_cast<size_t>(numBytes), 0))
		return B_BAD_VALUE;
	// Types of a known size are fixed whatever the caller says; strings,
	// refs and messages vary.
	ssize_t known = value_size_for(type);
	// A negative result means the type has no single known size. Types that are neither of known
	// size nor in the list below keep the caller's isFixedSize.
	if (known >= 0)
		isFixedSize = true;
	else if (type == B_STRING_TYPE || type == B_MIME_STRING_TYPE || type == B_REF_TYPE
		|| type == B_MESSAGE_TYPE)
		isFixedSize = false;
	if (name == nullptr || name[0] == '\0' || type == B_ANY_TYPE)
		return B_BAD_VALUE;
	// A zero-byte value may come with a null pointer; from here on the code can count on a
	// non-null one.
	if (bytes == nullptr)
		bytes = "";
	// For an existing field the caller's isFixedSize has no effect: the setting made with the
	// first value stays in force. One name holds values of one type, and a mismatch leaves the
	// field unchanged.
	if (Field* field = _Find(name)) {
		if (field->type != type)
			return B_BAD_TYPE;
		// The first value sets the size for a fixed field. If a custom type was started as fixed
		// with a 6-byte value, a later 8-byte value is refused.
		if (field->fixedSize && !field->values.empty()
			&& field->values.SizeAt(0) != static_cast<size_t>(numBytes))
			return B_BAD_VALUE;
		field->values.Add(bytes, static_cast<size_t>(numBytes));
		return B_OK;
	}
	// A new field takes its value before it joins the others: the bytes may
	// lie in this message, whose fields move when they need more room.
	Field added;
	added.name = name;
	added.type = type;
	added.fixedSize = isFixedSize;
	// Set before the first value goes in, so the list knows from the start whether its values
	// share one size.
	added.values.SetFixed(isFixedSize);
	added.values.Add(bytes, static_cast<size_t>(numBytes));
	// Most messages have a handful of fields: room for them in one step.
	if (fFields.capacity() == 0)
		fFields.reserve(8);
	// From here on, Field pointers and data pointers taken from this message earlier may be stale,
	// since the fields move when the container grows.
	fFields.push_back(std::move(added));
	return B_OK;
}

// Goes through a uint8 so that the stored form is one byte of 0 or 1, however the compiler lays
// out a bool.
status_t BMessage::AddBool(const char* name, bool value)
{
	uint8 byte = value ? 1 : 0;
	return AddData(name, B_BOOL_TYPE, &byte, 1);
}

status_t BMessage::AddInt8(const char* name, int8 value)
{
	return AddData(name, B_INT8_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt16(const char* name, int16 value)
{
	return AddData(name, B_INT16_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddUInt32(const char* name, uint32 value)
{
	return AddData(name, B_UINT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return AddData(name, B_INT64_TYPE, &value, sizeof(value));
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return AddData(name, B_FLOAT_TYPE, &value, sizeof(value));
}

status_t BMessage::AddDouble(const char* name, double value)
{
	return AddData(name, B_DOUBLE_TYPE, &value, sizeof(value));
}

// The terminating NUL is stored as part of the value: "abc" takes 4 bytes. FindString() refuses a
// value without it.
status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	return AddData(name, B_STRING_TYPE, string, static_cast<ssize_t>(strlen(string) + 1), false);
}

// The size comes from the string object and not from strlen(), so bytes behind an embedded NUL are
// handed on as well.
status_t BMessage::AddString(const char* name, const std::string& string)
{
	std::string bytes = string;
	bytes.push_back('\0');
	return AddData(name, B_STRING_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size()), false);
}

// Stores the address itself, hence &pointer. The object behind it is neither copied nor owned, so
// it must outlive any use of the pointer found later.
status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	return AddData(name, B_POINTER_TYPE, &pointer, sizeof(pointer));
}

namespace {

// Builds the stored form of a ref. A name of "a.txt" gives 16 + 5 + 1 = 22 bytes, an empty name
// 17, and a null name just 16. FindRef() uses this difference to tell a ref without a name from
// one with an empty name.
std::string ref_bytes(const entry_ref& ref)
{
	// Widened to int64 so that the layout doesn't depend on the platform's sizes of dev_t and
	// ino_t.
	int64 ids[2] = {static_cast<int64>(ref.device), static_cast<int64>(ref.directory)};
	std::string bytes(reinterpret_cast<const char*>(ids), sizeof(ids));
	if (ref.name != nullptr) {
		bytes += ref.name;
		bytes.push_back('\0');
	}
	return bytes;
}

} // namespace

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::string bytes = ref_bytes(*ref);
	return AddData(name, B_REF_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size()), false);
}

// The coordinates are put into a plain array, so the stored order is x, y regardless of how BPoint
// is laid out. FindPoint() reads them back in that order.
status_t BMessage::AddPoint(const char* name, BPoint point)
{
	float p[2] = {point.x, point.y};
	return AddData(name, B_POINT_TYPE, p, sizeof(p));
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
	float r[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return AddData(name, B_RECT_TYPE, r, sizeof(r));
}

// Stores a flattened snapshot, so later changes to the given message don't show up here. As the
// bytes are built in a separate buffer before AddData() runs, a message can even be added to
// itself.
status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	ssize_t size = message->FlattenedSize();
	std::string bytes(static_cast<size_t>(size), '\0');
	status_t status = message->Flatten(bytes.data(), size);
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, bytes.data(), size, false);
}

// Stores the two tokens and no pointers, so the value stays harmless to keep or copy after the
// looper or handler has gone.
status_t BMessage::AddMessenger(const char* name, BMessenger messenger)
{
	int32 tokens[2] = {messenger.fLooperToken, messenger.fHandlerToken};
	return AddData(name, B_MESSENGER_TYPE, tokens, sizeof(tokens));
}

// ---- finding ----

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = _Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	// The index is checked before the value list is touched. The outputs are written after all
	// checks, so on an error they keep what the caller had in them.
	if (index < 0 || index >= static_cast<int32>(field->values.size()))
		return B_BAD_INDEX;
	// Points into the field's own buffer without copying. Changing or removing the field, or
	// adding to the message, may make the pointer stale.
	if (data != nullptr)
		*data = field->values.DataAt(index);
	if (numBytes != nullptr)
		*numBytes = static_cast<ssize_t>(field->values.SizeAt(index));
	return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
	ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

namespace {

// Shared by the finders for values of one fixed size. T may also be an array: FindPoint() passes a
// float[2], so sizeof(T) is 8 and both coordinates are copied in one go.
template <typename T>
status_t find_fixed(const BMessage& message, const char* name, type_code type, int32 index,
	T* out)
{
	if (out == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = message.FindData(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	// Protects the copy below: a stored size other than sizeof(T) would read past the value or
	// leave part of the result unset.
	if (size != static_cast<ssize_t>(sizeof(T)))
		return B_BAD_DATA;
	// Values lie back to back and needn't be aligned for T, so they are copied and not read
	// through a cast pointer.
	memcpy(out, data, sizeof(T));
	return B_OK;
}

} // namespace

status_t BMessage::FindBool(const char* name, bool* value) const { return FindBool(name, 0, value); }

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	uint8 byte;
	// Checked here because find_fixed() gets the address of the local byte and can't see the
	// caller's null pointer.
	if (value == nullptr)
		return B_BAD_VALUE;
	status_t status = find_fixed(*this, name, B_BOOL_TYPE, index, &byte);
	// Read as a byte and compared, so that any non-zero value counts as true. Copying such a byte
	// straight into a bool would be undefined for values other than 0 and 1.
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t BMessage::FindInt8(const char* name, int8* value) const { return FindInt8(name, 0, value); }

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
	return find_fixed(*this, name, B_INT8_TYPE, index, value);
}

status_t BMessage::FindInt16(const char* name, int16* value) const { return FindInt16(name, 0, value); }

status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
	return find_fixed(*this, name, B_INT16_TYPE, index, value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }

// Types must match exactly, with no conversion between widths or signs: a field added with
// AddInt64() or AddUInt32() gives B_BAD_TYPE here.
status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return find_fixed(*this, name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindUInt32(const char* name, uint32* value) const
{
	return FindUInt32(name, 0, value);
}

status_t BMessage::FindUInt32(const char* name, int32 index, uint32* value) const
{
	return find_fixed(*this, name, B_UINT32_TYPE, index, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const { return FindInt64(name, 0, value); }

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return find_fixed(*this, name, B_INT64_TYPE, index, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const { return FindFloat(name, 0, value); }

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return find_fixed(*this, name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
	return FindDouble(name, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return find_fixed(*this, name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

// Hands out a pointer into the message, which the caller must not free. It lasts as long as the
// field is left unchanged; use the std::string overload to keep the text.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Without a NUL at the end of the value, a caller treating the result as a C string would run
	// on into whatever follows it.
	if (size < 1 || static_cast<const char*>(data)[size - 1] != '\0')
		return B_BAD_DATA;
	*string = static_cast<const char*>(data);
	return B_OK;
}

status_t BMessage::FindString(const char* name, std::string* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_STRING_TYPE, 0, &data, &size);
	if (status != B_OK)
		return status;
	if (size < 1 || static_cast<const char*>(data)[size - 1] != '\0')
		return B_BAD_DATA;
	// Leaves out the stored NUL: a 4-byte value "abc" becomes a string of length 3. The length
	// comes from the value's size, so an embedded NUL doesn't cut it short.
	string->assign(static_cast<const char*>(data), static_cast<size_t>(size - 1));
	return B_OK;
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	return find_fixed(*this, name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_REF_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	const char* bytes = static_cast<const char*>(data);
	// Two int64 ids take 16 bytes. Exactly 16 means a ref without a name; anything longer must end
	// in a NUL, since the name is read as a C string from byte 16.
	if (size < 16 || (size > 16 && bytes[size - 1] != '\0'))
		return B_BAD_DATA;
	int64 ids[2];
	memcpy(ids, bytes, sizeof(ids));
	entry_ref found(static_cast<dev_t>(ids[0]), static_cast<ino_t>(ids[1]),
		size > 16 ? bytes + 16 : nullptr);
	// A name was given but the ref has none, so copying it must have failed. The caller's ref is
	// still untouched at this point.
	if (size > 16 && found.name == nullptr)
		return B_NO_MEMORY;
	*ref = found;
	return B_OK;
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindPoint(name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
	if (point == nullptr)
		return B_BAD_VALUE;
	float p[2];
	// Passing &p makes T a float[2], which demands a value of exactly 8 bytes. The caller's point
	// is set only on success.
	status_t status = find_fixed(*this, name, B_POINT_TYPE, index, &p);
	if (status == B_OK)
		point->Set(p[0], p[1]);
	return status;
}

status_t BMessage::FindRect(const char* name, BRect* rect) const { return FindRect(name, 0, rect); }

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	if (rect == nullptr)
		return B_BAD_VALUE;
	float r[4];
	status_t status = find_fixed(*this, name, B_RECT_TYPE, index, &r);
	if (status == B_OK)
		rect->Set(r[0], r[1], r[2], r[3]);
	return status;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Rebuilds the nested message from its stored bytes, so the result is independent of this
	// message. A failure to read the bytes is returned as it is.
	return message->Unflatten(static_cast<const char*>(data), size);
}

// Reads the first value and restores its tokens. Success says nothing about whether the looper or
// handler still exists.
status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
	if (messenger == nullptr)
		return B_BAD_VALUE;
	int32 tokens[2];
	status_t status = find_fixed(*this, name, B_MESSENGER_TYPE, 0, &tokens);
	if (status == B_OK) {
		messenger->fLooperToken = tokens[0];
		messenger->fHandlerToken = tokens[1];
	}
	return status;
}

// ---- replacing ----

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
	ssize_t numBytes)
{
	if (name == nullptr || numBytes < 0 || (data == nullptr && numBytes > 0)
		|| numBytes > INT32_MAX)
		return B_BAD_VALUE;
	Field* field = _Find(name);
	// Replacing doesn't create a field, so a missing name is an error. Use AddData() for the first
	// value.
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= static_cast<int32>(field->values.size()))
		return B_BAD_INDEX;
	const char* bytes = static_cast<const char*>(data);
	// Checked against the field's own type, because the caller may have passed B_ANY_TYPE.
	if (!valid_value(field->type, bytes, static_cast<size_t>(numBytes), 0))
		return B_BAD_VALUE;
	// Stricter than AddData() in spirit: even the sole value of a fixed field can't change its
	// size. Strings, refs and messages aren't fixed, so a replacement may be longer or shorter.
	if (field->fixedSize && field->values.SizeAt(index) != static_cast<size_t>(numBytes))
		return B_BAD_VALUE;
	field->values.Replace(index, bytes != nullptr ? bytes : "", static_cast<size_t>(numBytes));
	return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	uint8 byte = value ? 1 : 0;
	return ReplaceData(name, B_BOOL_TYPE, 0, &byte, 1);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
	return ReplaceData(name, B_INT32_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return ReplaceData(name, B_INT32_TYPE, index, &value, sizeof(value));
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
	return ReplaceData(name, B_INT64_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
	return ReplaceData(name, B_FLOAT_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
	return ReplaceData(name, B_DOUBLE_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

// The new text may differ in length from the old one. That can move the values behind it in the
// buffer, so pointers from an earlier FindString() on this field shouldn't be kept.
status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	return ReplaceData(name, B_STRING_TYPE, index, string,
		static_cast<ssize_t>(strlen(string) + 1));
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return ReplaceData(name, B_POINTER_TYPE, 0, &pointer, sizeof(pointer));
}

// Uses the same byte form as AddRef(), so a ref with a name can be replaced by one without, and
// the other way round.
status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::string bytes = ref_bytes(*ref);
	return ReplaceData(name, B_REF_TYPE, 0, bytes.data(), static_cast<ssize_t>(bytes.size()));
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
	float p[2] = {point.x, point.y};
	return ReplaceData(name, B_POINT_TYPE, 0, p, sizeof(p));
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
	float r[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return ReplaceData(name, B_RECT_TYPE, 0, r, sizeof(r));
}

// ---- getters with a default ----

int32 BMessage::GetInt32(const char* name, int32 defaultValue) const
{
	int32 value;
	// The local has no initial value, which is fine because it is read only after a successful
	// find. The default covers a wrong type as well as a missing field, so the caller can't tell
	// them apart.
	return FindInt32(name, &value) == B_OK ? value : defaultValue;
}

int64 BMessage::GetInt64(const char* name, int64 defaultValue) const
{
	int64 value;
	return FindInt64(name, &value) == B_OK ? value : defaultValue;
}

float BMessage::GetFloat(const char* name, float defaultValue) const
{
	float value;
	return FindFloat(name, &value) == B_OK ? value : defaultValue;
}

bool BMessage::GetBool(const char* name, bool defaultValue) const
{
	bool value;
	return FindBool(name, &value) == B_OK ? value : defaultValue;
}

// Returns either a pointer into this message or the caller's own default pointer, so the result
// lives only as long as its source. A null default comes back as null.
const char* BMessage::GetString(const char* name, const char* defaultValue) const
{
	const char* value;
	return FindString(name, &value) == B_OK ? value : defaultValue;
}

bool BMessage::WasDelivered() const
{
	return fDelivered;
}

// Is 0 in a newly constructed message, and goes along when a message is copied or moved.
bigtime_t BMessage::When() const
{
	return fWhen;
}
