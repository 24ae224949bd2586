// Which characters are shown as marks, and that everything else is left as
// it is, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "VisibleMarks.h"

namespace {

struct MarkCase {
	const char* text;
	const char* shown;   // nullptr: nothing to mark
};

TEST(VisibleMarks, BidiControlsAndZeroWidthCharactersBecomeTheirCodePoints)
{
	const MarkCase cases[] = {
		{"reversed-\u202Etxt.exe", "reversed-<U+202E>txt.exe"},
		{"\u202A\u202B\u202C\u202D", "<U+202A><U+202B><U+202C><U+202D>"},
		{"a\u2066b\u2067c\u2068d\u2069", "a<U+2066>b<U+2067>c<U+2068>d<U+2069>"},
		{"\u200E\u200F\u061C", "<U+200E><U+200F><U+061C>"},
		{"in\u200Bvis\u200Cib\u200Dle\u2060", "in<U+200B>vis<U+200C>ib<U+200D>le<U+2060>"},
		{"\uFEFFstart", "<U+FEFF>start"},
		// Neighbours of the marked ranges, other text and broken UTF-8 stay.
		{"\u200A\u2010\u2029\u202F\u2061\u2065\u206A", nullptr},
		{"plain.txt", nullptr},
		{"\u05E9\u05DC\u05D5\u05DD \u0627\u0644", nullptr},
		{"\xe2\x80", nullptr},
		{"\xd8", nullptr},
		{"bad-\xff\xfe", nullptr},
		{"", nullptr},
	};
	for (const MarkCase& c : cases) {
		SCOPED_TRACE(c.text);
		std::string shown = "untouched";
		bool marked = VisibleMarks(c.text, -1, &shown);
		EXPECT_EQ(marked, c.shown != nullptr);
		EXPECT_EQ(shown, c.shown != nullptr ? c.shown : "untouched");
	}
}

TEST(VisibleMarks, OnlyTheGivenLengthIsRead)
{
	std::string shown;
	// The mark starts inside the length but ends past it: not a mark.
	EXPECT_FALSE(VisibleMarks("ab\u202E", 4, &shown));
	EXPECT_TRUE(VisibleMarks("ab\u202E", 5, &shown));
	EXPECT_EQ(shown, "ab<U+202E>");
	EXPECT_FALSE(VisibleMarks(nullptr, -1, &shown));
}

}  // namespace
