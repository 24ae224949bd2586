// A rectangle with float edges. Width() is right - left: a rectangle from 0
// to 9 covers ten pixel columns and has width 9. right < left is invalid.
#pragma once

#include <algorithm>

#include "Point.h"
#include "SupportDefs.h"

class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// The default rectangle is invalid, so it stands for "nothing": Intersects is false for it and
	// operator| ignores it.
	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

	void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }
	void PrintToStream() const;

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }
	// Moves one corner and leaves the opposite one, so the size changes and the rectangle can
	// become invalid; OffsetTo moves it whole.
	void SetLeftTop(BPoint p) { left = p.x; top = p.y; }
	void SetRightBottom(BPoint p) { right = p.x; bottom = p.y; }

	// Each side moves, so the width shrinks by twice dx: 0 to 9 inset by 2 is 2 to 7. Inset by 5
	// it becomes 5 to 4, which is invalid. Negative values grow it.
	BRect& InsetBy(float dx, float dy) { left += dx; top += dy; right -= dx; bottom -= dy; return *this; }
	BRect& InsetBy(BPoint d) { return InsetBy(d.x, d.y); }
	BRect& OffsetBy(float dx, float dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
	BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
	BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect InsetByCopy(float dx, float dy) const { BRect r(*this); return r.InsetBy(dx, dy); }
	BRect OffsetByCopy(float dx, float dy) const { BRect r(*this); return r.OffsetBy(dx, dy); }
	BRect OffsetByCopy(BPoint d) const { return OffsetByCopy(d.x, d.y); }
	BRect OffsetToCopy(float x, float y) const { BRect r(*this); return r.OffsetTo(x, y); }
	BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	int32 IntegerWidth() const;
	int32 IntegerHeight() const;

	// Equal edges are valid and cover one pixel. A NaN edge fails the comparison, so such a
	// rectangle is invalid.
	bool IsValid() const { return left <= right && top <= bottom; }
	bool Contains(BPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
	bool Contains(BRect r) const
	{
		return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
	}
	// Edges are inclusive: 0 to 9 meets 9 to 20 but not 10 to 20.
	bool Intersects(BRect r) const
	{
		return IsValid() && r.IsValid() && !(r.left > right || r.right < left || r.top > bottom || r.bottom < top);
	}

	// Rectangles that do not meet give crossed edges, 0 to 4 and 6 to 9 giving 6 to 4, so test the
	// result with IsValid().
	BRect operator&(BRect r) const   // intersection (may be invalid)
	{
		return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
			std::min(bottom, r.bottom));
	}
	// Skipping an invalid side lets a union be built up from a default BRect without pulling in
	// its 0 and -1 edges.
	BRect operator|(BRect r) const   // union
	{
		if (!IsValid())
			return r;
		if (!r.IsValid())
			return *this;
		return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
			std::max(bottom, r.bottom));
	}
	bool operator==(BRect r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!=(BRect r) const { return !(*this == r); }
};
