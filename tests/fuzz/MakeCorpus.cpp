// Writes the start corpus of the fuzz targets (corpus/TARGET/NAME) from values
// the kit itself makes: run `fuzz_make_corpus tests/fuzz/corpus` after a
// change of the byte forms, and commit what changed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AppFileInfo.h"
#include "EntryRef.h"
#include "Message.h"
#include "Point.h"
#include "Rect.h"
#include "ResourceFormat.h"
#include "TypeConstants.h"

namespace {

std::string gRoot;

void Save(const std::string& target, const std::string& name, const std::string& bytes)
{
	std::string path = gRoot + "/" + target + "/" + name;
	std::ofstream out(path, std::ios::binary);
	out << bytes;
	if (!out) {
		perror(path.c_str());
		exit(1);
	}
}

std::string Flat(const BMessage& message)
{
	std::string bytes(message.FlattenedSize(), '\0');
	if (message.Flatten(bytes.data(), (ssize_t)bytes.size()) != B_OK)
		abort();
	return bytes;
}

void Messages()
{
	Save("message", "empty", Flat(BMessage('EMPT')));
	BMessage values('VALS');
	values.AddInt32("int32", 7);
	values.AddInt32("int32", -1);
	values.AddString("string", "text");
	values.AddBool("bool", true);
	values.AddInt64("int64", 1LL << 40);
	values.AddDouble("double", 0.5);
	values.AddPoint("point", BPoint(1, 2));
	values.AddRect("rect", BRect(0, 0, 10, 20));
	entry_ref ref(3, 4, "name");
	values.AddRef("refs", &ref);
	values.AddData("raw", B_RAW_TYPE, "\0\1\2", 3, false);
	Save("message", "values", Flat(values));
	BMessage outer('OUTR');
	outer.AddMessage("inner", &values);
	outer.AddString("types", "text/plain");
	Save("message", "nested", Flat(outer));
}

// A text with its terminator, as types and signatures are stored.
std::string Text(const char* text)
{
	return std::string(text, strlen(text) + 1);
}

std::string Put32(uint32 value)
{
	std::string out;
	kit_private::resource_put32(&out, value);
	return out;
}

void Resources()
{
	using kit_private::ResourceEntry;
	std::string version;
	for (uint32 v : {1u, 2u, 3u, (uint32)B_APPV_BETA, 4u})
		version += Put32(v);
	version += std::string("short").append(64 - 5, '\0');
	version += std::string("long").append(256 - 4, '\0');
	version += version;   // the application's, then the system's
	BMessage types;
	types.AddString("types", "text/plain");
	types.AddString("types", "image/png");
	std::vector<ResourceEntry> entries = {
		{B_MIME_STRING_TYPE, 1, "BEOS:APP_SIG", Text("application/x-vnd.test")},
		{B_MIME_STRING_TYPE, 2, "BEOS:TYPE", Text("application/x-vnd.Be-elfexecutable")},
		{B_APP_FLAGS_TYPE, 3, "BEOS:APP_FLAGS", Put32(1)},
		{B_APP_VERSION_TYPE, 4, "BEOS:APP_VERSION", version},
		{B_MINI_ICON_TYPE, 5, "BEOS:M:STD_ICON", std::string(16 * 16, '\x3f')},
		{B_LARGE_ICON_TYPE, 6, "BEOS:L:STD_ICON", std::string(32 * 32, '\x0f')},
		{B_MESSAGE_TYPE, 7, "BEOS:FILE_TYPES", Flat(types)},
	};
	// The container without its trailer (the target adds one) ...
	std::string whole = kit_private::write_resources(entries);
	Save("resources", "application", whole.substr(0, whole.size() - kit_private::kResourceTrailerSize));
	Save("resources", "none", kit_private::write_resources({}).substr(0, 12));
	// ... and one as a whole file, made to start with an odd byte.
	Save("resources", "whole-file", "\x01" "executable bytes" + whole);
}

std::string Record(const std::string& name, const std::string& value)
{
	std::string out(1, (char)name.size());
	out += name;
	out += (char)(value.size() & 0xff);
	out += (char)(value.size() >> 8);
	out += value;
	return out;
}

void Attributes()
{
	// "T" is the type attribute, "C" its type companion, "cNAME" another's.
	Save("attributes", "typed", Record("T", Text("text/plain")) + Record("C", "MIMS"));
	Save("attributes", "mixed", Record("comment", "a note") + Record("ccomment", "CSTR")
		+ Record("T", "image/png") + Record("number", "\0\0\0\7") + Record("cnumber", "LONG"));
	Save("attributes", "odd-companion", Record("x", "value") + Record("cx", "TOOLONG"));
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
		return 2;
	}
	gRoot = argv[1];
	Messages();
	Resources();
	Attributes();
	return 0;
}
