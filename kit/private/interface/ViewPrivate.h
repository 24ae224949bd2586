// Kit-internal: a view's drawing state and the window's painter, which owns
// the window's image and draws the view tree into it.
#pragma once

#include <cairo.h>

#include "Font.h"
#include "GraphicsDefs.h"
#include "Point.h"
#include "Region.h"

class BView;

namespace kit_private {

struct ViewState {
	rgb_color high = {0, 0, 0, 255};
	rgb_color low = {255, 255, 255, 255};
	drawing_mode mode = B_OP_COPY;
	float penSize = 1.0f;
	BPoint pen;
	BFont font;
	bool hasClip = false;
	BRegion clip;              // view coordinates
};

// Where and how far one view may draw while a drawing call runs.
struct DrawTarget {
	cairo_t* cr = nullptr;
	BPoint origin;             // window coordinates of the view's (0, 0)
	BRegion base;              // window coordinates: visible part (and update area)
	BRegion effective;         // base, cut by the view's clipping region
	bool clipApplied = false;  // effective is the cairo clip
	bool direct = false;       // drawing outside an update
};

class WindowPainter {
public:
	WindowPainter(int32 width, int32 height);
	~WindowPainter();

	// Keeps the pixels that stay inside; new area is white.
	void Resize(int32 width, int32 height);
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	cairo_t* Context() const { return fContext; }
	const uint8* Data();       // after flushing cairo's work
	int32 Stride() const;

	// Paints the tree under top inside region (window coordinates).
	void Update(BView* top, const BRegion& region);

	// The target of a view drawing outside an update.
	DrawTarget* Direct() { return &fDirect; }

private:
	void _DrawView(BView* view, const BRegion& region, BPoint parentOrigin, clipping_rect parentVisible);

	int32 fWidth;
	int32 fHeight;
	cairo_surface_t* fSurface;
	cairo_t* fContext;
	DrawTarget fDirect;
};

// Pixels of a window coordinate: halves go up.
inline int32 PixelOf(float v)
{
	return BRegion::ToPixels(BRect(v, 0, v, 0)).left;
}

} // namespace kit_private
