/*
 * Draws lines, shapes, text, bitmaps and copied areas for a view through cairo. ApplyClip must run
 * on the target first: it installs the clip, fills in the effective region that several methods
 * test against, and clears the current path. Each primitive then moves its view coordinates by the
 * target's origin, builds a path on whole pixels or pixel edges, and lets SetPatternSource choose
 * operator and source from the drawing state before filling or stroking. The cairo context is
 * shared between calls, so operator, source and line width stay as the last call left them, and
 * each method sets what it depends on.
 */
#include "ViewPainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Bitmap.h"
#include "TextEngine.h"
#include "ViewPrivate.h"

namespace {

using kit_private::PixelOf;
using kit_private::ViewState;

// Patterns are compared by their bits, so a caller's own copy of a solid pattern takes the plain
// colour path as well.
bool SamePattern(const pattern& a, const pattern& b)
{
	return memcmp(a.data, b.data, sizeof(a.data)) == 0;
}

void SetRGB(cairo_t* cr, rgb_color c, double alpha)
{
	cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, alpha);
}

// Operator and colour for drawing a colour in a mode. The low colour is
// needed for B_OP_ERASE.
void SetColorSource(cairo_t* cr, rgb_color color, const ViewState& state)
{
	cairo_operator_t op = CAIRO_OPERATOR_OVER;
	double alpha = 1.0;
	// Modes without a case paint the opaque colour over what is there. The colour's own alpha
	// counts under B_OP_ALPHA alone.
	switch (state.mode) {
		case B_OP_BLEND: alpha = 0.5; break;
		case B_OP_ALPHA: alpha = color.alpha / 255.0; break;
		case B_OP_ERASE: color = state.low; break;
		case B_OP_INVERT:
			// The difference from white is the inverse: a channel of 200 becomes 255 - 200 = 55.
			op = CAIRO_OPERATOR_DIFFERENCE;
			color = make_color(255, 255, 255);
			break;
		case B_OP_ADD: op = CAIRO_OPERATOR_ADD; break;
		case B_OP_SUBTRACT: op = CAIRO_OPERATOR_DIFFERENCE; break;
		case B_OP_MIN: op = CAIRO_OPERATOR_DARKEN; break;
		case B_OP_MAX: op = CAIRO_OPERATOR_LIGHTEN; break;
		default: break;
	}
	cairo_set_operator(cr, op);
	SetRGB(cr, color, alpha);
}

// Sets the source for a pattern; false when nothing would be drawn (the
// low colour is transparent under B_OP_OVER).
bool SetPatternSource(cairo_t* cr, const pattern& p, const ViewState& state)
{
	if (SamePattern(p, B_SOLID_HIGH)) {
		SetColorSource(cr, state.high, state);
		return true;
	}
	if (SamePattern(p, B_SOLID_LOW)) {
		if (state.mode == B_OP_OVER)
			return false;
		SetColorSource(cr, state.low, state);
		return true;
	}
	// Any other pattern becomes an 8 by 8 tile, one pixel for each bit.
	cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
	uint32* data = (uint32*)cairo_image_surface_get_data(tile);
	// Cairo gives the stride in bytes, while the loop below indexes 32-bit words.
	int32 stride = cairo_image_surface_get_stride(tile) / 4;
	double alpha = state.mode == B_OP_BLEND ? 0.5 : 1.0;
	// ARGB32 wants colours multiplied by their alpha. Under B_OP_BLEND alpha is 0.5, so the alpha
	// byte is 128 and a red of 200 is stored as 100.
	auto word = [alpha](rgb_color c) {
		uint32 a = (uint32)(alpha * 255 + 0.5);
		return (a << 24) | ((uint32)(c.red * alpha + 0.5) << 16) | ((uint32)(c.green * alpha + 0.5) << 8)
			| (uint32)(c.blue * alpha + 0.5);
	};
	uint32 high = word(state.high);
	uint32 low = state.mode == B_OP_OVER ? 0 : word(state.low);
	// The top bit of a row is its leftmost pixel. Set bits take the high colour, clear bits the
	// low one, which is fully transparent under B_OP_OVER.
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++)
			data[y * stride + x] = (p.data[y] & (0x80 >> x)) ? high : low;
	}
	// Cairo has to be told that the pixels were written behind its back before it reads them.
	cairo_surface_mark_dirty(tile);
	cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
	// The tile repeats from the origin of the context's coordinates, not from the corner of the
	// shape, so patterned areas drawn next to each other join without a seam.
	cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
	cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
	// An earlier solid colour may have left another operator in the context.
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_set_source(cr, source);
	// The context holds the pattern and the pattern holds the tile, so both references can be
	// dropped here and the tile lives until the source is replaced.
	cairo_pattern_destroy(source);
	cairo_surface_destroy(tile);
	return true;
}

