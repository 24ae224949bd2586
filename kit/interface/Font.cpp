/*
 * Turns a font's family, face and size into a shared FontFace and lays text out in it with pango.
 * BFont looks its face up on first use through ResolveFace, which keeps one per combination for
 * the whole process; measuring then goes through LayOut, which caches finished lines per thread.
 * Faces are not freed, so fonts and cache keys may hold plain pointers to them. A TextLine belongs
 * to the cache of the thread that asked for it and lasts only until later LayOut calls push it
 * out.
 */
#include "Font.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "TextEngine.h"
#include "UTF8.h"

namespace {

const char* kSans = "DejaVu Sans";
const char* kMono = "DejaVu Sans Mono";
// A narrow face for the plain font, so that a whole date ("Wed May 11
// 00:00:00 2026", about 115 pixels) fits the 130-pixel Date column; DejaVu
// Sans needs 169 at this size and still 132 at 10 pixels.
const char* kNarrow = "Liberation Sans Narrow";
const float kDefaultSize = 12.0f;

BFont sPlainFont(kNarrow, "Regular", B_REGULAR_FACE, kDefaultSize);
BFont sBoldFont(kSans, "Bold", B_BOLD_FACE, kDefaultSize);
BFont sFixedFont(kMono, "Book", B_REGULAR_FACE, kDefaultSize);

// Looks for the words anywhere in the name, ignoring case: "Bold Oblique" sets both bits,
// "SemiBold" sets bold, and "Book" matches nothing and becomes regular.
uint16 FaceFromStyle(const char* style)
{
	uint16 face = 0;
	if (strcasestr(style, "bold") != nullptr)
		face |= B_BOLD_FACE;
	if (strcasestr(style, "italic") != nullptr || strcasestr(style, "oblique") != nullptr)
		face |= B_ITALIC_FACE;
	return face != 0 ? face : (uint16)B_REGULAR_FACE;
}

// Not an exact inverse of FaceFromStyle: "Italic" comes back as "Oblique", and "Regular" as
// "Book".
const char* StyleFromFace(uint16 face)
{
	bool bold = face & B_BOLD_FACE, italic = face & B_ITALIC_FACE;
	if (bold && italic)
		return "Bold Oblique";
	if (bold)
		return "Bold";
	if (italic)
		return "Oblique";
	return "Book";
}

std::mutex sFamiliesLock;
std::vector<std::string>* sFamilies = nullptr;

// Asks fontconfig once and keeps the answer, so fonts installed later do not appear. The list does
// not change after that, which is why callers can read the reference without the lock. The set
// sorts the names and drops duplicates.
const std::vector<std::string>& Families()
{
	std::lock_guard<std::mutex> guard(sFamiliesLock);
	if (sFamilies == nullptr) {
		std::set<std::string> names;
		FcPattern* pattern = FcPatternCreate();
		FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, (char*)nullptr);
		FcFontSet* set = FcFontList(nullptr, pattern, objects);
		if (set != nullptr) {
			for (int i = 0; i < set->nfont; i++) {
				FcChar8* family = nullptr;
				// One font can carry several family names, so each index is read until there is no
				// match.
				for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; n++)
					names.insert((const char*)family);
			}
			FcFontSetDestroy(set);
		}
		FcObjectSetDestroy(objects);
		FcPatternDestroy(pattern);
		sFamilies = new std::vector<std::string>(names.begin(), names.end());
	}
	return *sFamilies;
}

} // namespace

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

