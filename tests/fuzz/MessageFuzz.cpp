// The flattened message: bytes from files, resources and other programs.
// Whatever unflattens must flatten again to the same size and unflatten
// again, and every field must read back.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Message.h"

namespace {

volatile int sSink;

void ReadEveryField(const BMessage& message)
{
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count; j++) {
			const void* data;
			ssize_t size;
			if (message.FindData(name, type, j, &data, &size) != B_OK || size < 0)
				abort();
			// Both ends of the value must be readable.
			const char* bytes = static_cast<const char*>(data);
			if (size > 0)
				sSink = sSink + bytes[0] + bytes[size - 1];
			BMessage inner;
			if (type == B_MESSAGE_TYPE && message.FindMessage(name, j, &inner) == B_OK)
				ReadEveryField(inner);
		}
	}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage message;
	if (message.Unflatten(reinterpret_cast<const char*>(data), (ssize_t)size) != B_OK)
		return 0;
	ReadEveryField(message);
	ssize_t flattenedSize = message.FlattenedSize();
	if (flattenedSize <= 0)
		abort();
	std::vector<char> flat(flattenedSize);
	if (message.Flatten(flat.data(), flattenedSize) != B_OK)
		abort();
	BMessage again;
	if (again.Unflatten(flat.data(), flattenedSize) != B_OK)
		abort();
	if (again.what != message.what || again.FlattenedSize() != flattenedSize)
		abort();
	return 0;
}
