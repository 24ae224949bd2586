// PathTrace: the lines of full paths a listing writes, each as a directory
// and a name, gathered and written in order.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "PathTrace.h"

namespace {

struct Line {
	std::string dir;
	const char* name;
};

struct Case {
	const char* what;
	std::vector<Line> lines;
	const char* written;
};

// The lines as PathTrace writes them to stdout, the directory given each
// time from one string that changes between lines, as a caller's would.
std::string written(const std::vector<Line>& lines)
{
	testing::internal::CaptureStdout();
	{
		PathTrace trace;
		std::string dir;
		for (const Line& line : lines) {
			dir = line.dir;
			trace.Add(dir, line.name);
		}
	}
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(PathTrace, WritesEachPathInOrderWithItsControlCharactersEscaped)
{
	const Case cases[] = {
		{"one directory", {{"/d", "a"}, {"/d", "b"}}, "/d/a\n/d/b\n"},
		{"a directory ending in a slash", {{"/", "a"}, {"/d/", "b"}}, "/a\n/d/b\n"},
		{"the directory changes and comes back",
			{{"/d", "a"}, {"/e", "b"}, {"/d", "c"}, {"/d/sub", "d"}, {"/d", "e"}},
			"/d/a\n/e/b\n/d/c\n/d/sub/d\n/d/e\n"},
		{"directories of the same length", {{"/dx", "a"}, {"/dy", "b"}}, "/dx/a\n/dy/b\n"},
		{"control characters in both",
			{{"/d\nir", "new\nline"}, {"/d\nir", "tab\t"}, {"/plain", "\x1b[2J"}},
			"/d\\nir/new\\nline\n/d\\nir/tab\\t\n/plain/\\x1b[2J\n"},
		{"no name, no directory", {{"/d", nullptr}, {"", "a"}}, "/d/\n/a\n"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(written(c.lines), c.written) << c.what;
}

// Enough lines to be written in several parts: none lost, none out of order.
TEST(PathTrace, ManyLinesAreWrittenWholeAndInOrder)
{
	std::vector<Line> lines;
	std::string expected;
	std::vector<std::string> names;
	for (int i = 0; i < 20000; i++)
		names.push_back("entry-" + std::to_string(i));
	for (int i = 0; i < 20000; i++) {
		std::string dir = i % 1000 < 500 ? "/first" : "/second/dir";
		lines.push_back({dir, names[i].c_str()});
		expected += dir + "/" + names[i] + "\n";
	}
	EXPECT_EQ(written(lines), expected);
}
