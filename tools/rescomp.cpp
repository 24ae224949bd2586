// rescomp: compiles a resource description (.rdef) into the resource
// container that is appended to an executable (kit/storage/ResourceFormat.h).
//
//   rescomp input.rdef output.rsrc
//
// The description's syntax is in resources/README.md.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppFileInfo.h"
#include "GraphicsDefs.h"
#include "Message.h"
#include "ResourceFormat.h"

namespace {

// Turns a text description of resources into one binary container file. The input is read whole
// and split into tokens when the Compiler is constructed; Compile then walks the tokens through a
// position shared by the parsing methods, which consume the tokens of their own construct and
// return false on the first syntax error. Colour symbols gathered from legends are kept between
// resources, so a legend has to come before the pixels that use it. The output is written only
// once the whole description has compiled.
struct Token {
	enum Kind { kWord, kString, kTypeCode, kOpen, kClose, kEnd } kind;
	std::string text;
	int line;
};

// Good for one Compile call: the position in the tokens only moves forward and is not reset.
class Compiler {
public:
	Compiler(const std::string& fileName, const std::string& text) : fFile(fileName)
	{
		Tokenize(text);
	}

	bool Compile(std::vector<kit_private::ResourceEntry>* entries)
	{
		// The dot is transparent without being declared, though a legend may give it another
		// meaning.
		fLegend['.'] = B_TRANSPARENT_MAGIC_CMAP8;
		while (Peek().kind != Token::kEnd) {
			Token t = Next();
			if (t.kind == Token::kWord && t.text == "legend") {
				if (!Legend())
					return false;
			} else if (t.kind == Token::kWord && t.text == "resource") {
				kit_private::ResourceEntry entry;
				if (!Resource(&entry))
					return false;
				// Within one type both the id and the name must be unique, so two entries of the
				// same type with empty names clash even if their ids differ. The error names the
				// line of the "resource" word, where the entry starts.
				for (const auto& e : *entries) {
					if (e.type == entry.type && (e.id == entry.id || e.name == entry.name))
						return Fail(t, "a resource of this type with this id or name exists already");
				}
				entries->push_back(entry);
			} else
				return Fail(t, "expected 'legend' or 'resource'");
		}
		// Errors found while tokenizing do not stop the parse, so a description that parses to its
		// end can still have failed here.
		return fOk;
	}

private:
	// Splits the text in one pass, counting lines for the error messages. The list always ends
	// with a kEnd token, even after an error, because Peek and Next rely on there being a last
	// token to stay on.
	void Tokenize(const std::string& text)
	{
		int line = 1;
		size_t i = 0;
		while (i < text.size()) {
			char c = text[i];
			if (c == '\n') {
				line++;
				i++;
			} else if (isspace((unsigned char)c)) {
				i++;
			} else if (c == '#') {
				// Stops at the newline without consuming it, so that the branch above counts the
				// line.
				while (i < text.size() && text[i] != '\n')
					i++;
			} else if (c == '{' || c == '}') {
				fTokens.push_back({c == '{' ? Token::kOpen : Token::kClose, std::string(1, c), line});
				i++;
			} else if (c == '"') {
				std::string s;
				i++;
				while (i < text.size() && text[i] != '"') {
					// Strings may span lines; the token then carries the line on which the string
					// ends.
					if (text[i] == '\n')
						line++;
					if (text[i] == '\\' && i + 1 < text.size()) {
						char e = text[++i];
						if (e == 'n')
							s += '\n';
						else if (e == 't')
							s += '\t';
						else if (e == 'x' && i + 2 < text.size()) {
							// Exactly two characters are taken as hex: \x41 gives 'A'. The index
							// moves over both here, and the increment at the end of the loop
							// passes the last one.
							s += (char)strtol(text.substr(i + 1, 2).c_str(), nullptr, 16);
							i += 2;
						} else
							s += e;
					} else
						s += text[i];
					i++;
				}
				if (i >= text.size())
					Error(line, "unterminated string");
				i++;
				fTokens.push_back({Token::kString, s, line});
			} else if (c == '\'') {
				size_t end = text.find('\'', i + 1);
				if (end == std::string::npos) {
					Error(line, "unterminated type code");
					break;
				}
				fTokens.push_back({Token::kTypeCode, text.substr(i + 1, end - i - 1), line});
				i = end + 1;
			} else {
				size_t start = i;
				// A '#' or a single quote inside a word belongs to it, so a row such as ab#c is
				// one token; a '#' where a token would begin starts a comment instead.
				while (i < text.size() && !isspace((unsigned char)text[i]) && text[i] != '{'
					&& text[i] != '}' && text[i] != '"')
					i++;
				fTokens.push_back({Token::kWord, text.substr(start, i - start), line});
			}
		}
		fTokens.push_back({Token::kEnd, "", line});
	}

