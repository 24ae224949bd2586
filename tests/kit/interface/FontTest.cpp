// Fonts: the system fonts, measuring, truncating.
#include <gtest/gtest.h>

#include <cstring>

#include "Font.h"

namespace {

// The plain font is a narrow face, so that a whole date fits a pane's Date
// column (tests/pane/RowTest.cpp); bold and fixed are DejaVu.
TEST(FontTest, SystemFontsAreTheirFamiliesAtTwelvePixels)
{
	struct Case {
		const BFont* font;
		const char* family;
		uint16 face;
	};
	for (const Case& c : {Case{be_plain_font, "Liberation Sans Narrow", B_REGULAR_FACE},
			 Case{be_bold_font, "DejaVu Sans", B_BOLD_FACE},
			 Case{be_fixed_font, "DejaVu Sans Mono", B_REGULAR_FACE}}) {
		SCOPED_TRACE(c.family);
		font_family family;
		font_style style;
		c.font->GetFamilyAndStyle(&family, &style);
		EXPECT_STREQ(family, c.family);
		EXPECT_EQ(c.font->Size(), 12.0f);
		EXPECT_EQ(c.font->Face(), c.face);
		font_height h;
		c.font->GetHeight(&h);
		EXPECT_GT(h.ascent, 8);
		EXPECT_LT(h.ascent, 14);
		EXPECT_GT(h.descent, 1);
		EXPECT_LT(h.descent, h.ascent);
		EXPECT_GE(h.leading, 0);
	}
	// A font constructed without arguments starts as a copy of the plain font's values.
	EXPECT_EQ(BFont(), *be_plain_font);
}

TEST(FontTest, WidthsGrowWithTextAndSize)
{
	BFont font(be_plain_font);
	EXPECT_EQ(font.StringWidth(""), 0);
	EXPECT_EQ(font.StringWidth(nullptr), 0);
	float one = font.StringWidth("Name");
	EXPECT_GT(one, 10);
	EXPECT_GT(font.StringWidth("Name Name"), one);
	// The third argument limits how much of the string is measured; the first four characters of
	// "Name Name" are "Name".
	EXPECT_EQ(font.StringWidth("Name Name", 4), one);
	EXPECT_GE(be_bold_font->StringWidth("Name"), one);
	font.SetSize(24);
	// Twice the size, from 12 to 24, gives only about twice the width, so a difference of up to 3
	// is accepted.
	EXPECT_NEAR(font.StringWidth("Name"), 2 * one, 3);
	// Every glyph of the fixed font advances the same.
	EXPECT_EQ(be_fixed_font->StringWidth("iiii"), be_fixed_font->StringWidth("MMMM"));
	// A script the face lacks still measures (fontconfig's fallback).
	EXPECT_GT(font.StringWidth("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), 10);
}

TEST(FontTest, UnknownFamiliesAreRefusedAndFacesFollowStyles)
{
	BFont font(be_bold_font);
	font.SetFace(B_REGULAR_FACE);
	// A refused family must leave the font as it was, which the family and face checks that follow
	// confirm.
	EXPECT_EQ(font.SetFamilyAndStyle("No Such Family 12345", "Bold"), B_NAME_NOT_FOUND);
	font_family family;
	font.GetFamilyAndStyle(&family, nullptr);
	EXPECT_STREQ(family, "DejaVu Sans");
	EXPECT_EQ(font.Face(), B_REGULAR_FACE);
	// A null family keeps the current one and changes only the style; the face flags are then
	// derived from the style's name.
	EXPECT_EQ(font.SetFamilyAndStyle(nullptr, "Bold Oblique"), B_OK);
	EXPECT_EQ(font.Face(), B_BOLD_FACE | B_ITALIC_FACE);
	font.SetFace(B_BOLD_FACE);
	EXPECT_EQ(font, *be_bold_font);
	// Sizes are held at a minimum of 0.5 and a negative one is not an error.
	font.SetSize(-5);
	EXPECT_EQ(font.Size(), 0.5f);
}

TEST(FontTest, TruncatedStringsFitAndKeepTheirEnds)
{
	const char* name = "a_rather_long_file_name_that_does_not_fit.txt";
	const char* ellipsis = "\xe2\x80\xa6";
	// Half the full width forces a cut in every mode. The result must fit, yet still use more than
	// half of the room it was given.
	float width = be_plain_font->StringWidth(name) / 2;
	struct Case {
		uint32 mode;
		bool keepsStart, keepsEnd;
	};
	for (const Case& c : {Case{B_TRUNCATE_END, true, false}, Case{B_TRUNCATE_BEGINNING, false, true},
			 Case{B_TRUNCATE_MIDDLE, true, true}}) {
		SCOPED_TRACE(c.mode);
		std::string cut = be_plain_font->TruncateString(name, c.mode, width);
		EXPECT_LE(be_plain_font->StringWidth(cut.c_str()), width);
		EXPECT_GT(be_plain_font->StringWidth(cut.c_str()), width / 2);
		EXPECT_NE(cut.find(ellipsis), std::string::npos);
		// Searching backwards from position 0 can match only at the start, so this is a prefix
		// test.
		EXPECT_EQ(cut.rfind("a_r", 0) == 0, c.keepsStart);
		// The length check comes first because size() - 4 would wrap around for a shorter string.
		EXPECT_EQ(cut.size() >= 4 && cut.compare(cut.size() - 4, 4, ".txt") == 0, c.keepsEnd);
	}
	EXPECT_EQ(be_plain_font->TruncateString("short", B_TRUNCATE_END, 1000), "short");
	// One pixel has no room even for the ellipsis, so nothing is left.
	EXPECT_EQ(be_plain_font->TruncateString(name, B_TRUNCATE_END, 1), "");
}

} // namespace
