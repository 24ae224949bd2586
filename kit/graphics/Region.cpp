/*
 * Keeps a set of pixels as a list of integer rectangles with inclusive edges, and adds, removes
 * and intersects areas on it. Float rectangles pass through ToPixels first, then the clipping_rect
 * overloads do the work. The rectangles in fRects must be valid and never overlap: Area sums them
 * and operator== builds on Area, so each edit has to keep that rule. The list is unsorted, and the
 * same area may be split in different ways.
 */
#include "Region.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const clipping_rect kEmpty = {0, 0, -1, -1};

// 2.5 becomes 3 and -2.5 becomes -2; NaN becomes 0.
int32 RoundEdge(float v)
{
	// Halves go up; values far outside any screen are clamped so that the
	// conversion stays defined.
	if (!(v == v))
		return 0;
	v = std::max(-1.0e9f, std::min(1.0e9f, v));
	return (int32)floorf(v + 0.5f);
}

// Meaningful only after Overlap has returned true; otherwise the edges come out crossed.
clipping_rect Intersect(const clipping_rect& a, const clipping_rect& b)
{
	return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
		std::min(a.bottom, b.bottom)};
}

bool Overlap(const clipping_rect& a, const clipping_rect& b)
{
	return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Appends the parts of e outside r (up to four rectangles).
void Subtract(const clipping_rect& e, const clipping_rect& r, std::vector<clipping_rect>* out)
{
	if (!Overlap(e, r)) {
		out->push_back(e);
		return;
	}
	// The strips above and below take e's full width, those at the sides only the height of the
	// overlap, so no two pieces share a pixel. Cutting 3..5 by 3..5 out of 0..9 by 0..9 leaves 30
	// + 40 + 9 + 12 = 91 pixels.
	clipping_rect i = Intersect(e, r);
	if (e.top < i.top)
		out->push_back({e.left, e.top, e.right, i.top - 1});
	if (i.bottom < e.bottom)
		out->push_back({e.left, i.bottom + 1, e.right, e.bottom});
	if (e.left < i.left)
		out->push_back({e.left, i.top, i.left - 1, i.bottom});
	if (i.right < e.right)
		out->push_back({i.right + 1, i.top, e.right, i.bottom});
}

BRect ToRect(const clipping_rect& r)
{
	return BRect(r.left, r.top, r.right, r.bottom);
}

} // namespace

// Rounding keeps the order of the edges, so a valid rectangle stays valid. An invalid one becomes
// kEmpty, which Include and Exclude ignore but which makes Set and IntersectWith empty the region.
clipping_rect BRegion::ToPixels(BRect rect)
{
	if (!rect.IsValid())
		return kEmpty;
	return {RoundEdge(rect.left), RoundEdge(rect.top), RoundEdge(rect.right), RoundEdge(rect.bottom)};
}

BRegion::BRegion() = default;
BRegion::BRegion(const BRegion& region) = default;
BRegion::BRegion(BRect rect) { Set(rect); }
BRegion::~BRegion() = default;
BRegion& BRegion::operator=(const BRegion& region) = default;

bool BRegion::operator==(const BRegion& region) const
{
	// With equal areas, nothing left over after the exclusion means both cover the same pixels,
	// however each is split into rectangles.
	if (Area() != region.Area())
		return false;
	BRegion rest(*this);
	rest.Exclude(&region);
	return rest.IsEmpty();
}

void BRegion::Set(BRect rect) { Set(ToPixels(rect)); }

void BRegion::Set(clipping_rect rect)
{
	fRects.clear();
	if (rect.IsValid())
		fRects.push_back(rect);
}

void BRegion::MakeEmpty() { fRects.clear(); }

clipping_rect BRegion::FrameInt() const
{
	if (fRects.empty())
		return kEmpty;
	clipping_rect f = fRects[0];
	for (const clipping_rect& r : fRects) {
		f.left = std::min(f.left, r.left);
		f.top = std::min(f.top, r.top);
		f.right = std::max(f.right, r.right);
		f.bottom = std::max(f.bottom, r.bottom);
	}
	return f;
}

BRect BRegion::Frame() const
{
	if (fRects.empty())
		return BRect();
	return ToRect(FrameInt());
}

int32 BRegion::CountRects() const { return (int32)fRects.size(); }

clipping_rect BRegion::RectAtInt(int32 index) const
{
	if (index < 0 || index >= (int32)fRects.size())
		return kEmpty;
	return fRects[index];
}

BRect BRegion::RectAt(int32 index) const
{
	if (index < 0 || index >= (int32)fRects.size())
		return BRect();
	return ToRect(fRects[index]);
}

int64 BRegion::Area() const
{
	int64 area = 0;
	// Inclusive edges need the + 1, and the cast makes the product 64-bit. 0..9 by 0..4 counts 50.
	for (const clipping_rect& r : fRects)
		area += (int64)(r.right - r.left + 1) * (r.bottom - r.top + 1);
	return area;
}

bool BRegion::Intersects(BRect rect) const { return Intersects(ToPixels(rect)); }

bool BRegion::Intersects(clipping_rect rect) const
{
	// Overlap does not check validity: a crossed 5..3 would seem to meet 0..9.
	if (!rect.IsValid())
		return false;
	for (const clipping_rect& r : fRects) {
		if (Overlap(r, rect))
			return true;
	}
	return false;
}

