// Pixel containers and the palette.
#include <cstring>

#include <gtest/gtest.h>

#include "Bitmap.h"
#include "GraphicsDefs.h"

// Checks how BBitmap lays out its memory, how SetBits converts between colour spaces, and how
// colours map to palette indices and back. A colour-mapped byte is an index into system_colors(),
// and index_for_color() goes the other way, so the bitmap tests turn indices into colours before
// comparing them. One index is reserved for transparency and is treated apart throughout.
TEST(BitmapTest, RowsArePaddedToFourBytes)
{
	struct Case {
		BRect bounds;
		color_space space;
		int32 bytesPerRow;
		int32 length;
	} cases[] = {
		{BRect(0, 0, 15, 15), B_CMAP8, 16, 256},
		{BRect(0, 0, 31, 31), B_CMAP8, 32, 1024},
		{BRect(0, 0, 4, 1), B_CMAP8, 8, 16},
		{BRect(0, 0, 0, 0), B_CMAP8, 4, 4},
		{BRect(0, 0, 4, 1), B_RGB32, 20, 40},
		{BRect(10, 10, 12, 10), B_RGB24, 12, 12},
		{BRect(0, 0, 2, 2), B_GRAY8, 4, 12},
	};
	// Corners are inclusive and rows round up to a multiple of four: 10 to 12 is three pixels, at
	// three bytes each 9, padded to 12.
	for (const Case& c : cases) {
		BBitmap bitmap(c.bounds, c.space);
		ASSERT_EQ(bitmap.InitCheck(), B_OK);
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), c.length);
		EXPECT_NE(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.Bounds(), c.bounds);
	}
	// An empty rectangle, one with right before left, and one whose byte count would not fit in 32
	// bits.
	for (BRect bad : {BRect(), BRect(0, 0, -1, 5), BRect(0, 0, 1e9, 1e9)}) {
		BBitmap bitmap(bad, B_CMAP8);
		EXPECT_NE(bitmap.InitCheck(), B_OK);
		EXPECT_EQ(bitmap.Bits(), nullptr);
		bitmap.SetBits("x", 1, 0, B_CMAP8);   // harmless
	}
	EXPECT_NE(BBitmap(BRect(0, 0, 1, 1), B_NO_COLOR_SPACE).InitCheck(), B_OK);
}

TEST(BitmapTest, NewColourMappedBitmapsAreTransparent)
{
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	const uint8* bits = (const uint8*)icon.Bits();
	for (int i = 0; i < icon.BitsLength(); i++)
		ASSERT_EQ(bits[i], B_TRANSPARENT_MAGIC_CMAP8);
	BBitmap white(BRect(0, 0, 3, 3), B_BITMAP_CLEAR_TO_WHITE, B_CMAP8);
	// Compared as a colour because the index of white is the palette's business.
	EXPECT_EQ(system_colors()[((uint8*)white.Bits())[0]], make_color(255, 255, 255));
}

TEST(BitmapTest, SetBitsConvertsPackedRgb)
{
	// Two rows of three pixels as packed red, green, blue.
	const uint8 rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
	BBitmap bitmap(BRect(0, 0, 2, 1), B_RGB32);
	// The source is three bytes a pixel without row padding, although the bitmap stores four: 18
	// bytes fill all six pixels.
	bitmap.SetBits(rgb, sizeof(rgb), 0, B_RGB32);
	const uint8* bits = (const uint8*)bitmap.Bits();
	for (int p = 0; p < 6; p++) {
		EXPECT_EQ(bits[p * 4 + 0], rgb[p * 3 + 2]) << p;   // blue first in memory
		EXPECT_EQ(bits[p * 4 + 1], rgb[p * 3 + 1]) << p;
		EXPECT_EQ(bits[p * 4 + 2], rgb[p * 3 + 0]) << p;
		EXPECT_EQ(bits[p * 4 + 3], 255) << p;
	}
	// Into a colour-mapped bitmap the padding is skipped.
	BBitmap mapped(BRect(0, 0, 2, 1), B_CMAP8);
	// Three one-byte pixels are padded to four, so the second row starts at m[4] and m[3] belongs
	// to no pixel.
	mapped.SetBits(rgb, sizeof(rgb), 0, B_RGB32);
	const uint8* m = (const uint8*)mapped.Bits();
	EXPECT_EQ(system_colors()[m[0]], make_color(255, 0, 0));
	EXPECT_EQ(system_colors()[m[2]], make_color(0, 0, 255));
	EXPECT_EQ(m[3], B_TRANSPARENT_MAGIC_CMAP8);   // padding untouched
	EXPECT_NE(m[4], B_TRANSPARENT_MAGIC_CMAP8);
	// Too much data stops at the end.
	uint8 lots[300];
	memset(lots, 7, sizeof(lots));
	// Offset 12 is the start of the second row. The 300 bytes would make 100 pixels, but only
	// three fit.
	bitmap.SetBits(lots, sizeof(lots), 12, B_RGB32);
	EXPECT_EQ(bits[0], 0);   // before offset: untouched (blue of red pixel)
}

