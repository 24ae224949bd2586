// A set of pixels, kept as non-overlapping rectangles with integer edges.
// A BRect becomes the pixels it covers when filled: columns round(left) to
// round(right) and rows round(top) to round(bottom), both ends included
// (round: halves go up). An invalid rectangle adds nothing.
#pragma once

#include <vector>

#include "Rect.h"
#include "SupportDefs.h"

struct clipping_rect {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;

	bool IsValid() const { return left <= right && top <= bottom; }
	bool operator==(const clipping_rect& o) const
	{
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
};

class BRegion {
public:
	BRegion();
	BRegion(const BRegion& region);
	explicit BRegion(BRect rect);
	~BRegion();

	BRegion& operator=(const BRegion& region);
	// Same pixels (whatever the rectangles they are split into).
	bool operator==(const BRegion& region) const;
	bool operator!=(const BRegion& region) const { return !(*this == region); }

	void Set(BRect rect);
	void Set(clipping_rect rect);
	void MakeEmpty();

	BRect Frame() const;                  // (0, 0, -1, -1) when empty
	clipping_rect FrameInt() const;
	int32 CountRects() const;
	BRect RectAt(int32 index) const;      // (0, 0, -1, -1) past the end
	clipping_rect RectAtInt(int32 index) const;
	bool IsEmpty() const { return fRects.empty(); }
	int64 Area() const;                   // number of pixels

	bool Intersects(BRect rect) const;
	bool Intersects(clipping_rect rect) const;
	bool Contains(BPoint point) const;    // the pixel round(x), round(y)
	bool Contains(int32 x, int32 y) const;

	void OffsetBy(int32 dx, int32 dy);
	void OffsetBy(BPoint delta);          // rounded to whole pixels

	void Include(BRect rect);
	void Include(clipping_rect rect);
	void Include(const BRegion* region);
	void Exclude(BRect rect);
	void Exclude(clipping_rect rect);
	void Exclude(const BRegion* region);
	void IntersectWith(const BRegion* region);
	void IntersectWith(BRect rect);
	void IntersectWith(clipping_rect rect);

	void PrintToStream() const;

	// The pixels a rectangle covers (see the top of this file).
	static clipping_rect ToPixels(BRect rect);

private:
	std::vector<clipping_rect> fRects;
};
