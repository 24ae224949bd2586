// The kit's own icons for the kinds of node, drawn here as 16x16 pixel art.
// Each character is one pixel (see kLegend); the 32x32 forms are made from
// the 16x16 ones by Scale2x, which doubles pixel art without blurring it.
// Both sizes are built once, as CMAP8 tables, so that handing out an icon is
// one copy.
#include "TrackerIcons.h"

#include <cstring>
#include <mutex>

#include "Bitmap.h"
#include "GraphicsDefs.h"

namespace kit_private {

namespace {

// Maps one character of the drawings to its colour. IconTable turns the colour into a palette
// index once, so drawings never deal with indices.
struct LegendEntry {
	char symbol;
	uint8 red, green, blue;
};

// '.' is transparent.
const LegendEntry kLegend[] = {
	{'K', 32, 32, 32},
	{'D', 80, 80, 80},
	{'G', 128, 128, 128},
	{'g', 176, 176, 176},
	{'w', 224, 224, 224},
	{'W', 255, 255, 255},
	{'Y', 255, 203, 0},
	{'y', 255, 236, 160},
	{'o', 176, 120, 40},
	{'O', 255, 153, 0},
	{'B', 30, 60, 160},
	{'b', 96, 160, 255},
	{'c', 153, 204, 255},
	{'p', 232, 240, 255},
	{'R', 210, 40, 40},
	{'r', 255, 153, 153},
	{'V', 0, 153, 51},
	{'v', 153, 230, 153},
	{'P', 153, 51, 204},
	{'q', 204, 153, 255},
	{'n', 120, 72, 24},
};

// The first index is the IconKind value, so the drawings must stand in the order of that enum.
// Each drawing needs 16 rows of 16 characters, as IconTable reads exactly that many without
// looking for the end of a string.
const char* const kArt[kIconCount][16] = {
	// plain file
	{
		"................",
		"..KKKKKKKK......",
		"..KWWWWWWKK.....",
		"..KWWWWWWKwK....",
		"..KWWWWWWKwwK...",
		"..KWWWWWWKKKKK..",
		"..KWWWWWWWWWWKg.",
		"..KWWWWWWWWWWKg.",
		"..KWWWWWWWWWWKg.",
		"..KWWWWWWWWWWKg.",
		"..KWWWWWWWWWWKg.",
		"..KWWWWWWWWWWKg.",
		"..KWWWWWWWWWWKg.",
		"..KwwwwwwwwwwKg.",
		"..KKKKKKKKKKKKg.",
		"...gggggggggggg.",
	},
	// text
	{
		"................",
		"..KKKKKKKK......",
		"..KWWWWWWKK.....",
		"..KWDDDDWKwK....",
		"..KWWWWWWKwwK...",
		"..KWDDDDDKKKKK..",
		"..KWWWWWWWWWWKg.",
		"..KWDDDDDDDDWKg.",
		"..KWWWWWWWWWWKg.",
		"..KWDDDDDDWWWKg.",
		"..KWWWWWWWWWWKg.",
		"..KWDDDDDDDDWKg.",
		"..KWWWWWWWWWWKg.",
		"..KwwwwwwwwwwKg.",
		"..KKKKKKKKKKKKg.",
		"...gggggggggggg.",
	},
	// image
	{
		"................",
		"..KKKKKKKK......",
		"..KWWWWWWKK.....",
		"..KWWWWWWKwK....",
		"..KWWWWWWKwwK...",
		"..KWKKKKKKKKKK..",
		"..KWKcccccYYKKg.",
		"..KWKcccccYYKKg.",
		"..KWKccVcccccKg.",
		"..KWKcVVVcccvKg.",
		"..KWKVVVVVcvvKg.",
		"..KWKVVVVVVVVKg.",
		"..KWKKKKKKKKKKg.",
		"..KwwwwwwwwwwKg.",
		"..KKKKKKKKKKKKg.",
		"...gggggggggggg.",
	},
	// audio
	{
		"................",
		"..KKKKKKKK......",
		"..KWWWWWWKK.....",
		"..KWWWWWWKwK....",
		"..KWWWWWWKwwK...",
		"..KWWWWKKKKKKK..",
		"..KWWWWKBBBBKKg.",
		"..KWWWWKKKKKKKg.",
		"..KWWWWKWWWWKKg.",
		"..KWWWWKWWWWKKg.",
		"..KWWKKKWWKKKKg.",
		"..KWKBBKWKBBKKg.",
		"..KWWKKWWWKKWKg.",
		"..KwwwwwwwwwwKg.",
		"..KKKKKKKKKKKKg.",
		"...gggggggggggg.",
	},
	// video
	{
		"................",
		"..KKKKKKKK......",
		"..KWWWWWWKK.....",
		"..KWWWWWWKwK....",
		"..KWWWWWWKwwK...",
		"..KWKKKKKKKKKK..",
		"..KWKWKWKWKWKKg.",
		"..KWKKKKKKKKKKg.",
		"..KWKbbbbbbbKKg.",
		"..KWKbbBBbbbKKg.",
		"..KWKbbbbbbbKKg.",
		"..KWKKKKKKKKKKg.",
		"..KWKWKWKWKWKKg.",
		"..KwKKKKKKKKKKg.",
		"..KKKKKKKKKKKKg.",
		"...gggggggggggg.",
	},
	// archive
	{
		"................",
		"................",
		"..KKKKKKKKKKKK..",
		".KyyyyyooyyyyyK.",
		".KyyyyyooyyyyyKg",
		".KKKKKKKKKKKKKKg",
		".KYYYYYooYYYYYKg",
		".KYYYYYooYYYYYKg",
		".KYYYYKKKKYYYYKg",
		".KYYYYKWWKYYYYKg",
		".KYYYYKKKKYYYYKg",
		".KYYYYYooYYYYYKg",
		".KOOOOOooOOOOOKg",
		".KKKKKKKKKKKKKKg",
		"..ggggggggggggg.",
		"................",
	},
	// executable
	{
		"................",
		".KKKKKKKKKKKKK..",
		".KBBBBBBBBBWBK..",
		".KBBBBBBBBBBBKg.",
		".KKKKKKKKKKKKKg.",
		".KccccccccccccK.",
		".KcccKccccccccK.",
		".KcccKKcccccccK.",
		".KcccKVKccccccK.",
		".KcccKVVKcccccK.",
		".KcccKVKccccccK.",
		".KcccKKcccccccK.",
		".KcccKccccccccK.",
		".KKKKKKKKKKKKKg.",
		"..ggggggggggggg.",
		"................",
	},
	// symbolic link
	{
		"................",
		"..KKKKKKKK......",
		"..KWWWWWWKK.....",
		"..KWWWWWWKwK....",
		"..KWWWWWWKwwK...",
		"..KWWWWWWKKKKK..",
		"..KWWWWWWWWWWKg.",
		"..KWWWWWWWWWWKg.",
		"KKKKKKKKWWWWWKg.",
		"KWWWWWWKWWWWWKg.",
		"KWWBBBBKWWWWWKg.",
		"KWWWWBBKWWWWWKg.",
		"KWWWBWBKWWWWWKg.",
		"KWWBWWBKwwwwwKg.",
		"KWBWWWWKKKKKKKg.",
		"KKKKKKKKggggggg.",
	},
	// directory
	{
		"................",
		"................",
		"..KKKKKK........",
		".KyyyyyyK.......",
		".KyYYYYYyKKKKKK.",
		".KYYYYYYYYYYYYKg",
		".KYYYYYYYYYYYYKg",
		".KKKKKKKKKKKKKKg",
		".KyyyyyyyyyyyyKg",
		".KYYYYYYYYYYYYKg",
		".KYYYYYYYYYYYYKg",
		".KYYYYYYYYYYYYKg",
		".KoooooooooooOKg",
		".KKKKKKKKKKKKKKg",
		"..ggggggggggggg.",
		"................",
	},
};

// Holds every icon in both sizes, one palette index per byte, row after row without padding. The
// pixel at x, y of a small icon is byte y * 16 + x, and of a large one y * 32 + x.
struct IconTable {
	uint8 mini[kIconCount][16 * 16];
	uint8 large[kIconCount][32 * 32];

