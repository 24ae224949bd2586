#include "TraceName.h"

namespace {

void AppendHex(std::string& out, unsigned char byte)
{
	static const char kDigits[] = "0123456789abcdef";
	out += "\\x";
	out += kDigits[byte >> 4];
	out += kDigits[byte & 0xf];
}

void AppendControl(std::string& out, unsigned char byte)
{
	switch (byte) {
		case '\a': out += "\\a"; break;
		case '\b': out += "\\b"; break;
		case '\t': out += "\\t"; break;
		case '\n': out += "\\n"; break;
		case '\v': out += "\\v"; break;
		case '\f': out += "\\f"; break;
		case '\r': out += "\\r"; break;
		default: AppendHex(out, byte); break;
	}
}

// Length of the valid UTF-8 sequence at text, or 0 when it is not one.
size_t SequenceLength(const unsigned char* text)
{
	unsigned char lead = text[0];
	size_t length;
	if (lead >= 0xc2 && lead <= 0xdf)
		length = 2;
	else if (lead >= 0xe0 && lead <= 0xef)
		length = 3;
	else if (lead >= 0xf0 && lead <= 0xf4)
		length = 4;
	else
		return 0;
	for (size_t i = 1; i < length; i++) {
		if ((text[i] & 0xc0) != 0x80)
			return 0;
	}
	// Overlong forms and surrogates, and code points past U+10FFFF.
	if (lead == 0xe0 && text[1] < 0xa0)
		return 0;
	if (lead == 0xed && text[1] >= 0xa0)
		return 0;
	if (lead == 0xf0 && text[1] < 0x90)
		return 0;
	if (lead == 0xf4 && text[1] >= 0x90)
		return 0;
	return length;
}

}

std::string TraceName(const char* name)
{
	if (name == nullptr)
		return "(null)";
	std::string out;
	const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
	while (*p != '\0') {
		unsigned char byte = *p;
		if (byte < 0x20 || byte == 0x7f) {
			AppendControl(out, byte);
			p++;
			continue;
		}
		if (byte < 0x80) {
			out += static_cast<char>(byte);
			p++;
			continue;
		}
		size_t length = SequenceLength(p);
		if (length == 2 && byte == 0xc2 && p[1] < 0xa0) {
			// U+0080-U+009F: C1 controls, CSI among them.
			AppendHex(out, p[0]);
			AppendHex(out, p[1]);
		} else if (length > 0) {
			out.append(reinterpret_cast<const char*>(p), length);
		} else {
			// A stray byte: one of 0x80-0x9f is a C1 control to a terminal
			// that reads eight-bit codes.
			if (byte < 0xa0)
				AppendHex(out, byte);
			else
				out += static_cast<char>(byte);
			length = 1;
		}
		p += length;
	}
	return out;
}
