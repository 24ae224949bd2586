// What views draw, read back from the headless display's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Bitmap.h"
#include "InterfaceTestSupport.h"
#include "Region.h"

namespace {

// The tests let views draw in a shown window and then compare single pixels, or the extent of all
// ink, with what the drawing calls should have produced. Most go through Paint, which wraps a
// painter function in one view covering the 200 by 150 window and returns once ShowAndWait does.
// Rectangles include their right and bottom edges, so the probes often sit on the last covered
// pixel and the one after it. Tests that loop call TearDown themselves, because each round makes a
// new window in the same fWindow.
const rgb_color kWhite = make_color(255, 255, 255);
const rgb_color kRed = make_color(255, 0, 0);
const rgb_color kGreen = make_color(0, 160, 0);
const rgb_color kBlue = make_color(0, 0, 255);
const rgb_color kBlack = make_color(0, 0, 0);

struct Probe {
	int32 x, y;
	rgb_color color;
};

// The draw function runs first, in a fresh white window; then each probe is compared exactly with
// the window's pixel at that place.
struct ShapeCase {
	const char* name;
	std::function<void(BView*)> draw;
	std::vector<Probe> probes;
};

class DrawingTest : public WindowTest {
protected:
	// A window whose single view covers it and draws with painter.
	PaintView* Paint(PaintView::Painter painter, rgb_color viewColor = kWhite)
	{
		// Colour and painter are in place before the window is shown, so even the first draw uses
		// them.
		MakeWindow();
		PaintView* view = new PaintView(fWindow->Bounds(), painter);
		view->SetViewColor(viewColor);
		fWindow->AddChild(view);
		ShowAndWait();
		return view;
	}