namespace kit_private {

// The kit's own three families pass without a scan, installed or not. Other names are compared
// ignoring case.
bool FamilyExists(const char* family)
{
	if (strcmp(family, kSans) == 0 || strcmp(family, kMono) == 0 || strcmp(family, kNarrow) == 0)
		return true;
	const std::vector<std::string>& families = Families();
	for (const std::string& name : families) {
		if (strcasecmp(name.c_str(), family) == 0)
			return true;
	}
	return false;
}

namespace {

std::mutex sFacesLock;
std::map<std::tuple<std::string, uint16, int32>, FontFace*>* sFaces = nullptr;

} // namespace

// Returns the same pointer for equal requests. Search and insertion happen under one lock, so two
// threads cannot make two faces for one key; LineKey depends on that, as it compares faces by
// address.
const FontFace* ResolveFace(const std::string& family, uint16 face, float size)
{
	// Other bits do not affect the look here: B_REGULAR_FACE and 0 share one entry.
	face &= B_BOLD_FACE | B_ITALIC_FACE;
	// Sizes are keyed in 64ths, so nearly equal floats share a face: 12.0 gives 768, while 12.01
	// gives 769 and is drawn at 12.015625.
	int32 size64 = (int32)lroundf(size * 64);
	std::lock_guard<std::mutex> guard(sFacesLock);
	if (sFaces == nullptr)
		sFaces = new std::map<std::tuple<std::string, uint16, int32>, FontFace*>();
	auto key = std::make_tuple(family, face, size64);
	auto it = sFaces->find(key);
	if (it != sFaces->end())
		return it->second;
	FontFace* resolved = new FontFace();
	resolved->family = family;
	resolved->style = StyleFromFace(face);
	resolved->size = size64 / 64.0f;
	resolved->face = face;
	PangoFontDescription* description = pango_font_description_new();
	pango_font_description_set_family(description, family.c_str());
	pango_font_description_set_weight(description,
		(face & B_BOLD_FACE) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
	pango_font_description_set_style(description,
		(face & B_ITALIC_FACE) ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
	// An absolute size is in device units, not points: 768 / 64 * 1024 = 12288 pango units for 12
	// pixels.
	pango_font_description_set_absolute_size(description, size64 / 64.0 * PANGO_SCALE);
	resolved->description = description;
	// Placeholder until the first GetHeight on this face runs ComputeMetrics.
	resolved->height = font_height{0, 0, 0};
	(*sFaces)[key] = resolved;
	return resolved;
}

// Copies the valid runs and puts one replacement character in place of each byte that cannot be
// decoded. A negative length means up to the NUL; a given length is a limit in bytes, and a NUL
// still ends the text. Null gives an empty string. The result can be longer than the input, as one
// bad byte becomes three.
std::string ValidUTF8(const char* text, int32 length)
{
	std::string out;
	if (text == nullptr)
		return out;
	size_t n = length < 0 ? strlen(text) : strnlen(text, (size_t)length);
	out.reserve(n);
	const char* p = text;
	const char* end = text + n;
	while (p < end) {
		const gchar* validEnd = nullptr;
		if (g_utf8_validate(p, end - p, &validEnd)) {
			out.append(p, end - p);
			break;
		}
		out.append(p, validEnd - p);
		out.append("\xef\xbf\xbd");
		// Skips only the one bad byte, so decoding resumes at the very next one and the loop
		// always advances.
		p = validEnd + 1;
	}
	return out;
}

namespace {

// Lines of one thread. Two generations: when the newer fills up, the older
// is dropped; a line found in the older one moves to the newer.
struct LineKey {
	const FontFace* face;
	// The bytes as the caller gave them, before any repair, so a lookup needs no validation.
	std::string text;
	bool operator==(const LineKey& o) const { return face == o.face && text == o.text; }
};

struct LineKeyHash {
	size_t operator()(const LineKey& k) const
	{
		return std::hash<std::string>()(k.text) ^ (std::hash<const void*>()(k.face) * 31);
	}
};

// The line owns a reference to its layout, which has to be dropped before the line itself goes.
struct LineDeleter {
	void operator()(TextLine* line) const
	{
		g_object_unref(line->layout);
		delete line;
	}
};

// The map holds pointers, so a line keeps its address when it moves from one generation to the
// other.
typedef std::unordered_map<LineKey, std::unique_ptr<TextLine, LineDeleter>, LineKeyHash> LineMap;

// A line is a pango layout of 1 to 2 KiB, and a thread that lives as long as
// the main window keeps up to two generations of them, most for texts no
// longer shown. 1,024 still holds every text a full-screen window draws on
// a 4K screen, so a redraw lays out only what is new.
const size_t kLinesPerGeneration = 1024;

// The pango state and line cache of one thread, built on its first use of text and destroyed when
// the thread ends. Nothing in it is shared, so it needs no lock.
struct ThreadText {
	PangoFontMap* fontMap = nullptr;
	PangoContext* context = nullptr;
	LineMap current;
	LineMap older;

	ThreadText()
	{
		// The default font map is per thread, which keeps pango safe here.
		fontMap = pango_cairo_font_map_get_default();
		context = pango_font_map_create_context(fontMap);
		cairo_font_options_t* options = cairo_font_options_create();
		// Gray antialiasing avoids coloured fringes, and hinted metrics round advances to whole
		// pixels.
		cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
		cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
		cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
		pango_cairo_context_set_font_options(context, options);
		cairo_font_options_destroy(options);
		// Affects only sizes given in points; ResolveFace sets absolute ones, which stay as they
		// are.
		pango_cairo_context_set_resolution(context, 96);
	}

	~ThreadText()
	{
		// The lines go first, so their layouts let go of the context before its own reference is
		// dropped. The font map belongs to pango and is not released here.
		current.clear();
		older.clear();
		g_object_unref(context);
	}
};

ThreadText& Text()
{
	thread_local ThreadText text;
	return text;
}

// Called once per face, by GetHeight. Pango reports its own units, so each value is divided by
// PANGO_SCALE.
void ComputeMetrics(FontFace* face)
{
	ThreadText& text = Text();
	PangoFontMetrics* metrics = pango_context_get_metrics(text.context, face->description, nullptr);
	float ascent = pango_font_metrics_get_ascent(metrics) / (float)PANGO_SCALE;
	float descent = pango_font_metrics_get_descent(metrics) / (float)PANGO_SCALE;
	float lineHeight = pango_font_metrics_get_height(metrics) / (float)PANGO_SCALE;
	pango_font_metrics_unref(metrics);
	face->height.ascent = ascent;
	face->height.descent = descent;
	// What the line height adds beyond the glyphs: 16 with ascent 11 and descent 3 leaves 2. Pango
	// gives a height of 0 when the font has none, hence the floor at 0.
	face->height.leading = std::max(0.0f, lineHeight - ascent - descent);
}

} // namespace

// Looks in the newer generation, then the older, and lays the text out only if both miss. text
// must not be null; a negative length means up to the NUL. Use the result on the same thread and
// do not keep it: a later call may free it.
const TextLine* LayOut(const FontFace* face, const char* text, int32 length)
{
	ThreadText& cache = Text();
	LineKey key{face, length < 0 ? std::string(text) : std::string(text, strnlen(text, length))};
	auto it = cache.current.find(key);
	if (it != cache.current.end())
		return it->second.get();
	auto old = cache.older.find(key);
	std::unique_ptr<TextLine, LineDeleter> line;
	if (old != cache.older.end()) {
		// Moving the line on a hit is what keeps text drawn in every redraw from being dropped
		// with its generation.
		line = std::move(old->second);
		cache.older.erase(old);
	} else {
		line.reset(new TextLine());
		line->layout = pango_layout_new(cache.context);
		pango_layout_set_font_description(line->layout, face->description);
		// One line whatever the text holds: a newline in a file name shows
		// as a glyph instead of breaking the line.
		pango_layout_set_single_paragraph_mode(line->layout, TRUE);
		// Pango expects valid UTF-8, while file names can hold any bytes.
		std::string valid = ValidUTF8(key.text.data(), (int32)key.text.size());
		pango_layout_set_text(line->layout, valid.data(), (int)valid.size());
		PangoRectangle logical;
		pango_layout_get_extents(line->layout, nullptr, &logical);
		line->width = logical.width / (float)PANGO_SCALE;
		line->baseline = pango_layout_get_baseline(line->layout) / (float)PANGO_SCALE;
	}
	// With 1,024 lines in the newer map, the older one is emptied and the two trade places, so a
	// thread holds at most 2,048. The line being returned is in neither map at this point, so the
	// clear cannot free it.
	if (cache.current.size() >= kLinesPerGeneration) {
		cache.older.clear();
		cache.older.swap(cache.current);
	}
	// Taken before the move below empties the pointer.
	TextLine* result = line.get();
	cache.current.emplace(std::move(key), std::move(line));
	return result;
}

// Cairo's current point becomes the layout's top left corner, so the baseline is turned into a
// top: baselineY 20 with a baseline at 11 starts drawing at 9.
void DrawLine(cairo_t* cr, const TextLine* line, double x, double baselineY)
{
	cairo_move_to(cr, x, baselineY - line->baseline);
	pango_cairo_show_layout(cr, line->layout);
}

} // namespace kit_private

// Under the thread sanitizer: fontconfig, pango and glib (and the
// accessibility bridge's libraries) are not built with it, so it cannot see their own locks and reports races inside them (pango
// starts fontconfig on a thread of its own). Only their frames are ignored.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions()
{
	return "race:libfontconfig.so\n"
		   "race:libpango-1.0.so\n"
		   "race:libpangoft2-1.0.so\n"
		   "race:libpangocairo-1.0.so\n"
		   "race:libglib-2.0.so\n"
		   "race:libgobject-2.0.so\n"
		   "race:libharfbuzz.so\n"
		   "race:libfreetype.so\n"
		   "race:libcairo.so\n"
		   "race:libpixman-1.so\n"
		   // The accessibility bridge's: libdbus also orders its own locks by
		   // rules of its own, which the sanitizer takes for deadlocks.
		   "race:libatk-1.0.so\n"
		   "race:libatk-bridge-2.0.so\n"
		   "race:libatspi.so\n"
		   "race:libdbus-1.so\n"
		   "deadlock:libdbus-1.so\n";
}
#endif
#if defined(__SANITIZE_ADDRESS__)
// Caches these libraries keep for the life of the process.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n"
		"leak:libpango-1.0.so\n"
		"leak:libpangoft2-1.0.so\n"
		"leak:libglib-2.0.so\n"
		"leak:libgobject-2.0.so\n"
		"leak:libSDL2-2.0.so\n"
		"leak:libX11.so\n"
		"leak:libdbus-1.so\n";
}
#endif

using kit_private::FontFace;

// Uses the same values as the plain font without reading that object, so a static BFont elsewhere
// does not depend on the order of initialisation.
BFont::BFont()
	: fFamily(kNarrow), fStyle("Regular"), fSize(kDefaultSize), fFace(B_REGULAR_FACE), fShear(90),
	  fRotation(0), fSpacing(B_BITMAP_SPACING), fFlags(0), fResolved(nullptr)
{
}

// Takes the values as they are: the family is not looked up and the size not clamped, unlike in
// the setters. Neither string may be null.
BFont::BFont(const char* family, const char* style, uint16 face, float size)
	: fFamily(family), fStyle(style), fSize(size), fFace(face), fShear(90), fRotation(0),
	  fSpacing(B_BITMAP_SPACING), fFlags(0), fResolved(nullptr)
{
}

// Written out because an atomic member cannot be copied. Taking over the resolved face spares the
// copy a lookup.
BFont::BFont(const BFont& font)
	: fFamily(font.fFamily), fStyle(font.fStyle), fSize(font.fSize), fFace(font.fFace),
	  fShear(font.fShear), fRotation(font.fRotation), fSpacing(font.fSpacing), fFlags(font.fFlags),
	  fResolved(font.fResolved.load(std::memory_order_relaxed))
{
}

// A null font gives the default one.
BFont::BFont(const BFont* font) : BFont()
{
	if (font != nullptr)
		*this = *font;
}

BFont& BFont::operator=(const BFont& font)
{
	if (this == &font)
		return *this;
	fFamily = font.fFamily;
	fStyle = font.fStyle;
	fSize = font.fSize;
	fFace = font.fFace;
	fShear = font.fShear;
	fRotation = font.fRotation;
	fSpacing = font.fSpacing;
	fFlags = font.fFlags;
	fResolved.store(font.fResolved.load(std::memory_order_relaxed), std::memory_order_relaxed);
	return *this;
}

// The style name is left out: fonts called "Regular" and "Book" are equal if their face and the
// other values match.
bool BFont::operator==(const BFont& font) const
{
	return fFamily == font.fFamily && fFace == font.fFace && fSize == font.fSize
		&& fShear == font.fShear && fRotation == font.fRotation && fSpacing == font.fSpacing
		&& fFlags == font.fFlags;
}

// A null or empty family keeps the current one, and a null style keeps the current style. An
// unknown family returns before anything is changed, so the style is not applied either.
status_t BFont::SetFamilyAndStyle(const char* family, const char* style)
{
	if (family != nullptr && family[0] != '\0') {
		if (!kit_private::FamilyExists(family))
			return B_NAME_NOT_FOUND;
		fFamily = family;
	}
	if (style != nullptr) {
		fFace = FaceFromStyle(style);
		fStyle = style;
	}
	_Changed();
	return B_OK;
}

status_t BFont::SetFamilyAndFace(const char* family, uint16 face)
{
	if (family != nullptr && family[0] != '\0') {
		if (!kit_private::FamilyExists(family))
			return B_NAME_NOT_FOUND;
		fFamily = family;
	}
	// Also calls _Changed, which covers the new family.
	SetFace(face);
	return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != nullptr) {
		// strncpy writes no terminator when the name fills the limit, so the last byte is set
		// separately; longer names are cut.
		strncpy(*family, fFamily.c_str(), B_FONT_FAMILY_LENGTH);
		(*family)[B_FONT_FAMILY_LENGTH] = 0;
	}
	if (style != nullptr) {
		strncpy(*style, fStyle.c_str(), B_FONT_STYLE_LENGTH);
		(*style)[B_FONT_STYLE_LENGTH] = 0;
	}
}