	const Token& Peek() const { return fTokens[fPos]; }
	// Returns a copy and never moves past the final kEnd token, so reading on at the end of the
	// input keeps giving kEnd and the callers fail on its kind.
	Token Next() { return fTokens[fPos < fTokens.size() - 1 ? fPos++ : fPos]; }

	void Error(int line, const std::string& message)
	{
		fprintf(stderr, "%s:%d: %s\n", fFile.c_str(), line, message.c_str());
		fOk = false;
	}
	bool Fail(const Token& t, const std::string& message)
	{
		// The end token has no text, so the "(at ...)" part is left out for it.
		Error(t.line, message + (t.text.empty() ? "" : " (at '" + t.text + "')"));
		return false;
	}

	// Reads a number within low and high, both included. A four-character type code counts as a
	// number too, first character in the highest byte: 'ABCD' is 0x41424344. Words are read in
	// base 0, so 0x10 is 16 and 010 is 8.
	bool Number(long long* value, long long low, long long high)
	{
		Token t = Next();
		if (t.kind == Token::kTypeCode && t.text.size() == 4) {
			*value = (long long)(uint32)((uint8)t.text[0] << 24 | (uint8)t.text[1] << 16
				| (uint8)t.text[2] << 8 | (uint8)t.text[3]);
		} else {
			char* end = nullptr;
			// strtoll reports overflow only through errno and does not clear it on success, so an
			// older error must be wiped first.
			errno = 0;
			*value = strtoll(t.text.c_str(), &end, 0);
			if (t.kind != Token::kWord || t.text.empty() || *end != '\0' || errno != 0)
				return Fail(t, "expected a number");
		}
		if (*value < low || *value > high)
			return Fail(t, "number out of range");
		return true;
	}

	bool String(std::string* value)
	{
		Token t = Next();
		if (t.kind != Token::kString)
			return Fail(t, "expected a quoted string");
		*value = t.text;
		return true;
	}

	// Adds to the symbols already known; declaring a symbol again replaces its colour for the
	// pixels that follow. An entry is a symbol and either "transparent" or three numbers from 0 to
	// 255, as in "r 255 0 0". At the end of the input the symbol check fails, which ends the loop.
	bool Legend()
	{
		if (Next().kind != Token::kOpen)
			return Fail(fTokens[fPos - 1], "expected '{'");
		while (Peek().kind != Token::kClose) {
			Token symbol = Next();
			if (symbol.kind != Token::kWord || symbol.text.size() != 1)
				return Fail(symbol, "expected a one-character symbol");
			if (Peek().kind == Token::kWord && Peek().text == "transparent") {
				Next();
				fLegend[symbol.text[0]] = B_TRANSPARENT_MAGIC_CMAP8;
				continue;
			}
			long long r, g, b;
			if (!Number(&r, 0, 255) || !Number(&g, 0, 255) || !Number(&b, 0, 255))
				return false;
			fLegend[symbol.text[0]] = index_for_color((uint8)r, (uint8)g, (uint8)b);
		}
		Next();
		return true;
	}

	// Reads the type, id, name and kind of data, then the data that the kind calls for. The entry
	// may be partly filled when this fails; Compile adds it to the list only on success.
	bool Resource(kit_private::ResourceEntry* entry)
	{
		Token type = Next();
		if (type.kind != Token::kTypeCode || type.text.size() != 4)
			return Fail(type, "expected a four-character type code in single quotes");
		entry->type = (uint8)type.text[0] << 24 | (uint8)type.text[1] << 16
			| (uint8)type.text[2] << 8 | (uint8)type.text[3];
		long long id;
		if (!Number(&id, INT32_MIN, INT32_MAX))
			return false;
		entry->id = (int32)id;
		if (!String(&entry->name))
			return false;
		if (entry->name.size() > kit_private::kResourceMaxName)
			return Fail(type, "name too long");
		Token kind = Next();
		if (kind.kind != Token::kWord)
			return Fail(kind, "expected a kind of data");
		if (kind.text == "string") {
			std::string s;
			if (!String(&s))
				return false;
			entry->data = s;
			// The terminating NUL is part of the stored data, so "ab" takes three bytes.
			entry->data.push_back('\0');
		} else if (kind.text == "uint32") {
			long long v;
			if (!Number(&v, 0, UINT32_MAX))
				return false;
			kit_private::resource_put32(&entry->data, (uint32)v);
		} else if (kind.text == "version") {
			return Version(entry);
		} else if (kind.text == "message") {
			long long what;
			if (!Number(&what, 0, UINT32_MAX))
				return false;
			// The message has a what code and no fields; its flattened form is the data.
			BMessage message((uint32)what);
			ssize_t size = message.FlattenedSize();
			entry->data.assign(size > 0 ? size : 0, '\0');
			if (size <= 0 || message.Flatten(entry->data.data(), size) != B_OK)
				return Fail(kind, "cannot flatten the message");
		} else if (kind.text == "pixels") {
			return Pixels(entry);
		} else if (kind.text == "bytes") {
			// Takes two-digit hex words until something else comes. A word such as "123" ends the
			// data without an error here, and Compile then rejects it as neither "legend" nor
			// "resource".
			while (Peek().kind == Token::kWord && Peek().text.size() == 2
				&& isxdigit((unsigned char)Peek().text[0]) && isxdigit((unsigned char)Peek().text[1]))
				entry->data.push_back((char)strtol(Next().text.c_str(), nullptr, 16));
		} else
			return Fail(kind, "unknown kind of data");
		return true;
	}