	// Lowest and highest rows (and leftmost column) holding pixels that
	// are not white, inside rect.
	bool InkExtent(BRect rect, int32* top, int32* bottom, int32* left)
	{
		std::vector<uint32> pixels = kit_test::WindowPixels(fWindow, rect);
		// IntegerWidth is right minus left, one less than the number of columns: 199 for a
		// rectangle from 0 to 199, which has 200.
		int32 width = rect.IntegerWidth() + 1;
		*top = INT32_MAX;
		*bottom = INT32_MIN;
		*left = INT32_MAX;
		for (size_t i = 0; i < pixels.size(); i++) {
			// The mask drops the top byte, so only the colour channels decide whether a pixel is
			// white.
			if ((pixels[i] & 0xffffff) == 0xffffff)
				continue;
			// Pixels come row by row. With rect starting at (0, 80) and 200 columns, index 401 is
			// row 80 + 2 = 82, column 1.
			int32 y = (int32)rect.top + (int32)i / width, x = (int32)rect.left + (int32)i % width;
			*top = std::min(*top, y);
			*bottom = std::max(*bottom, y);
			*left = std::min(*left, x);
		}
		// Without ink the outputs keep their starting extremes, bottom stays below top, and the
		// result is false; callers must not use the values then.
		return *bottom >= *top;
	}
};

TEST_F(DrawingTest, ShapesCoverTheirPixelsAndNoMore)
{
	// Probes come in pairs around an edge where they can. In the fractional case 10.6 rounds to 11
	// and 20.4 to 20, so columns 11 to 20 are red while 10 and 21 stay white.
	const std::vector<ShapeCase> cases = {
		{"fill covers both edges",
			[](BView* v) { v->SetHighColor(kRed); v->FillRect(BRect(10, 10, 19, 14)); },
			{{10, 10, kRed}, {19, 14, kRed}, {20, 14, kWhite}, {9, 10, kWhite}, {19, 15, kWhite}}},
		{"fractional edges round half up",
			[](BView* v) { v->SetHighColor(kRed); v->FillRect(BRect(10.6f, 10, 20.4f, 12)); },
			{{10, 11, kWhite}, {11, 11, kRed}, {20, 11, kRed}, {21, 11, kWhite}}},
		{"invalid rectangle draws nothing",
			[](BView* v) { v->SetHighColor(kRed); v->FillRect(BRect(30, 30, 10, 10)); },
			{{10, 10, kWhite}, {20, 20, kWhite}, {30, 30, kWhite}}},
		{"stroked rectangle is a one-pixel frame",
			[](BView* v) { v->SetHighColor(kBlue); v->StrokeRect(BRect(30, 10, 39, 19)); },
			{{30, 10, kBlue}, {39, 19, kBlue}, {35, 10, kBlue}, {30, 15, kBlue}, {35, 15, kWhite},
				{40, 19, kWhite}}},
		{"line includes both end points",
			[](BView* v) { v->SetHighColor(kGreen); v->StrokeLine(BPoint(10, 30), BPoint(19, 30)); },
			{{10, 30, kGreen}, {19, 30, kGreen}, {20, 30, kWhite}, {15, 31, kWhite}}},
		{"line from the pen continues",
			[](BView* v) {
				v->SetHighColor(kGreen);
				v->MovePenTo(10, 40);
				// This form of StrokeLine starts at the pen and leaves the pen at its end point,
				// so the second call draws on from (10, 49).
				v->StrokeLine(BPoint(10, 49));
				v->StrokeLine(BPoint(19, 49));
			},
			{{10, 40, kGreen}, {10, 49, kGreen}, {19, 49, kGreen}, {15, 45, kWhite}}},
		{"low pattern fills with the low colour",
			[](BView* v) {
				v->SetLowColor(kBlue);
				v->SetHighColor(kRed);
				v->FillRect(BRect(10, 10, 19, 19), B_SOLID_LOW);
			},
			{{10, 10, kBlue}, {19, 19, kBlue}}},
		{"mixed pattern alternates high and low",
			[](BView* v) {
				v->SetLowColor(kBlue);
				v->SetHighColor(kRed);
				// High and low alternate like a chessboard: (10, 10) and (11, 11) are red, their
				// direct neighbours blue.
				v->FillRect(BRect(10, 10, 19, 19), B_MIXED_COLORS);
			},
			{{10, 10, kRed}, {11, 10, kBlue}, {10, 11, kBlue}, {11, 11, kRed}}},
		{"ellipse fills its middle, not its corners",
			[](BView* v) { v->SetHighColor(kRed); v->FillEllipse(BRect(50, 50, 69, 69)); },
			{{60, 60, kRed}, {51, 60, kRed}, {50, 50, kWhite}, {69, 69, kWhite}}},
		{"triangle includes its edges",
			[](BView* v) {
				v->SetHighColor(kBlue);
				// The slanted edge runs where x + y is 100. The probe (82, 12) sums to 94 and is
				// inside; (89, 19) sums to 108 and is outside.
				v->FillTriangle(BPoint(80, 10), BPoint(90, 10), BPoint(80, 20));
			},
			{{80, 10, kBlue}, {90, 10, kBlue}, {80, 20, kBlue}, {82, 12, kBlue}, {89, 19, kWhite}}},
		{"round rectangle leaves its corners",
			[](BView* v) { v->SetHighColor(kRed); v->FillRoundRect(BRect(100, 10, 139, 39), 8, 8); },
			{{120, 25, kRed}, {100, 25, kRed}, {100, 10, kWhite}, {139, 39, kWhite}}},
		{"region fills each of its rectangles",
			[](BView* v) {
				BRegion region(BRect(10, 10, 19, 19));
				// Columns 20 to 29 lie between the two rectangles. The white probe at (25, 15)
				// shows that the region is not filled as its bounding frame.
				region.Include(BRect(30, 10, 39, 19));
				v->SetHighColor(kGreen);
				v->FillRegion(&region);
			},
			{{15, 15, kGreen}, {35, 15, kGreen}, {25, 15, kWhite}}},
		{"drawing off the window is clipped",
			[](BView* v) {
				v->SetHighColor(kRed);
				v->FillRect(BRect(-1000, -1000, 5000, 5000));
			},
			{{0, 0, kRed}, {199, 149, kRed}}},
	};
	for (const ShapeCase& c : cases) {
		SCOPED_TRACE(c.name);
		Paint([&](BView* v, BRect) { c.draw(v); });
		for (const Probe& p : c.probes)
			EXPECT_PIXEL(fWindow, p.x, p.y, p.color);
		// Ends this round's window before the next Paint overwrites fWindow, and while the case
		// that the painter refers to is still in scope.
		TearDown();
	}
}

TEST_F(DrawingTest, BlendAveragesWithWhatIsBeneath)
{
	Paint([](BView* v, BRect) {
		v->SetDrawingMode(B_OP_BLEND);
		// The alpha of 200 must not matter in blend mode: the result is the plain average with the
		// background, (0 + 200) / 2, (100 + 100) / 2 and (200 + 0) / 2, so 100 in each channel.
		v->SetHighColor(0, 100, 200, 200);
		v->FillRect(BRect(0, 0, 49, 49));
		// A second blend over the first averages again, as the about
		// window's crossing bands do.
		v->SetHighColor(200, 200, 200);
		// Overlaps the first square only from 25 to 49. There 200 averages with 100 to 150; beyond
		// it, at (60, 60), it averages with the background to (200, 150, 100).
		v->FillRect(BRect(25, 25, 74, 74));
		v->SetDrawingMode(B_OP_ALPHA);
		v->SetHighColor(0, 0, 0, 64);
		v->FillRect(BRect(100, 0, 149, 49));
		v->SetDrawingMode(B_OP_COPY);
		v->SetHighColor(0, 0, 0, 64);   // copy ignores alpha
		v->FillRect(BRect(150, 0, 199, 49));
	}, make_color(200, 100, 0));
	EXPECT_PRED3(SameColor, kit_test::WindowPixel(fWindow, 10, 10), make_color(100, 100, 100), 1);
	EXPECT_PRED3(SameColor, kit_test::WindowPixel(fWindow, 30, 30), make_color(150, 150, 150), 1);
	EXPECT_PRED3(SameColor, kit_test::WindowPixel(fWindow, 60, 60), make_color(200, 150, 100), 1);
	// Black at alpha 64 keeps 191/255 of what is beneath, so 200 becomes about 150 and 100 about
	// 75. The tolerance of 2 leaves room for rounding.
	EXPECT_PRED3(SameColor, kit_test::WindowPixel(fWindow, 120, 10), make_color(150, 75, 0), 2);
	EXPECT_PIXEL(fWindow, 160, 10, kBlack);
}

// A 4 by 4 bitmap: its left half a colour, its right half transparent.
BBitmap* HalfTransparent(color_space space, rgb_color* left)
{
	// The caller owns the bitmap and must keep it until no window can draw it any more.
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 3, 3), space);
	uint8* bits = (uint8*)bitmap->Bits();
	// An indexed bitmap can only hold palette colours, so the expected colour is read back from
	// the palette entry chosen and need not be exactly (200, 30, 30).
	if (space == B_CMAP8) {
		uint8 index = index_for_color(200, 30, 30);
		*left = system_colors()[index];
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++)
				bits[y * bitmap->BytesPerRow() + x] = x < 2 ? index : B_TRANSPARENT_MAGIC_CMAP8;
		}
	} else {
		*left = make_color(200, 30, 30);
		for (int y = 0; y < 4; y++) {
			// Rows are found through BytesPerRow, as a row may be longer than its four pixels.
			uint32* row = (uint32*)(bits + y * bitmap->BytesPerRow());
			for (int x = 0; x < 4; x++)
				row[x] = x < 2 ? 0xffc81e1eu : B_TRANSPARENT_MAGIC_RGBA32;
		}
	}
	return bitmap;
}