	IconTable()
	{
		uint8 indexOf[256];
		// Starts every character as transparent, so '.' needs no legend entry. A character missing
		// from kLegend also ends up transparent.
		memset(indexOf, B_TRANSPARENT_MAGIC_CMAP8, sizeof(indexOf));
		for (const LegendEntry& e : kLegend)
			indexOf[(uint8)e.symbol] = index_for_color(e.red, e.green, e.blue);
		for (int kind = 0; kind < kIconCount; kind++) {
			for (int y = 0; y < 16; y++)
				for (int x = 0; x < 16; x++)
					mini[kind][y * 16 + x] = indexOf[(uint8)kArt[kind][y][x]];
			// Scaling works on palette indices and only ever copies one of them, so no new colours
			// arise and transparent pixels stay exact.
			Scale2x(mini[kind], large[kind]);
		}
	}

	// Each pixel becomes four; a corner takes a neighbour's colour where
	// two neighbours agree, which keeps diagonals smooth.
	static void Scale2x(const uint8* in, uint8* out)
	{
		// Clamps coordinates so that a pixel on the border has itself as its outer neighbour:
		// at(-1, 5) reads column 0 of row 5, byte 80.
		auto at = [in](int x, int y) {
			x = x < 0 ? 0 : x > 15 ? 15 : x;
			y = y < 0 ? 0 : y > 15 ? 15 : y;
			return in[y * 16 + x];
		};
		for (int y = 0; y < 16; y++) {
			for (int x = 0; x < 16; x++) {
				// The neighbours are a above, b to the right, c to the left and d below; e0 to e3
				// are the new top left, top right, bottom left and bottom right.
				uint8 p = at(x, y), a = at(x, y - 1), b = at(x + 1, y), c = at(x - 1, y), d = at(x, y + 1);
				uint8 e0 = p, e1 = p, e2 = p, e3 = p;
				// A corner changes only if its two adjacent neighbours agree and each differs from
				// the one opposite it. With K above and to the left and W to the right and below,
				// e0 becomes K, e3 becomes W, and e1 and e2 keep p. In a flat area or along a
				// straight line all four stay p.
				if (c == a && c != d && a != b)
					e0 = a;
				if (a == b && a != c && b != d)
					e1 = b;
				if (d == c && d != b && c != a)
					e2 = c;
				if (b == d && b != a && d != c)
					e3 = d;
				// The pixel at x 3, y 2 fills bytes 134 and 135 of the output and, one row down,
				// 166 and 167.
				out[(2 * y) * 32 + 2 * x] = e0;
				out[(2 * y) * 32 + 2 * x + 1] = e1;
				out[(2 * y + 1) * 32 + 2 * x] = e2;
				out[(2 * y + 1) * 32 + 2 * x + 1] = e3;
			}
		}
	}
};

const IconTable& table()
{
	// The first caller builds the table while others arriving at the same time wait for it. It is
	// never deleted, so pointers from tracker_icon stay valid as long as the process runs.
	static std::once_flag once;
	static IconTable* instance;
	std::call_once(once, [] { instance = new IconTable; });
	return *instance;
}

}  // namespace

// Returns a pointer into the shared table, 256 bytes for size 16 or 1024 for size 32, which the
// caller must not free. Any other size or an unknown kind gives null, which copy_icon answers with
// B_BAD_VALUE, so the two calls can be chained without a check between them.
const uint8* tracker_icon(IconKind kind, int size)
{
	if (kind < 0 || kind >= kIconCount)
		return nullptr;
	if (size == 16)
		return table().mini[kind];
	if (size == 32)
		return table().large[kind];
	return nullptr;
}

status_t copy_icon(const uint8* pixels, int size, BBitmap* icon)
{
	if (pixels == nullptr || icon == nullptr || icon->InitCheck() != B_OK)
		return B_BAD_VALUE;
	BRect bounds = icon->Bounds();
	// A BRect's width is the distance between its first and last pixel, so a bitmap 16 pixels wide
	// reports 15. Nothing is scaled: the bitmap must match the size exactly.
	if (bounds.Width() != size - 1 || bounds.Height() != size - 1)
		return B_BAD_VALUE;
	color_space space = icon->ColorSpace();
	if (space == B_CMAP8) {
		uint8* bits = (uint8*)icon->Bits();
		// Copied row by row because a bitmap row may be padded. With 20 bytes per row and size 16,
		// row 3 is read at byte 48 and written at byte 60.
		for (int y = 0; y < size; y++)
			memcpy(bits + y * icon->BytesPerRow(), pixels + y * size, size);
		return B_OK;
	}
	if (space == B_RGB32 || space == B_RGBA32) {
		// The source is declared as B_CMAP8, which leaves the conversion to 32 bits to SetBits.
		icon->SetBits(pixels, size * size, 0, B_CMAP8);
		return B_OK;
	}
	return B_BAD_VALUE;
}

}  // namespace kit_private