	bool Version(kit_private::ResourceEntry* entry)
	{
		static const std::map<std::string, int> varieties = {{"development", B_APPV_DEVELOPMENT},
			{"alpha", B_APPV_ALPHA}, {"beta", B_APPV_BETA}, {"gamma", B_APPV_GAMMA},
			{"golden", B_APPV_GOLDEN_MASTER}, {"final", B_APPV_FINAL}};
		long long numbers[5];
		for (int i = 0; i < 5; i++) {
			// Only the fourth of the five numbers may be given as a word; a plain number is
			// accepted there as well.
			if (i == 3 && Peek().kind == Token::kWord && varieties.count(Peek().text)) {
				numbers[i] = varieties.at(Next().text);
				continue;
			}
			if (!Number(&numbers[i], 0, UINT32_MAX))
				return false;
		}
		std::string shortInfo, longInfo;
		if (!String(&shortInfo) || !String(&longInfo))
			return false;
		// The limits leave room for at least one NUL after each text once it is padded to its
		// fixed size: at most 63 and 255 characters.
		if (shortInfo.size() >= 64 || longInfo.size() >= 256)
			return Fail(fTokens[fPos - 1], "version text too long");
		std::string one;
		for (long long n : numbers)
			kit_private::resource_put32(&one, (uint32)n);
		shortInfo.resize(64, '\0');
		longInfo.resize(256, '\0');
		one += shortInfo + longInfo;
		// The application's version, and the same as the system's.
		entry->data = one + one;
		return true;
	}

	// Stores one palette index per pixel, row after row with no padding, so a 16 by 16 image gives
	// 256 bytes. Each row must be a single word of exactly the given width.
	bool Pixels(kit_private::ResourceEntry* entry)
	{
		long long width, height;
		if (!Number(&width, 1, 1024) || !Number(&height, 1, 1024))
			return false;
		if (Next().kind != Token::kOpen)
			return Fail(fTokens[fPos - 1], "expected '{'");
		for (long long y = 0; y < height; y++) {
			Token row = Next();
			if (row.kind != Token::kWord || (long long)row.text.size() != width)
				return Fail(row, "expected a row of " + std::to_string(width) + " symbols");
			for (char c : row.text) {
				// The colour is resolved now, so a later legend does not alter pixels already
				// read.
				auto it = fLegend.find(c);
				if (it == fLegend.end())
					return Fail(row, std::string("symbol '") + c + "' is not in the legend");
				entry->data.push_back((char)it->second);
			}
		}
		if (Next().kind != Token::kClose)
			return Fail(fTokens[fPos - 1], "expected '}' after " + std::to_string(height) + " rows");
		return true;
	}

	std::string fFile;
	std::vector<Token> fTokens;
	size_t fPos = 0;
	std::map<char, uint8> fLegend;
	bool fOk = true;
};

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: %s input.rdef output.rsrc\n", argv[0]);
		return 2;
	}
	std::ifstream in(argv[1], std::ios::binary);
	if (!in) {
		fprintf(stderr, "%s: cannot read: %s\n", argv[1], strerror(errno));
		return 1;
	}
	std::stringstream text;
	text << in.rdbuf();
	// An empty input is not an error: it compiles to an empty list of entries.
	std::vector<kit_private::ResourceEntry> entries;
	Compiler compiler(argv[1], text.str());
	if (!compiler.Compile(&entries))
		return 1;
	std::string container = kit_private::write_resources(entries);
	// Written beside the target and renamed over it, so a failed write leaves an earlier output
	// file as it was.
	std::string temporary = std::string(argv[2]) + ".tmp";
	std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
	out.write(container.data(), (std::streamsize)container.size());
	// Closing flushes what is still buffered, so a late write error shows in the stream's state
	// before the rename is tried.
	out.close();
	if (!out || rename(temporary.c_str(), argv[2]) != 0) {
		fprintf(stderr, "%s: cannot write: %s\n", argv[2], strerror(errno));
		remove(temporary.c_str());
		return 1;
	}
	return 0;
}