TEST_F(DrawingTest, BitmapsHonourTransparencyUnderOverOnly)
{
	const rgb_color background = make_color(0, 0, 200);
	// What the transparent pixels look like when copy mode draws them as ordinary ones, expected
	// to be the same for both colour spaces.
	const rgb_color magic = make_color(0x77, 0x74, 0x77);
	for (color_space space : {B_CMAP8, B_RGB32}) {
		SCOPED_TRACE(space == B_CMAP8 ? "B_CMAP8" : "B_RGB32");
		rgb_color left;
		BBitmap* bitmap = HalfTransparent(space, &left);
		ASSERT_EQ(bitmap->InitCheck(), B_OK);
		Paint([&](BView* v, BRect) {
			v->SetDrawingMode(B_OP_OVER);
			v->DrawBitmap(bitmap, BPoint(10, 10));
			// Scaled twice as large from a source rectangle.
			v->DrawBitmap(bitmap, BRect(0, 0, 3, 3), BRect(30, 10, 37, 17));
			v->SetDrawingMode(B_OP_COPY);
			v->DrawBitmap(bitmap, BPoint(50, 10));
			// Only the right column of the source, into a 2 by 4 rectangle.
			v->DrawBitmap(bitmap, BRect(1, 0, 2, 3), BRect(70, 10, 71, 13));
		}, background);
		EXPECT_PIXEL(fWindow, 10, 10, left);
		EXPECT_PIXEL(fWindow, 11, 13, left);
		EXPECT_PIXEL(fWindow, 12, 10, background);
		EXPECT_PIXEL(fWindow, 13, 13, background);
		EXPECT_PIXEL(fWindow, 14, 10, background);
		// The four source columns become eight, so 30 to 33 show the colour and 34 to 37 the
		// background.
		EXPECT_PIXEL(fWindow, 33, 17, left);
		EXPECT_PIXEL(fWindow, 34, 10, background);
		EXPECT_PIXEL(fWindow, 37, 17, background);
		EXPECT_PIXEL(fWindow, 38, 17, background);
		EXPECT_PIXEL(fWindow, 50, 10, left);
		EXPECT_PIXEL(fWindow, 52, 10, magic);
		EXPECT_PIXEL(fWindow, 53, 13, magic);
		// Source columns 1 and 2 lie on either side of the bitmap's middle: column 1 is coloured
		// and lands at 70, column 2 is transparent and lands at 71, where copy mode shows the
		// marker colour.
		EXPECT_PIXEL(fWindow, 70, 10, left);
		EXPECT_PIXEL(fWindow, 71, 13, magic);
		EXPECT_PIXEL(fWindow, 72, 10, background);
		TearDown();
		// Deleted only after TearDown, because the painter uses the bitmap whenever the window
		// draws.
		delete bitmap;
	}
}

