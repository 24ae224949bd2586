// The flattened form of a message.
//
// Flattened form (all integers little-endian, 32 bits):
//   'V' 'M' 'S' 'G'   magic
//   version           1
//   what
//   total size        bytes of the whole flattened message, header included
//   field count
//   then per field, in insertion order:
//     type code, flags (bit 0: fixed size), name length (> 0), name bytes
//     (no terminator), value count (> 0), then per value: size, bytes.
// Unflatten checks every length against the buffer, the sizes of the types
// above and nested messages (to a depth of kMaxDepth), and rejects duplicate
// or empty names; anything else is B_BAD_DATA and leaves the message as it was.
#include "Message.h"

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "MessageField.h"

static_assert(std::endian::native == std::endian::little,
	"the flattened form stores values in host order, which must be little-endian");

using kit_private::valid_value;

namespace {

const char kMagic[4] = {'V', 'M', 'S', 'G'};
const uint32 kVersion = 1;
const size_t kHeaderSize = 20;
const int kMaxDepth = 64;

uint32 read_u32(const char* p)
{
	uint32 v;
	memcpy(&v, p, 4);
	return v;
}

void write_u32(std::string& out, uint32 v)
{
	out.append(reinterpret_cast<const char*>(&v), 4);
}

// Walks a flattened message; fills *fields and *what when given.
status_t parse_flat(const char* buffer, size_t size, int depth, uint32* what,
	std::vector<BMessage::Field>* fields);

bool valid_flat(const char* buffer, size_t size, int depth)
{
	return parse_flat(buffer, size, depth, nullptr, nullptr) == B_OK;
}

status_t parse_flat(const char* buffer, size_t size, int depth, uint32* what,
	std::vector<BMessage::Field>* fields)
{
	if (depth > kMaxDepth)
		return B_BAD_DATA;
	if (buffer == nullptr || size < kHeaderSize || memcmp(buffer, kMagic, 4) != 0)
		return B_BAD_DATA;
	if (read_u32(buffer + 4) != kVersion)
		return B_BAD_DATA;
	uint64_t total = read_u32(buffer + 12);
	if (total < kHeaderSize || total > size)
		return B_BAD_DATA;
	uint64_t count = read_u32(buffer + 16);
	uint64_t pos = kHeaderSize;
	auto need = [&](uint64_t bytes) { return total - pos >= bytes; };
	// Each field takes at least 20 bytes; reject absurd counts before reserving.
	if (count > (total - pos) / 20)
		return B_BAD_DATA;
	// Views into buffer: one hash lookup per name keeps many fields linear.
	std::unordered_set<std::string_view> names;
	names.reserve(count);
	if (fields != nullptr)
		fields->reserve(count);
	for (uint64_t i = 0; i < count; i++) {
		if (!need(12))
			return B_BAD_DATA;
		type_code type = read_u32(buffer + pos);
		uint32 flags = read_u32(buffer + pos + 4);
		uint64_t nameLength = read_u32(buffer + pos + 8);
		pos += 12;
		if (type == B_ANY_TYPE || (flags & ~1u) != 0 || nameLength == 0 || !need(nameLength))
			return B_BAD_DATA;
		std::string_view name(buffer + pos, nameLength);
		pos += nameLength;
		if (name.find('\0') != std::string_view::npos || !names.insert(name).second)
			return B_BAD_DATA;
		if (!need(4))
			return B_BAD_DATA;
		uint64_t valueCount = read_u32(buffer + pos);
		pos += 4;
		if (valueCount == 0 || valueCount > (total - pos) / 4)
			return B_BAD_DATA;
		BMessage::Field* field = nullptr;
		if (fields != nullptr) {
			field = &fields->emplace_back();
			field->name = std::string(name);
			field->type = type;
			field->fixedSize = (flags & 1) != 0;
			field->values.SetFixed(field->fixedSize);
			field->values.reserve(valueCount);
		}
		uint64_t firstSize = 0;
		for (uint64_t v = 0; v < valueCount; v++) {
			if (!need(4))
				return B_BAD_DATA;
			uint64_t valueSize = read_u32(buffer + pos);
			pos += 4;
			if (!need(valueSize))
				return B_BAD_DATA;
			if (v == 0)
				firstSize = valueSize;
			else if ((flags & 1) != 0 && valueSize != firstSize)
				return B_BAD_DATA;
			if (!valid_value(type, buffer + pos, valueSize, depth))
				return B_BAD_DATA;
			if (field)
				field->values.Add(buffer + pos, valueSize);
			pos += valueSize;
		}
	}
	if (pos != total)
		return B_BAD_DATA;
	if (what != nullptr)
		*what = read_u32(buffer + 8);
	return B_OK;
}

}  // namespace