bool BRegion::Contains(BPoint point) const
{
	// The point is rounded like an edge, so 9.5 becomes 10 and falls outside 0..9.
	return Contains(RoundEdge(point.x), RoundEdge(point.y));
}

bool BRegion::Contains(int32 x, int32 y) const
{
	for (const clipping_rect& r : fRects) {
		if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
			return true;
	}
	return false;
}

void BRegion::OffsetBy(int32 dx, int32 dy)
{
	for (clipping_rect& r : fRects) {
		r.left += dx;
		r.right += dx;
		r.top += dy;
		r.bottom += dy;
	}
}

// Each call rounds on its own, so repeated moves by 0.4 never shift the region.
void BRegion::OffsetBy(BPoint delta) { OffsetBy(RoundEdge(delta.x), RoundEdge(delta.y)); }

void BRegion::Include(BRect rect) { Include(ToPixels(rect)); }

void BRegion::Include(clipping_rect rect)
{
	if (!rect.IsValid())
		return;
	// Add only the parts not yet covered, so the rectangles never overlap.
	std::vector<clipping_rect> pieces{rect};
	std::vector<clipping_rect> next;
	// Each existing rectangle is cut out of what is still to add. With 0..9 present, including
	// 5..14 on the same rows leaves only 10..14, which the merge below joins into 0..14. No pieces
	// left means the area was already covered.
	for (const clipping_rect& e : fRects) {
		if (!Overlap(e, rect))
			continue;
		next.clear();
		for (const clipping_rect& p : pieces)
			Subtract(p, e, &next);
		pieces.swap(next);
		if (pieces.empty())
			return;
	}
	for (const clipping_rect& p : pieces) {
		// Grow a neighbour of the same height or width instead of adding a
		// rectangle: keeps invalidated rows and columns to few rectangles.
		bool merged = false;
		// The pieces lie outside the region, so growing e by exactly one of them cannot cause an
		// overlap. The grown rectangle is not tried against its other neighbours.
		for (clipping_rect& e : fRects) {
			if (e.top == p.top && e.bottom == p.bottom && (e.right + 1 == p.left || p.right + 1 == e.left)) {
				e.left = std::min(e.left, p.left);
				e.right = std::max(e.right, p.right);
				merged = true;
				break;
			}
			if (e.left == p.left && e.right == p.right && (e.bottom + 1 == p.top || p.bottom + 1 == e.top)) {
				e.top = std::min(e.top, p.top);
				e.bottom = std::max(e.bottom, p.bottom);
				merged = true;
				break;
			}
		}
		if (!merged)
			fRects.push_back(p);
	}
}

void BRegion::Include(const BRegion* region)
{
	// Adding a region to itself changes nothing, and the loop must not walk a list that Include is
	// editing.
	if (region == nullptr || region == this)
		return;
	for (const clipping_rect& r : region->fRects)
		Include(r);
}

void BRegion::Exclude(BRect rect) { Exclude(ToPixels(rect)); }

void BRegion::Exclude(clipping_rect rect)
{
	if (!rect.IsValid() || fRects.empty())
		return;
	std::vector<clipping_rect> out;
	// Only a starting capacity: a rectangle can split into four pieces, and the vector grows if
	// more are needed.
	out.reserve(fRects.size() + 4);
	for (const clipping_rect& e : fRects)
		Subtract(e, rect, &out);
	fRects.swap(out);
}

void BRegion::Exclude(const BRegion* region)
{
	if (region == nullptr)
		return;
	// Handled apart because Exclude(r) swaps out fRects, the very list the loop below would be
	// walking.
	if (region == this) {
		MakeEmpty();
		return;
	}
	for (const clipping_rect& r : region->fRects)
		Exclude(r);
}

void BRegion::IntersectWith(const BRegion* region)
{
	// Null counts as an empty region here, so nothing remains, whereas Include and Exclude leave
	// the region unchanged.
	if (region == nullptr) {
		MakeEmpty();
		return;
	}
	if (region == this)
		return;
	std::vector<clipping_rect> out;
	// Neither list overlaps within itself, so the pairwise intersections do not overlap either.
	for (const clipping_rect& a : fRects) {
		for (const clipping_rect& b : region->fRects) {
			if (Overlap(a, b))
				out.push_back(Intersect(a, b));
		}
	}
	fRects.swap(out);
}

void BRegion::IntersectWith(BRect rect) { IntersectWith(ToPixels(rect)); }

void BRegion::IntersectWith(clipping_rect rect)
{
	std::vector<clipping_rect> out;
	// An invalid rectangle leaves out empty, and the swap then clears the region.
	if (rect.IsValid()) {
		for (const clipping_rect& a : fRects) {
			if (Overlap(a, rect))
				out.push_back(Intersect(a, rect));
		}
	}
	fRects.swap(out);
}

void BRegion::PrintToStream() const
{
	// An empty region prints the frame of a default BRect, 0, 0, -1, -1, and 0 rects.
	BRect f = Frame();
	printf("BRegion(frame l:%.1f, t:%.1f, r:%.1f, b:%.1f; %d rects)\n", f.left, f.top, f.right,
		f.bottom, (int)fRects.size());
	for (const clipping_rect& r : fRects)
		printf("  (l:%d, t:%d, r:%d, b:%d)\n", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
}
