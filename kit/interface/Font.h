// A font: family, style, size (in pixels, the coordinate unit) and face.
// Text is laid out by pango over fontconfig; a glyph missing from the face
// comes from fontconfig's fallback, so a file name in any script shows.
// Text that is not valid UTF-8 is measured and drawn with U+FFFD for each
// bad byte. BFont is a value type; measuring is safe from any thread.
//
// The three system fonts, all 12 pixels:
//   be_plain_font  Liberation Sans Narrow, style "Regular"
//   be_bold_font   DejaVu Sans, style "Bold"
//   be_fixed_font  DejaVu Sans Mono, style "Book"
#pragma once

#include <atomic>
#include <string>

#include "SupportDefs.h"

const int32 B_FONT_FAMILY_LENGTH = 63;
const int32 B_FONT_STYLE_LENGTH = 63;
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// Which attributes SetFont() takes from the font passed.
enum : uint32 {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_SHEAR = 0x00000004,
	B_FONT_ROTATION = 0x00000008,
	B_FONT_SPACING = 0x00000010,
	B_FONT_ENCODING = 0x00000020,
	B_FONT_FACE = 0x00000040,
	B_FONT_FLAGS = 0x00000080,
	B_FONT_ALL = 0x000000ff,
};

// Face flags.
enum : uint16 {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040,
};

enum {
	B_CHAR_SPACING = 0,
	B_STRING_SPACING = 1,
	B_BITMAP_SPACING = 2,
	B_FIXED_SPACING = 3,
};

// TruncateString() modes.
enum : uint32 {
	B_TRUNCATE_END = 0,
	B_TRUNCATE_BEGINNING = 1,
	B_TRUNCATE_MIDDLE = 2,
	B_TRUNCATE_SMART = 3,
};

struct font_height {
	float ascent;    // baseline to the top of the tallest glyphs
	float descent;   // baseline to the bottom of the lowest glyphs
	float leading;   // extra space between lines
};

namespace kit_private { struct FontFace; }

class BFont {
public:
	BFont();                          // a copy of be_plain_font
	BFont(const BFont& font);
	BFont(const BFont* font);         // nullptr: as BFont()
	// Kit-internal: no check that the family exists.
	BFont(const char* family, const char* style, uint16 face, float size);
	BFont& operator=(const BFont& font);
	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const { return !(*this == font); }

	// The family must be installed (fontconfig knows it); an unknown family
	// returns B_NAME_NOT_FOUND and leaves the font unchanged. A nullptr style
	// keeps the face flags; "Bold", "Italic", "Oblique", "Bold Oblique"
	// set them; any other style is regular.
	status_t SetFamilyAndStyle(const char* family, const char* style);
	status_t SetFamilyAndFace(const char* family, uint16 face);
	void GetFamilyAndStyle(font_family* family, font_style* style) const;

	// Sizes are clamped to 0.5 ... 1000 pixels.
	void SetSize(float size);
	float Size() const;
	void SetFace(uint16 face);        // B_BOLD_FACE, B_ITALIC_FACE, B_REGULAR_FACE
	uint16 Face() const;
	void SetShear(float shear);       // kept, not drawn
	float Shear() const;
	void SetRotation(float rotation); // kept, not drawn
	float Rotation() const;
	void SetSpacing(uint8 spacing);   // kept, not used
	uint8 Spacing() const;
	void SetFlags(uint32 flags);
	uint32 Flags() const;

	float StringWidth(const char* string) const;               // nullptr: 0
	float StringWidth(const char* string, int32 length) const;  // first length bytes
	void GetStringWidths(const char* const stringArray[], const int32 lengthArray[],
		int32 numStrings, float widthArray[]) const;
	void GetHeight(font_height* height) const;

	// The longest prefix/suffix/middle cut of string, with "…" in place of
	// what is cut, that fits in width. The string itself when it fits.
	std::string TruncateString(const char* string, uint32 mode, float width) const;
	void TruncateString(std::string* inOut, uint32 mode, float width) const;

	void PrintToStream() const;

	// Kit-internal: the resolved face (pango description, metrics).
	const kit_private::FontFace* _Face() const;

private:
	friend class BView;
	void _Changed() { fResolved.store(nullptr, std::memory_order_relaxed); }

	std::string fFamily;
	std::string fStyle;
	float fSize;
	uint16 fFace;
	float fShear;
	float fRotation;
	uint8 fSpacing;
	uint32 fFlags;
	mutable std::atomic<const kit_private::FontFace*> fResolved;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

int32 count_font_families();
status_t get_font_family(int32 index, font_family* name, uint32* flags = nullptr);
