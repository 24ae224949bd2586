// UTF-8 by the byte: where characters start and end, one code point in and
// out. Bytes that are not UTF-8 are taken one at a time, never a reason to
// read past a terminator.
#pragma once

#include <cstddef>
#include <cstring>

#include "SupportDefs.h"

// A byte inside a character (10xxxxxx), never the first of one.
inline bool utf8_is_continuation(char byte)
{
	return (static_cast<uint8>(byte) & 0xc0) == 0x80;
}

// The bytes of the character that starts with lead: 1 for ASCII and for a
// byte that cannot start a sequence, else 2 to 4.
inline size_t utf8_sequence_length(char lead)
{
	uint8 c = static_cast<uint8>(lead);
	if (c >= 0xf0)
		return 4;
	if (c >= 0xe0)
		return 3;
	if (c >= 0xc0)
		return 2;
	return 1;
}

// The bytes of text's first character, cut at its terminator.
inline size_t utf8_char_length(const char* text)
{
	return strnlen(text, utf8_sequence_length(text[0]));
}

// The largest position <= at, and > floor unless at is, that does not split
// a character of text.
inline size_t utf8_cut(const char* text, size_t at, size_t floor = 0)
{
	while (at > floor && utf8_is_continuation(text[at]))
		at--;
	return at;
}

// The code point of text's first character; 0 when it is not well formed
// or is cut short by the terminator.
inline uint32 utf8_decode(const char* text)
{
	const uint8* p = reinterpret_cast<const uint8*>(text);
	if (p[0] < 0x80)
		return p[0];
	if ((p[0] & 0xe0) == 0xc0 && p[1])
		return ((p[0] & 0x1f) << 6) | (p[1] & 0x3f);
	if ((p[0] & 0xf0) == 0xe0 && p[1] && p[2])
		return ((p[0] & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f);
	if ((p[0] & 0xf8) == 0xf0 && p[1] && p[2] && p[3])
		return ((p[0] & 0x07) << 18) | ((p[1] & 0x3f) << 12) | ((p[2] & 0x3f) << 6) | (p[3] & 0x3f);
	return 0;
}

// Writes code point c and a terminator to out (5 bytes); out is "" for a
// value past U+10FFFF.
inline void utf8_encode(uint32 c, char* out)
{
	if (c < 0x80) {
		out[0] = static_cast<char>(c);
		out[1] = 0;
	} else if (c < 0x800) {
		out[0] = static_cast<char>(0xc0 | (c >> 6));
		out[1] = static_cast<char>(0x80 | (c & 0x3f));
		out[2] = 0;
	} else if (c < 0x10000) {
		out[0] = static_cast<char>(0xe0 | (c >> 12));
		out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
		out[2] = static_cast<char>(0x80 | (c & 0x3f));
		out[3] = 0;
	} else if (c < 0x110000) {
		out[0] = static_cast<char>(0xf0 | (c >> 18));
		out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
		out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
		out[3] = static_cast<char>(0x80 | (c & 0x3f));
		out[4] = 0;
	} else {
		out[0] = 0;
	}
}