TEST_F(DrawingTest, ViewColourIsPaintedBeforeDrawUnlessTransparent)
{
	MakeWindow();
	PaintView* parent = new PaintView(fWindow->Bounds());
	parent->SetViewColor(kRed);
	PaintView* green = new PaintView(BRect(10, 10, 29, 29));
	green->SetViewColor(kGreen);
	PaintView* clear = new PaintView(BRect(40, 10, 59, 29));
	clear->SetViewColor(B_TRANSPARENT_COLOR);
	parent->AddChild(green);
	parent->AddChild(clear);
	fWindow->AddChild(parent);
	ShowAndWait();
	EXPECT_PIXEL(fWindow, 10, 10, kGreen);
	EXPECT_PIXEL(fWindow, 29, 29, kGreen);
	EXPECT_PIXEL(fWindow, 45, 15, kRed);
	EXPECT_PIXEL(fWindow, 100, 100, kRed);
	// A transparent view colour skips the background fill only; the view's Draw must still be
	// called.
	EXPECT_GE(clear->draws.load(), 1);
}

TEST_F(DrawingTest, ChildrenAreClippedToTheirParentsAndDrawnAfterThem)
{
	MakeWindow();
	PaintView* parent = new PaintView(BRect(10, 10, 59, 59), [](BView* v, BRect) {
		v->SetHighColor(kBlue);
		v->FillRect(v->Bounds());
	});
	// The frame is in the parent's coordinates, so the child starts at (40, 40) in the window. It
	// would reach 109 but is cut at the parent's last pixel, 59.
	PaintView* child = new PaintView(BRect(30, 30, 99, 99), [](BView* v, BRect) {
		v->SetHighColor(kRed);
		v->FillRect(BRect(-50, -50, 500, 500));
	});
	parent->AddChild(child);
	fWindow->AddChild(parent);
	ShowAndWait();
	EXPECT_PIXEL(fWindow, 40, 40, kRed);     // the child's own pixel
	EXPECT_PIXEL(fWindow, 59, 59, kRed);     // the parent's last pixel
	EXPECT_PIXEL(fWindow, 60, 60, kWhite);   // beyond the parent
	EXPECT_PIXEL(fWindow, 39, 39, kBlue);    // the parent, outside the child
	EXPECT_PIXEL(fWindow, 20, 20, kBlue);
}

