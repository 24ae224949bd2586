// A message: a 32-bit code and named fields, each holding one or more values
// of one type. Copies are deep; a move takes the fields over and leaves the
// source with its code and no fields. Not thread-safe: one thread at a time.
//
// Add: B_BAD_VALUE for a nullptr or empty name, a nullptr value, or bytes that
// are not a value of the type (an int32 that is not 4 bytes, a string
// without its terminator, a nested message that does not unflatten);
// B_BAD_TYPE when the field exists with another type. Fields of a known
// size, and fields added with isFixedSize, take values of one size only.
#pragma once

#include <string>
#include <vector>

#include "AppDefs.h"
#include "SupportDefs.h"
#include "TypeConstants.h"

struct entry_ref;
class BPoint;
class BRect;
class BHandler;
class BLooper;
class BMessenger;
namespace kit_private { struct LooperCore; }

class BMessage {
public:
	uint32 what;

	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage(BMessage&& other) noexcept;
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);
	BMessage& operator=(BMessage&& other) noexcept;

	// Fields. GetInfo by type walks the fields of that type (B_ANY_TYPE: all)
	// in the order they were first added.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound,
		type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	int32 CountNames(type_code type) const;
	bool HasData(const char* name, type_code type = B_ANY_TYPE, int32 index = 0) const;
	bool IsEmpty() const;
	void MakeEmpty();
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);

	void PrintToStream() const;

	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);
	status_t AddBool(const char* name, bool value);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const std::string& string);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddRect(const char* name, BRect rect);
	status_t AddMessage(const char* name, const BMessage* message);
	status_t AddMessenger(const char* name, BMessenger messenger);

	// Find: B_NAME_NOT_FOUND for a missing field, B_BAD_TYPE for a field of
	// another type, B_BAD_INDEX past the last value. The output is untouched
	// on failure.
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
		ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, std::string* string) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;
	status_t FindMessenger(const char* name, BMessenger* messenger) const;

	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
		ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplaceRect(const char* name, BRect rect);

	// Convenience getters with a default.
	int32 GetInt32(const char* name, int32 defaultValue) const;
	int64 GetInt64(const char* name, int64 defaultValue) const;
	float GetFloat(const char* name, float defaultValue) const;
	bool GetBool(const char* name, bool defaultValue) const;
	const char* GetString(const char* name, const char* defaultValue) const;

	// A byte form, used for messages kept in files and resources (described
	// in Message.cpp). Flatten: B_BUFFER_OVERFLOW when size is too small.
	// Unflatten: B_BAD_DATA for bytes that are not a whole message, leaving
	// this message as it was; bytes after the message are ignored.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Unflatten(const char* buffer, ssize_t size);

	// Set by the looper that delivers the message.
	bool WasDelivered() const;
	bigtime_t When() const;

	struct Field;   // the storage of one field; internal to the kit

private:
	friend class BLooper;
	friend struct kit_private::LooperCore;
	Field* _Find(const char* name) const;

	// By value, in the order first added: a message of a few fields is one
	// allocation. A pointer into a message lasts until the message changes.
	std::vector<Field> fFields;
	bool fDelivered;
	bigtime_t fWhen;
};