void BFont::SetSize(float size)
{
	// Only NaN differs from itself; it leaves the size as it was.
	if (!(size == size))
		return;
	// Zero and negative sizes become 0.5, and 5000 becomes 1000.
	fSize = std::max(0.5f, std::min(1000.0f, size));
	_Changed();
}

float BFont::Size() const { return fSize; }

void BFont::SetFace(uint16 face)
{
	// A face with neither bold nor italic always carries the regular bit. Other bits are kept, and
	// ResolveFace ignores them.
	if ((face & (B_BOLD_FACE | B_ITALIC_FACE)) == 0)
		face = (face & ~B_REGULAR_FACE) | B_REGULAR_FACE;
	fFace = face;
	fStyle = StyleFromFace(face);
	_Changed();
}

uint16 BFont::Face() const { return fFace; }
// Shear, rotation, spacing and flags are not part of the key of a FontFace, so their setters do
// not call _Changed.
void BFont::SetShear(float shear) { fShear = shear; }
float BFont::Shear() const { return fShear; }
void BFont::SetRotation(float rotation) { fRotation = rotation; }
float BFont::Rotation() const { return fRotation; }
void BFont::SetSpacing(uint8 spacing) { fSpacing = spacing; }
uint8 BFont::Spacing() const { return fSpacing; }
void BFont::SetFlags(uint32 flags) { fFlags = flags; }
uint32 BFont::Flags() const { return fFlags; }

