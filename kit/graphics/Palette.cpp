// The kit's 256-colour palette:
//   0..31    32 greys, black to white
//   32..247  a 6x6x6 colour cube (levels 0, 51, 102, 153, 204, 255),
//            index 32 + 36 r + 6 g + b
//   248..254 seven colours for icons the cube lacks (warm yellows, blues, red)
//   255      transparent (B_TRANSPARENT_MAGIC_CMAP8)
// index_for_color looks colours up in a table of 32768 entries (5 bits per
// channel) built once; colours of the palette itself map to their own index.
#include <mutex>

#include "GraphicsDefs.h"

namespace {

struct Palette {
	rgb_color colors[256];
	uint8 nearest[32768];
	// Open addressing over 24-bit colours, for exact palette colours.
	uint32 exactKey[1024];
	uint8 exactIndex[1024];
	bool exactUsed[1024];

	Palette()
	{
		for (int i = 0; i < 32; i++) {
			uint8 v = (uint8)((i * 255 + 15) / 31);
			colors[i] = make_color(v, v, v);
		}
		static const uint8 levels[6] = {0, 51, 102, 153, 204, 255};
		for (int r = 0; r < 6; r++)
			for (int g = 0; g < 6; g++)
				for (int b = 0; b < 6; b++)
					colors[32 + r * 36 + g * 6 + b] = make_color(levels[r], levels[g], levels[b]);
		colors[248] = make_color(255, 203, 0);     // folder yellow
		colors[249] = make_color(255, 236, 160);   // pale yellow
		colors[250] = make_color(176, 120, 40);    // dark gold
		colors[251] = make_color(96, 160, 255);    // sky blue
		colors[252] = make_color(30, 60, 160);     // deep blue
		colors[253] = make_color(232, 240, 255);   // paper
		colors[254] = make_color(210, 40, 40);     // red
		colors[255] = B_TRANSPARENT_COLOR;

		for (int i = 0; i < 1024; i++)
			exactUsed[i] = false;
		for (int i = 0; i < 255; i++) {
			uint32 key = Key(colors[i]);
			uint32 slot = Hash(key);
			while (exactUsed[slot] && exactKey[slot] != key)
				slot = (slot + 1) & 1023;
			if (!exactUsed[slot]) {
				exactUsed[slot] = true;
				exactKey[slot] = key;
				exactIndex[slot] = (uint8)i;
			}
		}

		for (int r = 0; r < 32; r++) {
			for (int g = 0; g < 32; g++) {
				for (int b = 0; b < 32; b++) {
					int rr = r << 3 | r >> 2, gg = g << 3 | g >> 2, bb = b << 3 | b >> 2;
					int best = 0;
					long bestDistance = -1;
					for (int i = 0; i < 255; i++) {
						long dr = rr - colors[i].red, dg = gg - colors[i].green, db = bb - colors[i].blue;
						// Eyes are most sensitive to green, least to blue.
						long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
						if (bestDistance < 0 || d < bestDistance) {
							bestDistance = d;
							best = i;
						}
					}
					nearest[r << 10 | g << 5 | b] = (uint8)best;
				}
			}
		}
	}

	static uint32 Key(rgb_color c) { return (uint32)c.red << 16 | (uint32)c.green << 8 | c.blue; }
	static uint32 Hash(uint32 key) { return (key * 2654435761u) >> 22; }

	uint8 Index(rgb_color c) const
	{
		uint32 key = Key(c);
		for (uint32 slot = Hash(key); exactUsed[slot]; slot = (slot + 1) & 1023) {
			if (exactKey[slot] == key)
				return exactIndex[slot];
		}
		return nearest[(c.red >> 3) << 10 | (c.green >> 3) << 5 | (c.blue >> 3)];
	}
};

const Palette& palette()
{
	static std::once_flag once;
	static Palette* instance;
	std::call_once(once, [] { instance = new Palette; });
	return *instance;
}

}  // namespace

const rgb_color* system_colors()
{
	return palette().colors;
}

uint8 index_for_color(rgb_color color)
{
	if (color.red == B_TRANSPARENT_COLOR.red && color.green == B_TRANSPARENT_COLOR.green
		&& color.blue == B_TRANSPARENT_COLOR.blue)
		return B_TRANSPARENT_MAGIC_CMAP8;
	return palette().Index(color);
}
