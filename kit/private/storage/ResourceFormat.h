// The resource container appended to an executable: written by the resource
// compiler (tools/rescomp), read by BResources. One definition for both.
//
// All integers are little-endian.
//
//   header    "VRSC"  uint32 version (1)  uint32 count
//   entries   count times:
//               uint32 type  int32 id  uint32 nameLength  uint32 dataLength
//               name (nameLength bytes, no terminator)  data (dataLength bytes)
//   trailer   uint32 size (bytes from the header to the trailer)
//             uint32 crc32 of those bytes
//             "VRSCEND" and a zero byte
//
// The trailer is the last 16 bytes of the file, so a reader finds the
// container from the end without knowing how long the executable is; if a
// container is appended twice, the last one counts.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "SupportDefs.h"

namespace kit_private {

const char kResourceMagic[4] = {'V', 'R', 'S', 'C'};
const char kResourceTrailerMagic[8] = {'V', 'R', 'S', 'C', 'E', 'N', 'D', '\0'};
const uint32 kResourceVersion = 1;
const size_t kResourceTrailerSize = 16;
const size_t kResourceHeaderSize = 12;
const size_t kResourceEntryHeaderSize = 16;
const uint32 kResourceMaxSize = 64 << 20;
const uint32 kResourceMaxCount = 65536;
const uint32 kResourceMaxName = 255;

struct ResourceEntry {
	type_code type;
	int32 id;
	std::string name;
	std::string data;
};

inline uint32 resource_crc32(const void* data, size_t length)
{
	static const std::array<uint32, 256> table = [] {
		std::array<uint32, 256> t;
		for (uint32 i = 0; i < 256; i++) {
			uint32 c = i;
			for (int k = 0; k < 8; k++)
				c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
			t[i] = c;
		}
		return t;
	}();
	uint32 crc = 0xFFFFFFFFu;
	const uint8* p = (const uint8*)data;
	for (size_t i = 0; i < length; i++)
		crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
	return crc ^ 0xFFFFFFFFu;
}

inline void resource_put32(std::string* out, uint32 value)
{
	for (int i = 0; i < 4; i++)
		out->push_back((char)(value >> (8 * i)));
}

inline uint32 resource_get32(const char* p)
{
	const uint8* u = (const uint8*)p;
	return (uint32)u[0] | (uint32)u[1] << 8 | (uint32)u[2] << 16 | (uint32)u[3] << 24;
}

// The whole container, trailer included.
inline std::string write_resources(const std::vector<ResourceEntry>& entries)
{
	std::string out(kResourceMagic, 4);
	resource_put32(&out, kResourceVersion);
	resource_put32(&out, (uint32)entries.size());
	for (const ResourceEntry& e : entries) {
		resource_put32(&out, e.type);
		resource_put32(&out, (uint32)e.id);
		resource_put32(&out, (uint32)e.name.size());
		resource_put32(&out, (uint32)e.data.size());
		out += e.name;
		out += e.data;
	}
	uint32 size = (uint32)out.size();
	uint32 crc = resource_crc32(out.data(), out.size());
	resource_put32(&out, size);
	resource_put32(&out, crc);
	out.append(kResourceTrailerMagic, 8);
	return out;
}

// Parses the container bytes (header to trailer, without the trailer).
// B_BAD_DATA for anything that does not add up.
inline status_t parse_resources(const char* data, size_t size, std::vector<ResourceEntry>* entries)
{
	entries->clear();
	if (size < kResourceHeaderSize || memcmp(data, kResourceMagic, 4) != 0)
		return B_BAD_DATA;
	if (resource_get32(data + 4) != kResourceVersion)
		return B_BAD_DATA;
	uint32 count = resource_get32(data + 8);
	if (count > kResourceMaxCount)
		return B_BAD_DATA;
	size_t pos = kResourceHeaderSize;
	for (uint32 i = 0; i < count; i++) {
		if (size - pos < kResourceEntryHeaderSize)
			return B_BAD_DATA;
		ResourceEntry e;
		e.type = resource_get32(data + pos);
		e.id = (int32)resource_get32(data + pos + 4);
		uint32 nameLength = resource_get32(data + pos + 8);
		uint32 dataLength = resource_get32(data + pos + 12);
		pos += kResourceEntryHeaderSize;
		if (nameLength > kResourceMaxName || nameLength > size - pos
			|| dataLength > size - pos - nameLength)
			return B_BAD_DATA;
		e.name.assign(data + pos, nameLength);
		pos += nameLength;
		e.data.assign(data + pos, dataLength);
		pos += dataLength;
		entries->push_back(std::move(e));
	}
	return pos == size ? B_OK : B_BAD_DATA;
}

}  // namespace kit_private
