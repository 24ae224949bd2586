// A message printed for people: its code, then each field with its values.
#include "Message.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Takes the code as text when all four bytes are printable ASCII, else as eight hex digits:
// 0x564D5347 gives 'VMSG', 5 gives 0x00000005. value_text also uses it to name a type it can't
// decode.
std::string code_text(uint32 code)
{
	char chars[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
	bool printable = true;
	for (char c : chars) {
		// Bytes from 0x80 up fail here whether char is signed (negative, so below 0x20) or
		// unsigned (above 0x7e).
		if (c < 0x20 || c > 0x7e)
			printable = false;
	}
	char text[16];
	// chars has no terminator, so the precision in %.4s is what stops the read after four bytes.
	if (printable)
		snprintf(text, sizeof(text), "'%.4s'", chars);
	else
		snprintf(text, sizeof(text), "0x%08" PRIx32, code);
	return text;
}

// Works by length, so a null byte inside the text comes out as \x00 instead of ending it. Bytes
// from 0x80 up pass unchanged, which keeps UTF-8 readable.
std::string quoted(const char* text, size_t length)
{
	std::string out = "\"";
	for (size_t i = 0; i < length; i++) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		if (c == '"' || c == '\\') {
			out += '\\';
			out += static_cast<char>(c);
		} else if (c == '\n') {
			out += "\\n";
		} else if (c < 0x20 || c == 0x7f) {
			char esc[8];
			snprintf(esc, sizeof(esc), "\\x%02x", c);
			out += esc;
		} else {
			out += static_cast<char>(c);
		}
	}
	return out + "\"";
}

// Copies the bytes out because the string's storage need not be aligned for T. The caller must
// have checked that bytes holds at least sizeof(T).
template <typename T>
T value_as(const std::string& bytes)
{
	T v;
	memcpy(&v, bytes.data(), sizeof(T));
	return v;
}

// Declared ahead because value_text and print_message call each other for nested messages.
void print_message(const BMessage& message, int depth, std::string& out);

