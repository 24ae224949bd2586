// The resource compiler, run as the build runs it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GraphicsDefs.h"
#include "ResourceFormat.h"
#include "TempDir.h"
#include "TypeConstants.h"

namespace {

// The outcome of one compiler run. The status is the exit code, or -1 if the process did not exit
// normally. The entries stay empty when no output was written or it is too short to hold a
// trailer.
struct Result {
	int status;
	std::string errors;
	std::vector<kit_private::ResourceEntry> entries;
};

// Writes the source text to a file, runs the tool on it through the shell and reads back its
// messages and resources. File names are fixed within the temporary directory, so each call
// replaces the files of the one before.
Result compile(const TempDir& tmp, const std::string& rdef)
{
	std::string in = tmp.Write("in.rdef", rdef);
	std::string out = tmp.Path("out.rsrc");
	std::string err = tmp.Path("err.txt");
	// Without this, a failing run could be credited with the output of an earlier one in the same
	// directory.
	std::remove(out.c_str());
	// The single quotes keep paths with spaces whole, and the redirection catches the error stream
	// for the checks.
	std::string command = std::string(TEST_BINARY_DIR) + "/tools/rescomp '" + in + "' '" + out
		+ "' 2> '" + err + "'";
	Result run;
	int raw = system(command.c_str());
	run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	std::ifstream e(err);
	run.errors.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
	std::ifstream o(out, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(o)), std::istreambuf_iterator<char>());
	// The resources come first and the trailer last. The size test also guards the subtraction,
	// which is unsigned and would wrap around for a shorter file.
	if (bytes.size() >= kit_private::kResourceTrailerSize) {
		std::string body = bytes.substr(0, bytes.size() - kit_private::kResourceTrailerSize);
		kit_private::parse_resources(body.data(), body.size(), &run.entries);
	}
	return run;
}

}  // namespace

TEST(ResourceCompilerTest, EachKindOfData)
{
	TempDir tmp;
	Result run = compile(tmp, R"(
		# a comment
		legend { . transparent  R 255 0 0  w 255 255 255 }
		resource 'MICN' 101 "icon" pixels 4 2 {
			.Rw.   # rows of symbols
			RRRR
		}
		resource 'MIMS' 1 "sig" string "a\x41\n"
		resource 'APPF' 1 "flags" uint32 0x10
		resource 'APPV' 1 "version" version 2 1 3 gamma 7 "short" "long"
		resource 'MSGG' 1 "types" message 'abcd'
		resource 'RAWT' 9 "raw" bytes 00 ff 7f
	)");
	ASSERT_EQ(run.status, 0) << run.errors;
	ASSERT_EQ(run.entries.size(), 6u);
	const auto& icon = run.entries[0].data;
	// 4 by 2 pixels at one byte each. The symbols are stored row by row, so the first row ".Rw."
	// fills bytes 0 to 3.
	ASSERT_EQ(icon.size(), 8u);
	EXPECT_EQ((uint8)icon[0], B_TRANSPARENT_MAGIC_CMAP8);
	// Pixels hold palette indexes, so the check looks the colour up instead of fixing an index
	// number.
	EXPECT_EQ(system_colors()[(uint8)icon[1]], make_color(255, 0, 0));
	EXPECT_EQ(system_colors()[(uint8)icon[2]], make_color(255, 255, 255));
	EXPECT_EQ(run.entries[0].type, (type_code)'MICN');
	EXPECT_EQ(run.entries[0].id, 101);
	// The raw literal hands the escapes to the compiler undecoded. It turns them into 'A' and a
	// newline and adds a terminator: four bytes in all.
	EXPECT_EQ(run.entries[1].data, std::string("aA\n\0", 4));
	// Numbers are stored with the lowest byte first.
	EXPECT_EQ(run.entries[2].data, std::string("\x10\0\0\0", 4));
	const auto& version = run.entries[3].data;
	// Two records of 340 bytes each. A record starts with five 32-bit numbers, 20 bytes, followed
	// by 64 bytes for the short text and 256 for the long one. The fourth number is therefore at
	// 12 and the texts at 20 and 84.
	ASSERT_EQ(version.size(), 2u * (20 + 64 + 256));
	EXPECT_EQ(kit_private::resource_get32(version.data() + 12), 3u);   // gamma
	EXPECT_EQ(std::string(version.data() + 20), "short");
	EXPECT_EQ(std::string(version.data() + 84), "long");
	EXPECT_FALSE(run.entries[4].data.empty());
	EXPECT_EQ(run.entries[5].data, std::string("\0\xff\x7f", 3));
}

TEST(ResourceCompilerTest, MistakesAreReportedWithTheirLine)
{
	TempDir tmp;
	struct Case {
		const char* rdef;
		const char* message;
	} cases[] = {
		{"resource 'MICN' 1 \"x\" pixels 2 1 {\n ab\n}", "not in the legend"},
		{"legend { a 1 2 3 }\nresource 'MICN' 1 \"x\" pixels 2 2 {\n aa\n}", ":4: expected a row of 2"},
		{"resource 'TOOLONG' 1 \"x\" uint32 1", "four-character"},
		{"resource 'ABCD' 1 \"x\" uint32 -1", "out of range"},
		{"resource 'ABCD' 1 \"x\" string \"open", "unterminated"},
		{"resource 'ABCD' 1 \"x\" frobnicate", "unknown kind"},
		{"resource 'ABCD' 1 \"x\" uint32 1\nresource 'ABCD' 1 \"y\" uint32 2", "exists already"},
		{"something", "expected 'legend' or 'resource'"},
	};
	for (const Case& c : cases) {
		Result run = compile(tmp, c.rdef);
		EXPECT_NE(run.status, 0) << c.rdef;
		EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.rdef << "\n" << run.errors;
		// A failed run must leave no output behind, or a build could pick up a partial file.
		EXPECT_NE(access(tmp.Path("out.rsrc").c_str(), F_OK), 0) << c.rdef;
	}
}