TEST(BitmapTest, SetBitsCopiesColourMappedBytes)
{
	uint8 icon[256];
	for (int i = 0; i < 256; i++)
		icon[i] = (uint8)i;
	BBitmap bitmap(BRect(0, 0, 15, 15), B_CMAP8);
	bitmap.SetBits(icon, sizeof(icon), 0, B_CMAP8);
	EXPECT_EQ(memcmp(bitmap.Bits(), icon, 256), 0);
	BBitmap copy(bitmap);
	EXPECT_EQ(memcmp(copy.Bits(), icon, 256), 0);
	// The copy has memory of its own, so changing one bitmap leaves the other alone.
	EXPECT_NE(copy.Bits(), bitmap.Bits());

	BBitmap rgb(BRect(0, 0, 15, 15), B_RGB32);
	rgb.SetBits(icon, sizeof(icon), 0, B_CMAP8);
	const uint32* pixels = (const uint32*)rgb.Bits();
	// Byte i holds index i, so pixel 255 has the transparent index and must become the 32-bit
	// transparent value, not a palette colour.
	EXPECT_EQ(pixels[255], B_TRANSPARENT_MAGIC_RGBA32);
	rgb_color c = system_colors()[40];
	const uint8* p = (const uint8*)(pixels + 40);
	EXPECT_EQ(p[2], c.red);
	EXPECT_EQ(p[1], c.green);
	EXPECT_EQ(p[0], c.blue);
}

TEST(PaletteTest, IndexForColorFindsTheNearestEntry)
{
	const rgb_color* colors = system_colors();
	EXPECT_EQ(colors[B_TRANSPARENT_MAGIC_CMAP8], B_TRANSPARENT_COLOR);
	// Stops before the transparent entry. Colours are compared and not indices, so a colour that
	// occurs twice may come back under either index.
	for (int i = 0; i < 255; i++) {
		uint8 index = index_for_color(colors[i]);
		EXPECT_EQ(colors[index], colors[i]) << i;   // palette colours map to themselves
	}
	EXPECT_EQ(index_for_color(B_TRANSPARENT_COLOR), B_TRANSPARENT_MAGIC_CMAP8);
	EXPECT_EQ(colors[index_for_color(0, 0, 0)], make_color(0, 0, 0));
	EXPECT_EQ(colors[index_for_color(255, 255, 255)], make_color(255, 255, 255));
	// Off-palette colours land close by.
	for (rgb_color c : {make_color(250, 3, 7), make_color(17, 130, 201), make_color(128, 128, 128)}) {
		rgb_color got = colors[index_for_color(c)];
		EXPECT_LE(abs(got.red - c.red), 40);
		EXPECT_LE(abs(got.green - c.green), 40);
		EXPECT_LE(abs(got.blue - c.blue), 40);
	}
	// An ordinary colour must not be given the transparent index, or it would vanish when drawn.
	EXPECT_NE(index_for_color(0x77, 0x74, 0x78), B_TRANSPARENT_MAGIC_CMAP8);
}