// Fills the cached pointer on first use, even in a const font. Two threads doing so at once need
// no lock: ResolveFace hands both the same face.
const FontFace* BFont::_Face() const
{
	const FontFace* face = fResolved.load(std::memory_order_acquire);
	if (face == nullptr) {
		face = kit_private::ResolveFace(fFamily, fFace, fSize);
		fResolved.store(face, std::memory_order_release);
	}
	return face;
}

float BFont::StringWidth(const char* string) const
{
	if (string == nullptr || string[0] == '\0')
		return 0;
	return kit_private::LayOut(_Face(), string, -1)->width;
}

// length counts bytes. Zero and negative values stop here, because LayOut would take a negative
// length as the whole string.
float BFont::StringWidth(const char* string, int32 length) const
{
	if (string == nullptr || length <= 0)
		return 0;
	return kit_private::LayOut(_Face(), string, length)->width;
}

void BFont::GetStringWidths(const char* const stringArray[], const int32 lengthArray[],
	int32 numStrings, float widthArray[]) const
{
	for (int32 i = 0; i < numStrings; i++)
		widthArray[i] = StringWidth(stringArray[i], lengthArray[i]);
}

void BFont::GetHeight(font_height* height) const
{
	if (height == nullptr)
		return;
	// The face is shared by every font with the same key. call_once lets one thread write its
	// height while others wait, so none reads a half-filled one.
	FontFace* face = const_cast<FontFace*>(_Face());
	std::call_once(face->metricsOnce, [face] { kit_private::ComputeMetrics(face); });
	*height = face->height;
}

