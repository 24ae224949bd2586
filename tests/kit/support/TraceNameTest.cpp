// TraceName: what a name with control characters looks like in a trace line.
#include <gtest/gtest.h>

#include "TraceName.h"

namespace {

struct Case {
	const char* name;
	const char* traced;
};

const Case kCases[] = {
	{"plain.txt", "plain.txt"},
	{"", ""},
	{"two\nlines", "two\\nlines"},
	{"\x1b]0;title\x07", "\\x1b]0;title\\a"},
	{"\x1b]52;c;cGF5bG9hZA==\x1b\\", "\\x1b]52;c;cGF5bG9hZA==\\x1b\\"},
	{"tab\tcr\rdel\x7f", "tab\\tcr\\rdel\\x7f"},
	{"\x01\x1f", "\\x01\\x1f"},
	// UTF-8 text stays as it is, a C1 control (CSI, U+009B) does not.
	{"r\xc3\xa4ksm\xc3\xb6rg\xc3\xa5s \xe2\x82\xac \xf0\x9f\x98\x80",
		"r\xc3\xa4ksm\xc3\xb6rg\xc3\xa5s \xe2\x82\xac \xf0\x9f\x98\x80"},
	{"a\xc2\x9b" "31mred", "a\\xc2\\x9b31mred"},
	{"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
	// Bytes that are not UTF-8 pass, except a lone C1 byte.
	{"latin\xe4\xf6", "latin\xe4\xf6"},
	{"lone\x9b" "2J", "lone\\x9b2J"},
	{"cut\xe2\x82", "cut\xe2\\x82"},
	{"back\\slash", "back\\slash"},
};

}

TEST(TraceName, EscapesControlCharactersAndKeepsTheRest)
{
	for (const Case& c : kCases)
		EXPECT_EQ(TraceName(c.name), c.traced) << "name: " << testing::PrintToString(c.name);
}

TEST(TraceName, NullName)
{
	EXPECT_EQ(TraceName(nullptr), "(null)");
}
