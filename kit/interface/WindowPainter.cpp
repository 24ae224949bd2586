// Draws a window's view tree into the window's image.
#include <algorithm>

#include "AccessibilityHooks.h"
#include "View.h"
#include "ViewPrivate.h"

namespace kit_private {

namespace {

// The surface starts out white, so pixels that no view paints show as white. The caller owns the
// returned surface.
cairo_surface_t* NewSurface(int32 width, int32 height)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
	cairo_t* cr = cairo_create(surface);
	cairo_set_source_rgb(cr, 1, 1, 1);
	cairo_paint(cr);
	cairo_destroy(cr);
	return surface;
}

// Larger images than this are refused by cairo; a window is cut to it.
const int32 kMaxExtent = 16384;

// Clamps to 1..kMaxExtent: 0 becomes 1, 20000 becomes 16384.
int32 Extent(int32 v)
{
	return std::max(1, std::min(v, kMaxExtent));
}

// Edges are inclusive pixels. Rectangles that don't meet give right < left or bottom < top, which
// _DrawView catches with IsValid().
clipping_rect Intersect(const clipping_rect& a, const clipping_rect& b)
{
	return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
		std::min(a.bottom, b.bottom)};
}

} // namespace

WindowPainter::WindowPainter(int32 width, int32 height)
	: fWidth(Extent(width)), fHeight(Extent(height))
{
	fSurface = NewSurface(fWidth, fHeight);
	fContext = cairo_create(fSurface);
}

WindowPainter::~WindowPainter()
{
	cairo_destroy(fContext);
	cairo_surface_destroy(fSurface);
}

// Keeps the old pixels at the top left and leaves any added area white. Both surface and context
// are replaced, so a pointer from Data() doesn't outlive a change of size.
void WindowPainter::Resize(int32 width, int32 height)
{
	width = Extent(width);
	height = Extent(height);
	if (width == fWidth && height == fHeight)
		return;
	cairo_surface_t* surface = NewSurface(width, height);
	cairo_t* cr = cairo_create(surface);
	cairo_set_source_surface(cr, fSurface, 0, 0);
	cairo_paint(cr);
	cairo_destroy(fContext);
	cairo_surface_destroy(fSurface);
	fSurface = surface;
	fContext = cr;
	fWidth = width;
	fHeight = height;
}

const uint8* WindowPainter::Data()
{
	// Cairo may hold drawing back; the flush brings it into the memory before that is read
	// directly.
	cairo_surface_flush(fSurface);
	return cairo_image_surface_get_data(fSurface);
}

int32 WindowPainter::Stride() const
{
	return cairo_image_surface_get_stride(fSurface);
}

void WindowPainter::Update(BView* top, const BRegion& region)
{
	BRegion inside(region);
	inside.IntersectWith(clipping_rect{0, 0, fWidth - 1, fHeight - 1});
	if (inside.IsEmpty())
		return;
	_DrawView(top, inside, B_ORIGIN, clipping_rect{0, 0, fWidth - 1, fHeight - 1});
	cairo_reset_clip(fContext);
}

// Paints a view's background and content, then its children in list order, so later siblings cover
// earlier ones. Each level narrows the clip, which keeps a child inside all its ancestors.
void WindowPainter::_DrawView(BView* view, const BRegion& region, BPoint parentOrigin,
	clipping_rect parentVisible)
{
	if (view->fHideLevel > 0)
		return;
	clipping_rect visible = Intersect(BRegion::ToPixels(view->fFrame.OffsetByCopy(parentOrigin)),
		parentVisible);
	if (!visible.IsValid() || !region.Intersects(visible))
		return;
	BRegion clip(region);
	clip.IntersectWith(visible);
	if (clip.IsEmpty())
		return;
	// Window position of the view's (0, 0). With parentOrigin (10, 10), frame corner (20, 5) and
	// fOrigin (0, 30) it is (30, -15), so view point (0, 30) lands at (30, 15).
	BPoint origin = parentOrigin + view->fFrame.LeftTop() - view->fOrigin;

	rgb_color color = view->fViewColor;
	if (color != B_TRANSPARENT_COLOR) {
		// The context is shared, so a clip left by the view drawn before would cut this fill.
		cairo_reset_clip(fContext);
		cairo_new_path(fContext);
		for (int32 i = 0; i < clip.CountRects(); i++) {
			clipping_rect c = clip.RectAtInt(i);
			// The + 1 turns inclusive edges into a size: 0 to 9 is 10 pixels.
			cairo_rectangle(fContext, c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1);
		}
		cairo_set_operator(fContext, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgb(fContext, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
		cairo_fill(fContext);
	}

	bool draws = (view->fFlags & B_WILL_DRAW) != 0;
	// Only the bounding box in view coordinates; the exact area goes along in target.base.
	BRect update = clip.Frame().OffsetByCopy(-origin.x, -origin.y);
	DrawTarget target;
	target.cr = fContext;
	target.origin = origin;
	target.base = clip;
	if (draws) {
		// While a bridge listens, what a view draws is what it says.
		bool record = AccessibilityListening();
		std::string before;
		// The swap leaves fDrawnText empty for the new recording and keeps the old text to compare
		// with.
		if (record)
			before.swap(view->fDrawnText);
		view->fRecordingText = record;
		view->fTarget = &target;
		view->Draw(update);
		// The target lives on this stack frame, so the view must not keep it past the hook.
		view->fTarget = nullptr;
		view->fRecordingText = false;
		if (record && view->fDrawnText != before)
			NotifyAccessible(kAccessibleName, view);
	}
	for (size_t i = 0; i < view->fChildren.size(); i++)
		_DrawView(view->fChildren[i], clip, origin, visible);
	if (draws && (view->fFlags & B_DRAW_ON_CHILDREN)) {
		// The children used the same context and changed its clip, so this view's has to be
		// applied again.
		target.clipApplied = false;
		view->fTarget = &target;
		view->DrawAfterChildren(update);
		view->fTarget = nullptr;
	}
}

} // namespace kit_private