namespace {

// Byte offsets where characters start, and the end.
std::vector<size_t> CharStarts(const std::string& s)
{
	// For a one-byte character followed by a two-byte one this gives 0, 1, 3. The last entry is
	// the end, so there is one more entry than characters.
	std::vector<size_t> starts;
	for (size_t i = 0; i < s.size(); i++) {
		if (!utf8_is_continuation(s[i]))
			starts.push_back(i);
	}
	starts.push_back(s.size());
	return starts;
}

} // namespace

// Returns the text itself if it fits, otherwise the longest shortened form that does, or an empty
// string if not even the ellipsis fits. Invalid bytes are repaired first, so cuts fall between
// whole characters.
std::string BFont::TruncateString(const char* string, uint32 mode, float width) const
{
	std::string text = kit_private::ValidUTF8(string, -1);
	if (StringWidth(text.c_str()) <= width)
		return text;
	const std::string ellipsis = "\xe2\x80\xa6";
	std::vector<size_t> starts = CharStarts(text);
	int32 chars = (int32)starts.size() - 1;
	// Keep k characters: the first k, the last k, or half of them from each end.
	auto build = [&](int32 k) {
		switch (mode) {
			case B_TRUNCATE_BEGINNING:
				return ellipsis + text.substr(starts[chars - k]);
			case B_TRUNCATE_MIDDLE:
			case B_TRUNCATE_SMART: {
				// The front gets the odd character: keeping 5 of 12 takes the first 3 and the last
				// 2, the tail starting at starts[10].
				int32 head = (k + 1) / 2, tail = k - head;
				return text.substr(0, starts[head]) + ellipsis + text.substr(starts[chars - tail]);
			}
			default:
				return text.substr(0, starts[k]) + ellipsis;
		}
	};
	// Binary search for the largest k that fits, taking the width to grow with k. It stops at
	// chars - 1 because the full text was already too wide. With 10 characters it tries 4 first,
	// and 7 next if 4 fits.
	int32 low = 0, high = chars - 1;
	std::string best;
	if (StringWidth(ellipsis.c_str()) > width)
		return best;
	best = build(0);
	while (low <= high) {
		int32 mid = (low + high) / 2;
		std::string candidate = build(mid);
		// Each try is laid out and cached like any other line; a text of 1,000 characters takes
		// about ten.
		if (StringWidth(candidate.c_str()) <= width) {
			best = candidate;
			low = mid + 1;
		} else {
			high = mid - 1;
		}
	}
	return best;
}

void BFont::TruncateString(std::string* inOut, uint32 mode, float width) const
{
	if (inOut != nullptr)
		*inOut = TruncateString(inOut->c_str(), mode, width);
}

void BFont::PrintToStream() const
{
	font_height h;
	GetHeight(&h);
	printf("BFont(family: %s, style: %s, size: %.1f, face: 0x%x; ascent %.2f, descent %.2f, "
		"leading %.2f)\n", fFamily.c_str(), fStyle.c_str(), fSize, fFace, h.ascent, h.descent,
		h.leading);
}

int32 count_font_families()
{
	return (int32)Families().size();
}

// Indexes run from 0 to count_font_families() - 1, in the sorted order of Families(). Names beyond
// the limit are cut, and flags is set to 0 if given.
status_t get_font_family(int32 index, font_family* name, uint32* flags)
{
	const std::vector<std::string>& families = Families();
	if (name == nullptr)
		return B_BAD_VALUE;
	if (index < 0 || index >= (int32)families.size())
		return B_BAD_INDEX;
	strncpy(*name, families[index].c_str(), B_FONT_FAMILY_LENGTH);
	(*name)[B_FONT_FAMILY_LENGTH] = 0;
	if (flags != nullptr)
		*flags = 0;
	return B_OK;
}