TEST_F(DrawingTest, ClippingRegionRestrictsUntilLifted)
{
	Paint([](BView* v, BRect) {
		BRegion region(BRect(10, 10, 19, 19));
		region.Include(BRect(40, 10, 49, 19));
		v->ConstrainClippingRegion(&region);
		v->SetHighColor(kRed);
		v->FillRect(v->Bounds());
		BRegion reached;
		v->GetClippingRegion(&reached);
		// The region lies wholly inside the view, so what is reported back should equal what was
		// set.
		EXPECT_EQ(reached, region);
		// A null region lifts the restriction; otherwise the blue fill below would fall outside
		// both rectangles and draw nothing.
		v->ConstrainClippingRegion(nullptr);
		v->SetHighColor(kBlue);
		v->FillRect(BRect(0, 100, 199, 149));
	});
	EXPECT_PIXEL(fWindow, 10, 10, kRed);
	EXPECT_PIXEL(fWindow, 49, 19, kRed);
	EXPECT_PIXEL(fWindow, 25, 15, kWhite);
	EXPECT_PIXEL(fWindow, 20, 20, kWhite);
	EXPECT_PIXEL(fWindow, 100, 120, kBlue);
}

TEST_F(DrawingTest, PushedStateComesBackWithItsClipping)
{
	Paint([](BView* v, BRect) {
		v->SetHighColor(kRed);
		v->PushState();
		// Clipping, colour and pen size all change after the push, so the single PopState has to
		// bring back all three.
		BRegion region(BRect(0, 0, 9, 9));
		v->ConstrainClippingRegion(&region);
		v->SetHighColor(kBlue);
		v->SetPenSize(3);
		v->FillRect(v->Bounds());
		v->PopState();
		EXPECT_EQ(v->HighColor(), kRed);
		EXPECT_EQ(v->PenSize(), 1.0f);
		// This square lies outside the pushed clipping of 0 to 9, so its red pixel proves that the
		// clipping was undone, and the colour with it.
		v->FillRect(BRect(20, 20, 29, 29));
		v->PopState();   // nothing pushed: ignored
	});
	EXPECT_PIXEL(fWindow, 5, 5, kBlue);
	EXPECT_PIXEL(fWindow, 15, 5, kWhite);
	EXPECT_PIXEL(fWindow, 25, 25, kRed);
}

TEST_F(DrawingTest, ScrollingMovesWhatTheViewDraws)
{
	PaintView* view = Paint([](BView* v, BRect) {
		v->SetHighColor(kRed);
		v->FillRect(BRect(20, 20, 29, 29));
	});
	EXPECT_PIXEL(fWindow, 20, 20, kRed);
	// Scrolling by (15, 5) moves the content left and up, so the square from (20, 20) to (29, 29)
	// now covers (5, 15) to (14, 24).
	Locked([&] { view->ScrollBy(15, 5); });
	EXPECT_EQ(view->Bounds().LeftTop(), BPoint(15, 5));
	EXPECT_PIXEL(fWindow, 5, 15, kRed);
	EXPECT_PIXEL(fWindow, 14, 24, kRed);
	EXPECT_PIXEL(fWindow, 20, 20, kWhite);
	EXPECT_PIXEL(fWindow, 25, 25, kWhite);
}

