// Colours, colour spaces and drawing modes.
#pragma once

#include "SupportDefs.h"

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	bool operator==(const rgb_color& o) const
	{
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

inline rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
	return rgb_color{r, g, b, a};
}

enum color_space {
	B_NO_COLOR_SPACE = 0,
	B_RGB32 = 0x0008,     // bytes in memory: blue, green, red, unused
	B_RGBA32 = 0x2008,    // bytes in memory: blue, green, red, alpha
	B_RGB24 = 0x0003,
	B_CMAP8 = 0x0004,     // one byte per pixel, an index into the kit's palette
	B_GRAY8 = 0x0002,
};

enum drawing_mode {
	B_OP_COPY,
	B_OP_OVER,      // skips transparent pixels
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,     // the average of the drawn colour and the colour beneath
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA,
};

struct pattern {
	uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;
extern const pattern B_MIXED_COLORS;

// The CMAP8 index that means "transparent", and the RGB32 colour that does.
const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
const rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
const uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;
#define B_TRANSPARENT_32_BIT B_TRANSPARENT_COLOR
#define B_TRANSPARENT_8_BIT B_TRANSPARENT_MAGIC_CMAP8

// The kit's 256-colour palette: index -> colour, colour -> nearest index.
const rgb_color* system_colors();
uint8 index_for_color(rgb_color color);
inline uint8 index_for_color(uint8 r, uint8 g, uint8 b) { return index_for_color(make_color(r, g, b)); }