// Each case checks the size before it reads. A value whose size doesn't fit its type breaks out of
// the switch and ends in the hex dump, as unknown types do.
std::string value_text(type_code type, const std::string& v, int depth)
{
	char text[160];
	const size_t n = v.size();
	auto fixed = [&](size_t size) { return n == size; };
	switch (type) {
		case B_BOOL_TYPE:
			if (fixed(1))
				return v[0] ? "bool(true)" : "bool(false)";
			break;
		case B_INT8_TYPE:
			if (fixed(1))
				return "int8(" + std::to_string(value_as<int8>(v)) + ")";
			break;
		case B_UINT8_TYPE:
			if (fixed(1))
				return "uint8(" + std::to_string(value_as<uint8>(v)) + ")";
			break;
		case B_INT16_TYPE:
			if (fixed(2))
				return "int16(" + std::to_string(value_as<int16>(v)) + ")";
			break;
		case B_UINT16_TYPE:
			if (fixed(2))
				return "uint16(" + std::to_string(value_as<uint16>(v)) + ")";
			break;
		case B_INT32_TYPE:
			if (fixed(4))
				return "int32(" + std::to_string(value_as<int32>(v)) + ")";
			break;
		case B_UINT32_TYPE:
			if (fixed(4))
				return "uint32(" + std::to_string(value_as<uint32>(v)) + ")";
			break;
		case B_INT64_TYPE:
			if (fixed(8))
				return "int64(" + std::to_string(value_as<int64>(v)) + ")";
			break;
		case B_UINT64_TYPE:
			if (fixed(8))
				return "uint64(" + std::to_string(value_as<uint64>(v)) + ")";
			break;
		case B_FLOAT_TYPE:
			if (fixed(4)) {
				snprintf(text, sizeof(text), "float(%g)", value_as<float>(v));
				return text;
			}
			break;
		case B_DOUBLE_TYPE:
			if (fixed(8)) {
				snprintf(text, sizeof(text), "double(%g)", value_as<double>(v));
				return text;
			}
			break;
		case B_POINTER_TYPE:
			if (fixed(8)) {
				snprintf(text, sizeof(text), "pointer(%p)", value_as<void*>(v));
				return text;
			}
			break;
		case B_POINT_TYPE:
			if (fixed(8)) {
				float p[2];
				memcpy(p, v.data(), sizeof(p));
				snprintf(text, sizeof(text), "BPoint(x:%.1f, y:%.1f)", p[0], p[1]);
				return text;
			}
			break;
		case B_RECT_TYPE:
			if (fixed(16)) {
				float r[4];
				memcpy(r, v.data(), sizeof(r));
				snprintf(text, sizeof(text), "BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)", r[0], r[1],
					r[2], r[3]);
				return text;
			}
			break;
		case B_MESSENGER_TYPE:
			if (fixed(8)) {
				int32 t[2];
				memcpy(t, v.data(), sizeof(t));
				snprintf(text, sizeof(text), "BMessenger(looper:%" PRId32 ", handler:%" PRId32 ")",
					t[0], t[1]);
				return text;
			}
			break;
		case B_STRING_TYPE:
		case B_MIME_STRING_TYPE:
			// n - 1 drops the terminator; the test keeps it from wrapping on an empty value.
			if (n >= 1)
				return std::string(type == B_STRING_TYPE ? "string(" : "mime(")
					+ quoted(v.data(), n - 1) + ")";
			break;
		case B_REF_TYPE:
			if (n >= 16) {
				int64 ids[2];
				memcpy(ids, v.data(), sizeof(ids));
				snprintf(text, sizeof(text), "entry_ref(device:%" PRId64 ", directory:%" PRId64
					", name:", ids[0], ids[1]);
				// The name follows the 16 bytes of ids and ends in a terminator: with n = 21, 21 -
				// 17 = 4 characters are quoted. Exactly 16 bytes means no name.
				return text + (n > 16 ? quoted(v.data() + 16, n - 17) : std::string("NULL")) + ")";
			}
			break;
		case B_MESSAGE_TYPE: {
			BMessage nested;
			// The depth limit bounds the recursion; a message nested deeper, or one that doesn't
			// unflatten, is dumped as bytes.
			if (depth < 32 && nested.Unflatten(v.data(), static_cast<ssize_t>(n)) == B_OK) {
				std::string out;
				print_message(nested, depth + 1, out);
				return out;
			}
			break;
		}
		default:
			break;
	}
	std::string out = code_text(type) + "(" + std::to_string(n) + " bytes";
	if (n > 0)
		out += ":";
	for (size_t i = 0; i < n && i < 32; i++) {
		snprintf(text, sizeof(text), " %02x", static_cast<unsigned char>(v[i]));
		out += text;
	}
	if (n > 32)
		out += " ...";
	return out + ")";
}

}  // namespace

namespace {

// The opening line gets no indent since a nested message follows "name = " on its parent's line.
// At depth 1 fields start at column 8 and the closing brace at 4, under the parent's field name.
void print_message(const BMessage& message, int depth, std::string& out)
{
	std::string indent(static_cast<size_t>(depth) * 4, ' ');
	out += "BMessage(" + code_text(message.what) + ") {\n";
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		out += indent + "    " + name + " = ";
		// FindData gets the field's own type and an index below its count, so data and size are
		// set before use.
		for (int32 v = 0; v < count; v++) {
			const void* data;
			ssize_t size;
			message.FindData(name, type, v, &data, &size);
			if (v > 0)
				out += ", ";
			out += value_text(type, std::string(static_cast<const char*>(data), size), depth);
		}
		out += "\n";
	}
	out += indent + "}";
}

} // namespace

void BMessage::PrintToStream() const
{
	// The whole text is built first and written with one call, so other threads' output to stdout
	// doesn't land in the middle of it.
	std::string out;
	print_message(*this, 0, out);
	out += "\n";
	fwrite(out.data(), 1, out.size(), stdout);
	fflush(stdout);
}
