// Kit-internal: the drawing primitives of a view. While one of a view's
// drawing calls runs, a painter draws into the window's image through the
// view's target (its cairo context, origin and clip) with the view's state.
// Shapes come in view coordinates; the painter places them in the window
// and applies the pixel rules of the interface kit (README.md).
#pragma once

#include "GraphicsDefs.h"
#include "Point.h"
#include "Rect.h"
#include "Region.h"

class BBitmap;

namespace kit_private {

struct DrawTarget;
struct TextLine;
struct ViewState;

class ViewPainter {
public:
	ViewPainter(DrawTarget* target, const ViewState& state) : fTarget(target), fState(state) {}

	// Cuts the target's area by the view's clipping region and makes that
	// the cairo clip; false when nothing of the view can be drawn.
	static bool ApplyClip(DrawTarget* target, const ViewState& state);
	static void ResetClip(DrawTarget* target);

	// line laid out from the view's font, its baseline starting at location.
	void Text(const TextLine* line, BPoint location);
	void StrokeLine(BPoint start, BPoint end, const pattern& p);
	void StrokeRect(BRect rect, const pattern& p);
	void FillRect(BRect rect, const pattern& p);
	void FillRegion(const BRegion& region, const pattern& p);
	void InvertRect(BRect rect);
	void RoundRect(BRect rect, float xRadius, float yRadius, const pattern& p, bool fill);
	void Ellipse(BRect rect, const pattern& p, bool fill);
	void Arc(BRect rect, float startAngle, float arcAngle, const pattern& p, bool fill);
	void StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p);
	void FillPolygon(const BPoint* points, int32 count, const pattern& p);
	// src: the bitmap's pixels asked for; inside: the part of them within
	// the bitmap (the rest stays empty), both in the bitmap's pixels.
	void DrawBitmap(const BBitmap* bitmap, clipping_rect src, clipping_rect inside, BRect dstRect);
	void CopyBits(BRect src, BRect dst);

private:
	DrawTarget* fTarget;
	const ViewState& fState;
};

} // namespace kit_private
