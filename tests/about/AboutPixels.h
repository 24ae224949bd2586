// What the about window should show, for the tests that read its pixels:
// the bands blended over the view colour, and the places of its text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <TestDisplay.h>
#include <Window.h>

#include "AboutText.h"

namespace about_test {

// The window and its view are 390 by 190 units: 391 by 191 pixels.
const int32 kWidth = 391;
const int32 kHeight = 191;

// No colour is set on the view: the kit's default.
const rgb_color kViewColour = make_color(255, 255, 255);

// Blending makes each pixel the average of the colour drawn and the one beneath.
inline rgb_color Blend(rgb_color drawn, rgb_color beneath)
{
	return make_color((drawn.red + beneath.red) / 2, (drawn.green + beneath.green) / 2,
		(drawn.blue + beneath.blue) / 2);
}

inline rgb_color LowerBand() { return Blend(make_color(208, 224, 0), kViewColour); }
inline rgb_color LeftBand() { return Blend(make_color(208, 190, 0), kViewColour); }
inline rgb_color BandsCrossing() { return Blend(make_color(208, 190, 0), LowerBand()); }

inline bool Near(rgb_color a, rgb_color b, int tolerance)
{
	return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance
		&& std::abs(a.blue - b.blue) <= tolerance;
}

inline std::string Text(rgb_color c)
{
	return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

inline std::vector<uint32> ReadWindow(const BWindow* window)
{
	return kit_test::WindowPixels(window, BRect(0, 0, kWidth - 1, kHeight - 1));
}

inline rgb_color At(const std::vector<uint32>& pixels, int32 x, int32 y)
{
	uint32 p = pixels[y * kWidth + x];
	return make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
}

// Text is black: only text makes pixels this dark (the picture's and the
// icon's darkest colours are well above).
inline bool IsInk(rgb_color c)
{
	return c.red + c.green + c.blue < 60;
}

// The pen positions and sizes the lines are drawn at, in drawing order.
struct Pen {
	float size;
	BPoint at;
};

const Pen kPens[kAboutLineCount] = {
	{16, BPoint(155, 125)},
	{12, BPoint(110, 177)},
	{10, BPoint(55, 135)},
	{10, BPoint(55, 145)},
	{16, BPoint(140, 20)},
};

inline BFont FontOf(int32 line)
{
	BFont font(be_bold_font);
	font.SetSize(kPens[line].size);
	return font;
}

// Where line i's text can put ink: from its pen over its width, between
// ascent and descent, a pixel of margin around.
inline BRect TextBox(int32 line)
{
	BFont font = FontOf(line);
	font_height height;
	font.GetHeight(&height);
	float width = font.StringWidth(kAboutLines[line].text);
	if (kAboutLines[line].more != nullptr)
		width += font.StringWidth(kAboutLines[line].more);
	BPoint pen = kPens[line].at;
	return BRect(pen.x - 1, pen.y - std::ceil(height.ascent) - 1, pen.x + width + 1,
		pen.y + std::ceil(height.descent) + 1);
}

inline std::vector<BRect> TextBoxes()
{
	std::vector<BRect> boxes;
	for (int32 i = 0; i < kAboutLineCount; i++)
		boxes.push_back(TextBox(i));
	return boxes;
}

// Where a band lies under no icon, picture or text, what it shows there.
inline void ExpectBands(const std::vector<uint32>& pixels)
{
	struct Point {
		const char* what;
		int32 x, y;
		rgb_color expected;
	};
	const Point points[] = {
		{"left band, top", 10, 2, LeftBand()},
		{"left band, below the icon", 20, 100, LeftBand()},
		{"left band, its right edge", 50, 120, LeftBand()},
		{"right of the left band", 51, 120, kViewColour},
		{"lower band, its top edge", 90, 150, LowerBand()},
		{"above the lower band", 90, 149, kViewColour},
		{"lower band, left of the text", 80, 186, LowerBand()},
		{"lower band, right end", 388, 189, LowerBand()},
		{"both bands", 20, 170, BandsCrossing()},
		{"both bands, the last pixel", 50, 190, BandsCrossing()},
	};
	for (const Point& p : points) {
		rgb_color seen = At(pixels, p.x, p.y);
		EXPECT_TRUE(Near(seen, p.expected, 2)) << p.what << ": " << Text(seen) << " instead of "
			<< Text(p.expected);
	}
}

// Every line has ink that starts at its pen and sits on its baseline, and
// there is no ink outside the lines.
inline void ExpectTextAtPens(const std::vector<uint32>& pixels)
{
	std::vector<BRect> boxes = TextBoxes();
	for (int32 y = 0; y < kHeight; y++) {
		for (int32 x = 0; x < kWidth; x++) {
			if (!IsInk(At(pixels, x, y)))
				continue;
			bool inABox = false;
			for (const BRect& box : boxes)
				inABox = inABox || box.Contains(BPoint(x, y));
			ASSERT_TRUE(inABox) << "ink outside every line at " << x << "," << y;
		}
	}
	for (int32 line = 0; line < kAboutLineCount; line++) {
		BRect box = boxes[line];
		BPoint pen = kPens[line].at;
		int32 left = kWidth, right = -1, bottom = -1, top = kHeight;
		for (int32 y = (int32)box.top; y <= (int32)box.bottom && y < kHeight; y++) {
			for (int32 x = (int32)box.left; x <= (int32)box.right && x < kWidth; x++) {
				if (!IsInk(At(pixels, x, y)))
					continue;
				// Lines 3 and 4 are close: count ink for the line whose
				// baseline is nearer.
				bool nearer = true;
				for (int32 other = 0; other < kAboutLineCount; other++) {
					if (other != line && boxes[other].Contains(BPoint(x, y))
						&& std::fabs(kPens[other].at.y - y) < std::fabs(pen.y - y))
						nearer = false;
				}
				if (!nearer)
					continue;
				left = std::min(left, x);
				right = std::max(right, x);
				top = std::min(top, y);
				bottom = std::max(bottom, y);
			}
		}
		SCOPED_TRACE("line " + std::to_string(line + 1) + ": " + kAboutLines[line].text);
		ASSERT_GE(right, 0) << "no ink";
		EXPECT_GE(left, pen.x);
		EXPECT_LE(left, pen.x + 3);
		// The glyphs stand on the baseline (the row above the pen's y).
		EXPECT_GE(bottom, pen.y - 1);
		EXPECT_LE(top, pen.y - kPens[line].size / 2);
		if (kAboutLines[line].more != nullptr) {
			// The second text continues the line after the first.
			float first = FontOf(line).StringWidth(kAboutLines[line].text);
			EXPECT_GT(right, pen.x + first + 10);
		}
	}
}

} // namespace about_test