namespace kit_private {

ssize_t value_size_for(type_code type)
{
	switch (type) {
		case B_BOOL_TYPE:
		case B_INT8_TYPE:
		case B_UINT8_TYPE:
		case B_CHAR_TYPE:
			return 1;
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		case B_RGB_COLOR_TYPE:
			return 4;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_TIME_TYPE:
		case B_OFF_T_TYPE:
		case B_SIZE_T_TYPE:
		case B_SSIZE_T_TYPE:
		case B_POINTER_TYPE:
		case B_POINT_TYPE:
		case B_MESSENGER_TYPE:
			return 8;
		case B_RECT_TYPE:
			return 16;
		default:
			return -1;
	}
}

bool valid_value(type_code type, const char* data, size_t size, int depth)
{
	ssize_t expected = value_size_for(type);
	if (expected >= 0)
		return size == static_cast<size_t>(expected);
	switch (type) {
		case B_STRING_TYPE:
		case B_MIME_STRING_TYPE:
			return size >= 1 && data[size - 1] == '\0';
		case B_REF_TYPE:
			return size == 16 || (size > 16 && data[size - 1] == '\0');
		case B_MESSAGE_TYPE:
			return valid_flat(data, size, depth + 1);
		default:
			return true;
	}
}

}  // namespace kit_private

// ---- flattening ----

ssize_t BMessage::FlattenedSize() const
{
	size_t size = kHeaderSize;
	for (const Field& field : fFields) {
		size += 16 + field.name.size();
		for (size_t i = 0; i < field.values.size(); i++)
			size += 4 + field.values.SizeAt(i);
	}
	return static_cast<ssize_t>(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	ssize_t needed = FlattenedSize();
	if (needed > UINT32_MAX)
		return B_BUFFER_OVERFLOW;
	if (size < needed)
		return B_BUFFER_OVERFLOW;
	std::string out;
	out.reserve(static_cast<size_t>(needed));
	out.append(kMagic, 4);
	write_u32(out, kVersion);
	write_u32(out, what);
	write_u32(out, static_cast<uint32>(needed));
	write_u32(out, static_cast<uint32>(fFields.size()));
	for (const Field& field : fFields) {
		write_u32(out, field.type);
		write_u32(out, field.fixedSize ? 1 : 0);
		write_u32(out, static_cast<uint32>(field.name.size()));
		out += field.name;
		write_u32(out, static_cast<uint32>(field.values.size()));
		for (size_t i = 0; i < field.values.size(); i++) {
			write_u32(out, static_cast<uint32>(field.values.SizeAt(i)));
			out.append(field.values.DataAt(i), field.values.SizeAt(i));
		}
	}
	memcpy(buffer, out.data(), out.size());
	return B_OK;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	uint32 newWhat;
	std::vector<Field> fields;
	status_t status = parse_flat(buffer, static_cast<size_t>(size), 0, &newWhat, &fields);
	if (status != B_OK)
		return status;
	what = newWhat;
	fFields = std::move(fields);
	fDelivered = false;
	fWhen = 0;
	return B_OK;
}