// Edges are inclusive: a rectangle ending at column 5 and one starting at column 5 share that
// column and are not disjoint.
bool Disjoint(const clipping_rect& a, const clipping_rect& b)
{
	return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

// Pixel rectangle of a one-pixel line, or invalid when the line is not
// horizontal or vertical.
clipping_rect StraightLine(BPoint a, BPoint b)
{
	// The ends are compared as pixels, so a slightly slanted line whose ends fall in the same row
	// still counts as horizontal.
	int32 ax = PixelOf(a.x), ay = PixelOf(a.y), bx = PixelOf(b.x), by = PixelOf(b.y);
	if (ax != bx && ay != by)
		return clipping_rect{0, 0, -1, -1};
	// Sorting the ends makes the direction irrelevant. A line whose ends share a pixel gives a
	// rectangle of one pixel.
	return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// Adds the rectangle to the path without painting it, so that several can share one fill. Both
// edges are inclusive, hence the + 1: columns 2 to 5 are 4 pixels wide.
void FillPixels(cairo_t* cr, clipping_rect c)
{
	cairo_rectangle(cr, c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1);
}

// The pixel area a rectangle covers, as cairo coordinates (edges of pixels).
struct Area {
	double left, top, right, bottom;
};

// Turns inclusive pixels into outer edges: pixels 0 to 9 become the span from 0.0 to 10.0.
Area AreaOf(BRect rect, BPoint origin)
{
	clipping_rect c = BRegion::ToPixels(rect.OffsetByCopy(origin));
	return Area{(double)c.left, (double)c.top, c.right + 1.0, c.bottom + 1.0};
}

// Radii are cut to half the side they lie on, so opposite corners meet but do not overlap: in an
// area 40 wide, an x radius of 30 becomes 20.
void RoundRectPath(cairo_t* cr, Area a, double rx, double ry)
{
	double w = a.right - a.left, h = a.bottom - a.top;
	rx = std::max(0.0, std::min(rx, w / 2));
	ry = std::max(0.0, std::min(ry, h / 2));
	// Without a radius in both directions the corners are square. This also keeps a scale of zero,
	// which cairo treats as an error, away from the context.
	if (rx <= 0 || ry <= 0) {
		cairo_rectangle(cr, a.left, a.top, w, h);
		return;
	}
	// Each corner is a quarter of a unit circle stretched to the radii. The scale is undone right
	// away, so a later stroke has a pen of even width.
	auto corner = [cr, rx, ry](double cx, double cy, double from, double to) {
		cairo_save(cr);
		cairo_translate(cr, cx, cy);
		cairo_scale(cr, rx, ry);
		cairo_arc(cr, 0, 0, 1, from, to);
		cairo_restore(cr);
	};
	cairo_new_sub_path(cr);
	// The corners run clockwise from the top right; cairo_arc links each one to the end of the one
	// before with a straight side.
	corner(a.right - rx, a.top + ry, -M_PI / 2, 0);
	corner(a.right - rx, a.bottom - ry, 0, M_PI / 2);
	corner(a.left + rx, a.bottom - ry, M_PI / 2, M_PI);
	corner(a.left + rx, a.top + ry, M_PI, 3 * M_PI / 2);
	cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, Area a)
{
	double rx = (a.right - a.left) / 2, ry = (a.bottom - a.top) / 2;
	// An area with no width or height adds no path, so the caller's fill or stroke paints nothing.
	if (rx <= 0 || ry <= 0)
		return;
	cairo_save(cr);
	cairo_translate(cr, a.left + rx, a.top + ry);
	cairo_scale(cr, rx, ry);
	cairo_new_sub_path(cr);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_restore(cr);
}

// A stroke lies half on each side of its path. Moving the path in by half the pen width keeps the
// outline within the area: a pen of 4 needs an inset of 2.
Area Inset(Area a, double d)
{
	return Area{a.left + d, a.top + d, a.right - d, a.bottom - d};
}

void ArcPath(cairo_t* cr, Area a, float start, float arc, bool wedge)
{
	double rx = (a.right - a.left) / 2, ry = (a.bottom - a.top) / 2;
	if (rx <= 0 || ry <= 0)
		return;
	// Angles grow counter-clockwise on screen, where y points down.
	double from = -start * M_PI / 180, to = -(start + arc) * M_PI / 180;
	cairo_save(cr);
	cairo_translate(cr, a.left + rx, a.top + ry);
	cairo_scale(cr, rx, ry);
	// A wedge starts at the centre, so the arc call adds the first radius and closing the path
	// adds the second. An open arc starts on the curve.
	if (wedge)
		cairo_move_to(cr, 0, 0);
	else
		cairo_new_sub_path(cr);
	// The sweep has to follow the sign of arc, or cairo would draw the rest of the circle. Start 0
	// and arc 90 run from 0 to -90 degrees, from the right edge up to the top.
	if (arc >= 0)
		cairo_arc_negative(cr, 0, 0, 1, from, to);
	else
		cairo_arc(cr, 0, 0, 1, from, to);
	if (wedge)
		cairo_close_path(cr);
	cairo_restore(cr);
}

// Kept between calls so its memory is reused. The surface in DrawBitmap points into it, so that
// surface must be gone before the next conversion on the same thread.
thread_local std::vector<uint32> sBitmapScratch;

// Converts the source rectangle of a bitmap to premultiplied ARGB words;
// transparent pixels become 0 unless the mode copies everything.
bool ConvertBitmap(const BBitmap* bitmap, clipping_rect src, drawing_mode mode, std::vector<uint32>* out)
{
	// The source rectangle is inclusive and must lie within the bitmap, as rows are addressed
	// without a check. The output is packed, w words to a row, whatever the bitmap's own row
	// length.
	int32 w = src.right - src.left + 1, h = src.bottom - src.top + 1;
	out->resize((size_t)w * h);
	const uint8* bits = (const uint8*)bitmap->Bits();
	int32 bpr = bitmap->BytesPerRow();
	bool keepAll = mode == B_OP_COPY;
	switch (bitmap->ColorSpace()) {
		case B_CMAP8: {
			const rgb_color* palette = system_colors();
			uint32 words[256];
			for (int i = 0; i < 256; i++) {
				rgb_color c = palette[i];
				words[i] = 0xff000000u | ((uint32)c.red << 16) | ((uint32)c.green << 8) | c.blue;
			}
			if (!keepAll)
				words[B_TRANSPARENT_MAGIC_CMAP8] = 0;
			for (int32 y = 0; y < h; y++) {
				const uint8* row = bits + (size_t)(src.top + y) * bpr + src.left;
				uint32* dst = out->data() + (size_t)y * w;
				for (int32 x = 0; x < w; x++)
					dst[x] = words[row[x]];
			}
			return true;
		}
		case B_RGB32:
		case B_RGBA32: {
			// The alpha byte of B_RGB32 is ignored, and B_OP_COPY ignores that of B_RGBA32 too,
			// making each pixel opaque.
			bool alpha = bitmap->ColorSpace() == B_RGBA32 && !keepAll;
			for (int32 y = 0; y < h; y++) {
				const uint32* row = (const uint32*)(bits + (size_t)(src.top + y) * bpr) + src.left;
				uint32* dst = out->data() + (size_t)y * w;
				for (int32 x = 0; x < w; x++) {
					uint32 p = row[x];
					// The transparent colour is recognised by its colour bits alone, whatever the
					// alpha byte holds.
					if (!keepAll && (p & 0x00ffffff) == (B_TRANSPARENT_MAGIC_RGBA32 & 0x00ffffff)) {
						dst[x] = 0;
					} else if (alpha) {
						uint32 a = p >> 24;
						// The division rounds down, which keeps each channel at or below alpha as
						// premultiplied pixels require: 200 at alpha 128 gives 100.
						uint32 r = ((p >> 16) & 0xff) * a / 255, g = ((p >> 8) & 0xff) * a / 255,
							b = (p & 0xff) * a / 255;
						dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
					} else {
						dst[x] = 0xff000000u | (p & 0x00ffffff);
					}
				}
			}
			return true;
		}
		case B_GRAY8: {
			for (int32 y = 0; y < h; y++) {
				const uint8* row = bits + (size_t)(src.top + y) * bpr + src.left;
				uint32* dst = out->data() + (size_t)y * w;
				// The multiplication copies the grey value into all three channels: 0x7f becomes
				// 0x7f7f7f.
				for (int32 x = 0; x < w; x++)
					dst[x] = 0xff000000u | ((uint32)row[x] * 0x010101u);
			}
			return true;
		}
		// Other colour spaces are not converted, and DrawBitmap then draws nothing.
		default:
			return false;
	}
}

} // namespace

namespace kit_private {

// Returns false when nothing of the view can show, so drawing can be skipped. The clip is worked
// out once and kept: a change of origin or state clip has no effect until clipApplied is cleared.
bool ViewPainter::ApplyClip(DrawTarget* t, const ViewState& state)
{
	if (!t->clipApplied) {
		t->effective = t->base;
		if (state.hasClip) {
			// The view's clip is in its own coordinates, so a copy is moved to the target's before
			// the two are intersected.
			BRegion clip(state.clip);
			clip.OffsetBy(PixelOf(t->origin.x), PixelOf(t->origin.y));
			t->effective.IntersectWith(&clip);
		}
		// cairo_clip can only narrow the clip in force, so the old one has to go first. With an
		// empty region the path stays empty, and clipping to it hides everything.
		cairo_reset_clip(t->cr);
		for (int32 i = 0; i < t->effective.CountRects(); i++) {
			clipping_rect c = t->effective.RectAtInt(i);
			cairo_rectangle(t->cr, c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1);
		}
		cairo_clip(t->cr);
		t->clipApplied = true;
	}
	if (t->effective.IsEmpty())
		return false;
	cairo_new_path(t->cr);
	return true;
}

// Lifts cairo's clip only. clipApplied keeps its value and must be cleared before ApplyClip will
// install a clip again.
void ViewPainter::ResetClip(DrawTarget* target)
{
	cairo_reset_clip(target->cr);
}

void ViewPainter::Text(const TextLine* line, BPoint location)
{
	DrawTarget* t = fTarget;
	int32 x = PixelOf(location.x + t->origin.x), y = PixelOf(location.y + t->origin.y);
	font_height height;
	fState.font.GetHeight(&height);
	// The box leaves two pixels around the measured text for ink that reaches past it. It only
	// decides whether to draw at all; the clip does the exact cutting.
	clipping_rect box = {x - 2, (int32)floorf(y - height.ascent) - 2, x + (int32)ceilf(line->width) + 2,
		(int32)ceilf(y + height.descent) + 2};
	if (!Disjoint(box, t->effective.FrameInt())) {
		SetColorSource(t->cr, fState.high, fState);
		// The baseline runs through the middle of pixel row y, so letters
		// stand on that row: their lowest ink is in row y.
		DrawLine(t->cr, line, x, y + 1);
	}
}

void ViewPainter::StrokeLine(BPoint start, BPoint end, const pattern& p)
{
	DrawTarget* t = fTarget;
	cairo_t* cr = t->cr;
	BPoint a = start + t->origin, b = end + t->origin;
	float size = fState.penSize;
	clipping_rect straight = StraightLine(a, b);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	if (size <= 1.5f && straight.IsValid()) {
		// Horizontal and vertical lines are exact pixel runs.
		FillPixels(cr, straight);
		if (SetPatternSource(cr, p, fState))
			cairo_fill(cr);
	} else {
		// Offsets of 0.5 aim at pixel centres, and the square caps add half the pen at each end.
		// With a pen of 1, columns 2 to 5 run from 2.5 to 5.5 and cover 2 to 6, which is four
		// pixels.
		cairo_move_to(cr, PixelOf(a.x) + 0.5, PixelOf(a.y) + 0.5);
		cairo_line_to(cr, PixelOf(b.x) + 0.5, PixelOf(b.y) + 0.5);
		cairo_set_line_width(cr, std::max(1.0f, size));
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
		if (SetPatternSource(cr, p, fState))
			cairo_stroke(cr);
	}
	// When SetPatternSource refuses, the path has not been used up and would otherwise join the
	// next shape.
	cairo_new_path(cr);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void ViewPainter::StrokeRect(BRect rect, const pattern& p)
{
	DrawTarget* t = fTarget;
	cairo_t* cr = t->cr;
	clipping_rect c = BRegion::ToPixels(rect.OffsetByCopy(t->origin));
	float size = fState.penSize;
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	if (size <= 1.5f) {
		// Top and bottom runs own the corners, and the sides fill the rows between. A 4 by 4
		// rectangle gives 4 + 4 + 2 + 2 = 12 pixels; one or two rows need no sides.
		FillPixels(cr, {c.left, c.top, c.right, c.top});
		if (c.bottom > c.top)
			FillPixels(cr, {c.left, c.bottom, c.right, c.bottom});
		if (c.bottom - c.top > 1) {
			FillPixels(cr, {c.left, c.top + 1, c.left, c.bottom - 1});
			if (c.right > c.left)
				FillPixels(cr, {c.right, c.top + 1, c.right, c.bottom - 1});
		}
		if (SetPatternSource(cr, p, fState))
			cairo_fill(cr);
	} else {
		// A thick pen is centred on the edge pixels and so reaches outside the rectangle: a pen of
		// 3 covers one more pixel on each side.
		cairo_rectangle(cr, c.left + 0.5, c.top + 0.5, c.right - c.left, c.bottom - c.top);
		cairo_set_line_width(cr, size);
		cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
		if (SetPatternSource(cr, p, fState))
			cairo_stroke(cr);
	}
	cairo_new_path(cr);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void ViewPainter::FillRect(BRect rect, const pattern& p)
{
	DrawTarget* t = fTarget;
	clipping_rect c = BRegion::ToPixels(rect.OffsetByCopy(t->origin));
	// The source is set last, only for a visible rectangle, and the path is built after that, so a
	// refusal leaves nothing to clear.
	if (c.IsValid() && !Disjoint(c, t->effective.FrameInt()) && SetPatternSource(t->cr, p, fState)) {
		FillPixels(t->cr, c);
		cairo_fill(t->cr);
	}
}

void ViewPainter::FillRegion(const BRegion& region, const pattern& p)
{
	DrawTarget* t = fTarget;
	int32 ox = PixelOf(t->origin.x), oy = PixelOf(t->origin.y);
	// All rectangles go into one path and are painted by a single fill.
	for (int32 i = 0; i < region.CountRects(); i++) {
		clipping_rect c = region.RectAtInt(i);
		FillPixels(t->cr, {c.left + ox, c.top + oy, c.right + ox, c.bottom + oy});
	}
	if (SetPatternSource(t->cr, p, fState))
		cairo_fill(t->cr);
	cairo_new_path(t->cr);
}

void ViewPainter::InvertRect(BRect rect)
{
	DrawTarget* t = fTarget;
	FillPixels(t->cr, BRegion::ToPixels(rect.OffsetByCopy(t->origin)));
	// White under the difference operator inverts what is there, so a second call on the same
	// rectangle restores it. The drawing state's mode and colours play no part.
	cairo_set_operator(t->cr, CAIRO_OPERATOR_DIFFERENCE);
	cairo_set_source_rgb(t->cr, 1, 1, 1);
	cairo_fill(t->cr);
}

void ViewPainter::RoundRect(BRect rect, float xRadius, float yRadius, const pattern& p, bool fill)
{
	DrawTarget* t = fTarget;
	if (fill) {
		RoundRectPath(t->cr, AreaOf(rect, t->origin), xRadius, yRadius);
		if (SetPatternSource(t->cr, p, fState))
			cairo_fill(t->cr);
		cairo_new_path(t->cr);
		return;
	}
	double size = std::max(1.0f, fState.penSize);
	// The radii apply to the middle of the pen, after the inset.
	RoundRectPath(t->cr, Inset(AreaOf(rect, t->origin), size / 2), xRadius, yRadius);
	cairo_set_line_width(t->cr, size);
	if (SetPatternSource(t->cr, p, fState))
		cairo_stroke(t->cr);
	cairo_new_path(t->cr);
}

void ViewPainter::Ellipse(BRect rect, const pattern& p, bool fill)
{
	DrawTarget* t = fTarget;
	if (fill) {
		EllipsePath(t->cr, AreaOf(rect, t->origin));
		if (SetPatternSource(t->cr, p, fState))
			cairo_fill(t->cr);
		cairo_new_path(t->cr);
		return;
	}
	double size = std::max(1.0f, fState.penSize);
	EllipsePath(t->cr, Inset(AreaOf(rect, t->origin), size / 2));
	cairo_set_line_width(t->cr, size);
	if (SetPatternSource(t->cr, p, fState))
		cairo_stroke(t->cr);
	cairo_new_path(t->cr);
}

void ViewPainter::Arc(BRect rect, float startAngle, float arcAngle, const pattern& p, bool fill)
{
	DrawTarget* t = fTarget;
	if (fill) {
		// A filled arc is a wedge closed through the centre, while the stroked one below is the
		// bare curve.
		ArcPath(t->cr, AreaOf(rect, t->origin), startAngle, arcAngle, true);
		if (SetPatternSource(t->cr, p, fState))
			cairo_fill(t->cr);
		cairo_new_path(t->cr);
		return;
	}
	double size = std::max(1.0f, fState.penSize);
	ArcPath(t->cr, Inset(AreaOf(rect, t->origin), size / 2), startAngle, arcAngle, false);
	cairo_set_line_width(t->cr, size);
	if (SetPatternSource(t->cr, p, fState))
		cairo_stroke(t->cr);
	cairo_new_path(t->cr);
}

void ViewPainter::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p)
{
	DrawTarget* t = fTarget;
	cairo_t* cr = t->cr;
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	for (int32 i = 0; i < count; i++) {
		BPoint q = points[i] + t->origin;
		if (i == 0)
			cairo_move_to(cr, PixelOf(q.x) + 0.5, PixelOf(q.y) + 0.5);
		else
			cairo_line_to(cr, PixelOf(q.x) + 0.5, PixelOf(q.y) + 0.5);
	}
	if (closed)
		cairo_close_path(cr);
	cairo_set_line_width(cr, std::max(1.0f, fState.penSize));
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
	if (SetPatternSource(cr, p, fState))
		cairo_stroke(cr);
	cairo_new_path(cr);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void ViewPainter::FillPolygon(const BPoint* points, int32 count, const pattern& p)
{
	DrawTarget* t = fTarget;
	cairo_t* cr = t->cr;
	// Filled with its outline, as the platform fills: the edge pixels belong
	// to the polygon.
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	for (int32 i = 0; i < count; i++) {
		BPoint q = points[i] + t->origin;
		if (i == 0)
			cairo_move_to(cr, PixelOf(q.x) + 0.5, PixelOf(q.y) + 0.5);
		else
			cairo_line_to(cr, PixelOf(q.x) + 0.5, PixelOf(q.y) + 0.5);
	}
	cairo_close_path(cr);
	// The outline is one pixel wide whatever the pen size, since it only adds the edge pixels.
	cairo_set_line_width(cr, 1.0);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
	if (SetPatternSource(cr, p, fState)) {
		// The fill has to keep the path, as the stroke after it uses the same one.
		cairo_fill_preserve(cr);
		cairo_stroke(cr);
	}
	cairo_new_path(cr);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

// src is the requested part of the bitmap and may reach past its edges; inside is the portion of
// it that exists. The scale comes from src, so cutting does not change the size of the pixels
// drawn.
void ViewPainter::DrawBitmap(const BBitmap* bitmap, clipping_rect src, clipping_rect inside,
	BRect dstRect)
{
	DrawTarget* t = fTarget;
	clipping_rect dst = BRegion::ToPixels(dstRect.OffsetByCopy(t->origin));
	if (!dst.IsValid() || Disjoint(dst, t->effective.FrameInt()))
		return;
	std::vector<uint32>& pixels = sBitmapScratch;
	if (!ConvertBitmap(bitmap, inside, fState.mode, &pixels))
		return;
	int32 sw = inside.right - inside.left + 1, sh = inside.bottom - inside.top + 1;
	// The surface uses the scratch pixels in place, without a copy.
	cairo_surface_t* image = cairo_image_surface_create_for_data((unsigned char*)pixels.data(),
		CAIRO_FORMAT_ARGB32, sw, sh, sw * 4);
	cairo_t* cr = t->cr;
	double scaleX = (dst.right - dst.left + 1) / (double)(src.right - src.left + 1);
	double scaleY = (dst.bottom - dst.top + 1) / (double)(src.bottom - src.top + 1);
	cairo_save(cr);
	cairo_rectangle(cr, dst.left, dst.top, dst.right - dst.left + 1, dst.bottom - dst.top + 1);
	cairo_clip(cr);
	// From here on, units are source pixels. If src starts at -2 and inside at 0, the image begins
	// 2 source pixels in, which at a scale of 2 leaves 4 target pixels untouched.
	cairo_translate(cr, dst.left, dst.top);
	cairo_scale(cr, scaleX, scaleY);
	// The part of the source cut off at the bitmap's edges stays empty.
	cairo_set_source_surface(cr, image, inside.left - src.left, inside.top - src.top);
	cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	// Apart from the halving for B_OP_BLEND, the mode has its effect in ConvertBitmap.
	cairo_paint_with_alpha(cr, fState.mode == B_OP_BLEND ? 0.5 : 1.0);
	// Restoring also puts the former source back, so the context no longer refers to the image
	// when it is destroyed.
	cairo_restore(cr);
	cairo_surface_destroy(image);
}

void ViewPainter::CopyBits(BRect src, BRect dst)
{
	DrawTarget* t = fTarget;
	clipping_rect s = BRegion::ToPixels(src.OffsetByCopy(t->origin));
	clipping_rect d = BRegion::ToPixels(dst.OffsetByCopy(t->origin));
	// Unequal rectangles are not scaled; the smaller width and height are copied.
	int32 w = std::min(s.right - s.left, d.right - d.left) + 1;
	int32 h = std::min(s.bottom - s.top, d.bottom - d.top) + 1;
	cairo_surface_t* target = cairo_get_target(t->cr);
	// The pixels pass through a separate surface because source and destination lie on the same
	// target and may overlap.
	cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
	cairo_t* cc = cairo_create(copy);
	// The negative offset brings the corner of the source area to 0, 0 of the copy.
	cairo_set_source_surface(cc, target, -s.left, -s.top);
	cairo_set_operator(cc, CAIRO_OPERATOR_SOURCE);
	cairo_paint(cc);
	cairo_destroy(cc);
	cairo_set_operator(t->cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface(t->cr, copy, d.left, d.top);
	cairo_rectangle(t->cr, d.left, d.top, w, h);
	cairo_fill(t->cr);
	cairo_surface_destroy(copy);
}

} // namespace kit_private
