#include "VisibleMarks.h"

#include <stdio.h>
#include <string.h>

namespace {

// The code point of the UTF-8 sequence at text (at most left bytes) when it
// is one of the characters to mark, with its length in size; 0 otherwise.
uint32 marked_at(const unsigned char* text, size_t left, size_t* size)
{
	if (left >= 2 && text[0] == 0xd8 && text[1] == 0x9c) {
		*size = 2;
		return 0x061c;
	}
	if (left < 3)
		return 0;
	if (text[0] == 0xef && text[1] == 0xbb && text[2] == 0xbf) {
		*size = 3;
		return 0xfeff;
	}
	if (text[0] != 0xe2 || (text[1] != 0x80 && text[1] != 0x81) || (text[2] & 0xc0) != 0x80)
		return 0;
	uint32 code = 0x2000 | ((uint32)(text[1] & 0x3f) << 6) | (text[2] & 0x3f);
	bool mark = (code >= 0x200b && code <= 0x200f) || (code >= 0x202a && code <= 0x202e)
		|| code == 0x2060 || (code >= 0x2066 && code <= 0x2069);
	if (!mark)
		return 0;
	*size = 3;
	return code;
}

}  // namespace

bool VisibleMarks(const char* text, int32 length, std::string* out)
{
	if (text == nullptr)
		return false;
	size_t total = length < 0 ? strlen(text) : (size_t)length;
	const unsigned char* bytes = (const unsigned char*)text;
	// Most text has none of the lead bytes: one pass over it, no copy.
	bool any = false;
	for (size_t i = 0; i < total && !any; i++) {
		size_t size;
		if ((bytes[i] == 0xe2 || bytes[i] == 0xd8 || bytes[i] == 0xef)
			&& marked_at(bytes + i, total - i, &size) != 0)
			any = true;
	}
	if (!any)
		return false;

	std::string shown;
	shown.reserve(total + 16);
	for (size_t i = 0; i < total;) {
		size_t size = 0;
		uint32 code = marked_at(bytes + i, total - i, &size);
		if (code == 0) {
			shown.push_back(text[i++]);
			continue;
		}
		char mark[16];
		snprintf(mark, sizeof(mark), "<U+%04X>", (unsigned)code);
		shown.append(mark);
		i += size;
	}
	out->swap(shown);
	return true;
}