TEST_F(DrawingTest, TextStandsOnItsBaselineInEverySystemFont)
{
	for (const BFont* font : {be_plain_font, be_bold_font, be_fixed_font}) {
		SCOPED_TRACE(font == be_plain_font ? "plain" : font == be_bold_font ? "bold" : "fixed");
		BPoint penAfter;
		// The painter writes penAfter by reference from the window's drawing; it is read only
		// after Paint has waited for that.
		Paint([&](BView* v, BRect) {
			v->SetFont(font);
			v->SetHighColor(kBlack);
			v->DrawString("HHH", BPoint(10, 40));
			v->DrawString("Hg");   // continues at the pen
			penAfter = v->PenLocation();
			v->DrawString("gjpq", BPoint(10, 100));
		});
		font_height height;
		font->GetHeight(&height);
		int32 top, bottom, left;
		// The rectangle stops at row 70 so that the second line of text, with its baseline at 100,
		// does not count.
		ASSERT_TRUE(InkExtent(BRect(0, 0, 199, 70), &top, &bottom, &left));
		// Capitals end on the baseline row; their top is below the ascent.
		EXPECT_GE(top, 40 - (int32)ceilf(height.ascent) - 1);
		EXPECT_LE(top, 40 - 6);
		EXPECT_GE(left, 10);
		EXPECT_LE(left, 12);
		// Cutting off at row 40 hides the descender of the g, so bottom is 40 exactly when some
		// ink stands on the baseline row.
		ASSERT_TRUE(InkExtent(BRect(0, 0, 199, 40), &top, &bottom, &left));
		EXPECT_EQ(bottom, 40);
		// Descenders reach below it, within the descent.
		ASSERT_TRUE(InkExtent(BRect(0, 80, 199, 149), &top, &bottom, &left));
		EXPECT_GT(bottom, 101);
		EXPECT_LE(bottom, 100 + (int32)ceilf(height.descent) + 1);
		// Each DrawString advances the pen by that string's own width, so the two widths are
		// measured apart and added.
		float width = font->StringWidth("HHH") + font->StringWidth("Hg");
		EXPECT_NEAR(penAfter.x, 10 + width, 0.01);
		EXPECT_EQ(penAfter.y, 40);
		TearDown();
	}
}

TEST_F(DrawingTest, TextOfAnyBytesDraws)
{
	// Invalid UTF-8, a newline and a script DejaVu lacks all show ink.
	const char* texts[] = {"bad \xff\xfe bytes", "two\nlines", "\xe6\x97\xa5\xe6\x9c\xac", "\xc3"};
	int row = 0;
	Paint([&](BView* v, BRect) {
		v->SetHighColor(kBlack);
		for (int i = 0; i < 4; i++)
			v->DrawString(texts[i], BPoint(10, 20 + 30 * i));
		// Null and empty strings only have to be accepted here; no pixel is checked for them.
		v->DrawString(nullptr, BPoint(10, 140));
		v->DrawString("", BPoint(10, 140));
	});
	for (const char* text : texts) {
		SCOPED_TRACE(text);
		int32 top, bottom, left;
		// The baselines are 30 rows apart, at 20, 50, 80 and 110. Each band runs from 15 rows
		// above its baseline to 5 below, for example 35 to 55 for the second text.
		EXPECT_TRUE(InkExtent(BRect(0, row * 30 + 5, 199, row * 30 + 25), &top, &bottom, &left));
		EXPECT_GT(be_plain_font->StringWidth(text), 0);
		row++;
	}
	// Every invalid byte measures as one U+FFFD replacement character, so two bad bytes equal two
	// of them.
	EXPECT_EQ(be_plain_font->StringWidth("bad \xff\xfe bytes"),
		be_plain_font->StringWidth("bad \xef\xbf\xbd\xef\xbf\xbd bytes"));
}

} // namespace
