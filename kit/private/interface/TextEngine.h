// Kit-internal: resolved font faces and laid-out text lines. Faces are
// interned for the life of the process; lines are cached per thread (pango
// objects are not shared between threads), so measuring and drawing the
// same text again costs a hash lookup.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <mutex>
#include <string>

#include "Font.h"

namespace kit_private {

struct FontFace {
	std::string family;
	std::string style;
	float size;
	uint16 face;
	PangoFontDescription* description;   // immutable once made
	std::once_flag metricsOnce;
	font_height height;
};

const FontFace* ResolveFace(const std::string& family, uint16 face, float size);

struct TextLine {
	PangoLayout* layout;
	float width;      // advance of the whole line
	float baseline;   // from the layout's top to the baseline
};

// The line for text (length bytes, or up to the terminator when < 0), laid
// out in face; valid until the calling thread lays out many other lines.
const TextLine* LayOut(const FontFace* face, const char* text, int32 length);

// The text with every byte that is not part of valid UTF-8 replaced by
// U+FFFD; NUL bytes inside length end it.
std::string ValidUTF8(const char* text, int32 length);

void DrawLine(cairo_t* cr, const TextLine* line, double x, double baselineY);

bool FamilyExists(const char* family);

} // namespace kit_private
