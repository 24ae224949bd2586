// Regions and rectangles: pixel sets built from rectangles.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "Rect.h"
#include "Region.h"

namespace {

// The table-driven test builds each region through its function and checks area, frame and sample
// points, then walks the reported rectangles to see that they are disjoint and add up to the same
// area. Edges are inclusive, so a rectangle from 0 to 9 is ten pixels wide. The other tests cover
// equality, operations of a region on itself, and the printing and rounding of rectangles and
// points.
struct RegionCase {
	const char* name;
	std::function<void(BRegion*)> build;
	int64 area;
	BRect frame;
	std::vector<BPoint> inside;
	std::vector<BPoint> outside;
};

TEST(RegionTest, OperationsMakeThePixelSetsTheySay)
{
	const std::vector<RegionCase> cases = {
		{"empty", [](BRegion*) {}, 0, BRect(), {}, {{0, 0}}},
		{"one rectangle, both edges in",
			[](BRegion* r) { r->Set(BRect(0, 0, 9, 4)); }, 50, BRect(0, 0, 9, 4), {{0, 0}, {9, 4}},
			{{10, 4}, {9, 5}, {-1, 0}}},
		{"invalid rectangle adds nothing",
			[](BRegion* r) { r->Include(BRect(10, 10, 5, 5)); }, 0, BRect(), {}, {{7, 7}}},
		{"overlapping includes count once",
			[](BRegion* r) {
				r->Include(BRect(0, 0, 9, 9));
				// Two squares of 100 pixels share 5 by 5, so the area is 100 + 100 - 25 = 175.
				r->Include(BRect(5, 5, 14, 14));
			},
			175, BRect(0, 0, 14, 14), {{2, 2}, {12, 12}, {7, 7}}, {{12, 2}, {2, 12}}},
		{"exclude punches a hole",
			[](BRegion* r) {
				r->Set(BRect(0, 0, 9, 9));
				// The hole from 3 to 6 is 4 by 4, which leaves 100 - 16 = 84.
				r->Exclude(BRect(3, 3, 6, 6));
			},
			84, BRect(0, 0, 9, 9), {{0, 0}, {2, 5}, {7, 5}}, {{3, 3}, {6, 6}, {5, 4}}},
		{"intersection keeps the common part",
			[](BRegion* r) {
				r->Set(BRect(0, 0, 9, 9));
				BRegion other(BRect(5, -5, 20, 4));
				r->IntersectWith(&other);
			},
			25, BRect(5, 0, 9, 4), {{5, 0}, {9, 4}}, {{4, 0}, {9, 5}}},
		{"fractional edges round half up",
			[](BRegion* r) { r->Set(BRect(0.5f, 0.4f, 2.4f, 2.5f)); }, 8, BRect(1, 0, 2, 3),
			{{1, 0}, {2, 3}}, {{0, 0}, {3, 0}}},
		{"offset moves every rectangle",
			[](BRegion* r) {
				r->Include(BRect(0, 0, 1, 1));
				r->Include(BRect(10, 10, 11, 11));
				r->OffsetBy(5, -5);
			},
			8, BRect(5, -5, 16, 6), {{5, -5}, {16, 6}}, {{0, 0}}},
		{"excluding everything empties it",
			[](BRegion* r) {
				r->Set(BRect(0, 0, 9, 9));
				r->Exclude(BRect(-100, -100, 100, 100));
			},
			0, BRect(), {}, {{5, 5}}},
	};
	for (const RegionCase& c : cases) {
		SCOPED_TRACE(c.name);
		BRegion region;
		c.build(&region);
		EXPECT_EQ(region.Area(), c.area);
		EXPECT_EQ(region.Frame(), c.frame);
		for (BPoint p : c.inside)
			EXPECT_TRUE(region.Contains(p)) << p.x << ", " << p.y;
		for (BPoint p : c.outside)
			EXPECT_FALSE(region.Contains(p)) << p.x << ", " << p.y;
		// The rectangles it reports never overlap and cover exactly its area.
		int64 sum = 0;
		for (int32 i = 0; i < region.CountRects(); i++) {
			BRect a = region.RectAt(i);
			sum += (int64)(a.Width() + 1) * (int64)(a.Height() + 1);
			// Starting at i + 1 compares each pair of rectangles once and none with itself.
			for (int32 j = i + 1; j < region.CountRects(); j++)
				EXPECT_FALSE(a.Intersects(region.RectAt(j)));
		}
		EXPECT_EQ(sum, c.area);
		// An index just past the end yields an invalid rectangle.
		EXPECT_FALSE(region.RectAt(region.CountRects()).IsValid());
	}
}

TEST(RegionTest, EqualityComparesPixelsNotRectangles)
{
	BRegion split;
	split.Include(BRect(0, 0, 4, 9));
	split.Include(BRect(5, 0, 9, 9));
	BRegion whole(BRect(0, 0, 9, 9));
	EXPECT_EQ(split, whole);
	// Removing a single corner pixel is enough to make the regions unequal.
	whole.Exclude(BRect(9, 9, 9, 9));
	EXPECT_NE(split, whole);
	BRegion copy(split);
	copy.Include(&copy);   // itself: no change
	EXPECT_EQ(copy, split);
	// Argument and target are the same object, so the operation must not lose its input while it
	// changes the region.
	copy.Exclude(&copy);
	EXPECT_TRUE(copy.IsEmpty());
}

TEST(RectTest, PrintsAndMeasuresLikeThePlatform)
{
	char* text = nullptr;
	size_t size = 0;
	FILE* saved = stdout;
	stdout = open_memstream(&text, &size);
	BRect(5, 24, 1018, 762).PrintToStream();
	// Closing the stream flushes it and completes text and size, so it must come before the
	// comparison. The buffer belongs to the caller, hence the free below.
	fclose(stdout);
	stdout = saved;
	EXPECT_STREQ(text, "BRect(l:5.0, t:24.0, r:1018.0, b:762.0)\n");
	free(text);
	EXPECT_EQ(BRect(0, 0, 9, 4).IntegerWidth(), 9);
	// The width is rounded up: 9.5 gives 10.
	EXPECT_EQ(BRect(0, 0, 9.5f, 4).IntegerWidth(), 10);
	EXPECT_EQ(BRect(0, 0, 9, 4).IntegerHeight(), 4);
	BPoint p(50, -3);
	// Each coordinate is clamped on its own: 50 falls to 10 and -3 rises to 0.
	p.ConstrainTo(BRect(0, 0, 10, 10));
	EXPECT_EQ(p, BPoint(10, 0));
}

} // namespace
