// BScrollBar and BScrollView: the bar and its target follow each other, and
// arrows, track, thumb and wheel move them.
#include "ControlsTestSupport.h"

#include <atomic>
#include <cmath>

#include "ScrollBar.h"
#include "ScrollView.h"
#include "WaitUntil.h"

namespace {

// Each test builds a window holding a 200 by 200 pixel target wrapped in a scroll view, then moves
// either side and checks the other. Changes go in through direct calls or through synthetic
// clicks, drags and wheel turns at screen points. Results come back through Value() and
// TargetTop(), which read under the window's lock because the window runs on its own thread. Two
// tests stand apart: one holds an arrow down on a separate bar that publishes its value through an
// atomic, and one uses a bare view and bar with no window at all.
class ScrollBarTest : public ControlsTest {
protected:
	void SetUp() override
	{
		MakeWindow();
		// Once added, the target belongs to the scroll view and the scroll view to the window, so
		// the fixture's pointers are only borrowed.
		fTarget = new BView(BRect(0, 0, 199, 199), "target", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		fScroll = new BScrollView("scroll", fTarget, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true,
			B_PLAIN_BORDER);
		fScroll->MoveTo(20, 20);
		fBar = fScroll->ScrollBar(B_VERTICAL);
		fHorizontal = fScroll->ScrollBar(B_HORIZONTAL);
		fBar->SetRange(0, 800);
		// The small and the large step differ so that a value tells which one was taken: 10 for an
		// arrow, 150 for a page.
		fBar->SetSteps(10, 150);
		fHorizontal->SetRange(0, 300);
		fWindow->AddChild(fScroll);
		ShowAndWait();
	}

	// Reads the vertical bar unless another is given. The value is copied out under the lock, so
	// the expectation itself runs without it.
	float Value(BScrollBar* bar = nullptr)
	{
		float value;
		Locked([&] { value = (bar ? bar : fBar)->Value(); });
		return value;
	}

	// Scrolling shifts a view's bounds and not its frame, so the top of the bounds is the vertical
	// scroll offset.
	float TargetTop()
	{
		float top;
		Locked([&] { top = fTarget->Bounds().top; });
		return top;
	}

	BView* fTarget = nullptr;
	BScrollView* fScroll = nullptr;
	BScrollBar* fBar = nullptr;
	BScrollBar* fHorizontal = nullptr;
};

TEST_F(ScrollBarTest, TheScrollViewWrapsTheTarget)
{
	Locked([&] {
		EXPECT_EQ(fScroll->Target(), fTarget);
		EXPECT_EQ(fTarget->Parent(), fScroll);
		// The plain border takes one pixel on each side, which moves the target's (0, 0, 199, 199)
		// by one.
		EXPECT_EQ(fTarget->Frame(), BRect(1, 1, 200, 200));
		// BRect widths are right minus left, so 200 pixels count as 199; the 2 is the border on
		// both sides.
		EXPECT_EQ(fScroll->Bounds().Width(), 199 + 2 + B_V_SCROLL_BAR_WIDTH);
		EXPECT_EQ(fBar->Target(), fTarget);
		EXPECT_EQ(fTarget->ScrollBar(B_VERTICAL), fBar);
		EXPECT_EQ(fTarget->ScrollBar(B_HORIZONTAL), fHorizontal);
		EXPECT_EQ(fBar->Frame().left, fTarget->Frame().right + 1);
		EXPECT_EQ(fHorizontal->Frame().top, fTarget->Frame().bottom + 1);
	});
}

TEST_F(ScrollBarTest, ValueAndTargetFollowEachOther)
{
	Locked([&] { fBar->SetValue(120); });
	EXPECT_EQ(TargetTop(), 120);
	Locked([&] { fTarget->ScrollTo(BPoint(40, 300)); });
	EXPECT_EQ(Value(), 300);
	EXPECT_EQ(Value(fHorizontal), 40);
	// Values stay in the range and the target with them.
	Locked([&] { fBar->SetValue(5000); });
	EXPECT_EQ(Value(), 800);
	EXPECT_EQ(TargetTop(), 800);
	// Shrinking the range below the current value pulls the value from 800 to 100, and the target
	// has to scroll back with it.
	Locked([&] { fBar->SetRange(0, 100); });
	EXPECT_EQ(Value(), 100);
	EXPECT_EQ(TargetTop(), 100);
	Locked([&] { fBar->SetValue(-7); });
	EXPECT_EQ(TargetTop(), 0);
	// NaN compares false with everything, so a plain clamp could let it through. The value has to
	// stay 0 and the maximum 100.
	Locked([&] {
		fBar->SetValue(std::nanf(""));
		fBar->SetRange(0, std::nanf(""));
	});
	EXPECT_EQ(Value(), 0);
	float min, max;
	Locked([&] { fBar->GetRange(&min, &max); });
	EXPECT_EQ(max, 100);
}

TEST_F(ScrollBarTest, ArrowsTrackThumbAndWheel)
{
	BRect bar;
	Locked([&] { bar = fBar->Bounds(); });
	float width = bar.Width();
	// The down arrow is the square at the bottom.
	Click(fBar, BPoint(width / 2, bar.bottom - 3));
	EXPECT_EQ(Value(), 10);
	Click(fBar, BPoint(width / 2, 3));
	EXPECT_EQ(Value(), 0);
	// The track below the thumb pages.
	Click(fBar, BPoint(width / 2, bar.bottom - 25));
	EXPECT_EQ(Value(), 150);
	EXPECT_EQ(TargetTop(), 150);

	// Dragging the thumb to the bottom of the track reaches the maximum.
	BRect thumbArea;
	// Back from 150 to 0, so that the thumb lies right under the up arrow, where the drag picks it
	// up.
	Locked([&] { fBar->SetValue(0); });
	float thumbMiddle = width + 1 + 10;      // just below the up arrow: in the thumb
	// The drag ends 100 pixels below the bar, so the value has to stop at 800 and not follow the
	// mouse further.
	Drag(fBar, BPoint(width / 2, thumbMiddle), BPoint(width / 2, bar.bottom + 100));
	EXPECT_EQ(Value(), 800);
	// The thumb now rests on the down arrow; ten pixels above that arrow is inside it.
	Drag(fBar, BPoint(width / 2, bar.bottom - width - 10), BPoint(width / 2, -100));
	EXPECT_EQ(Value(), 0);

	// The wheel, over the target and over the bar: three small steps a notch.
	BPoint overTarget = Screen(fTarget, BPoint(50, 50));
	kit_test::Wheel(overTarget.x, overTarget.y, 1);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Value(), 30);
	BPoint overBar = Screen(fBar, BPoint(width / 2, 60));
	// Two notches are 2 * 3 * 10 = 60 on top of the 30 already there.
	kit_test::Wheel(overBar.x, overBar.y, 2);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Value(), 90);
	// Ten notches up would be 300, far more than the 90 left, so the value stops at the minimum.
	kit_test::Wheel(overBar.x, overBar.y, -10);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Value(), 0);
	EXPECT_EQ(TargetTop(), 0);
}

TEST_F(ScrollBarTest, AnEmptyRangeIgnoresInput)
{
	Locked([&] { fBar->SetRange(0, 0); });
	BRect bar;
	Locked([&] { bar = fBar->Bounds(); });
	Click(fBar, BPoint(bar.Width() / 2, bar.bottom - 3));
	Click(fBar, BPoint(bar.Width() / 2, bar.bottom - 25));
	EXPECT_EQ(Value(), 0);
	EXPECT_EQ(TargetTop(), 0);
}

// Reports its values without the window's lock, which a held arrow keeps.
class WatchedBar : public BScrollBar {
public:
	WatchedBar(BRect frame, BView* target)
		: BScrollBar(frame, "watched", target, 0, 1000, B_VERTICAL)
	{
	}
	void ValueChanged(float value) override
	{
		seen = value;
		BScrollBar::ValueChanged(value);
	}
	// Written where the bar handles the mouse and read by the test's thread, hence atomic.
	std::atomic<float> seen{0};
};

TEST_F(ScrollBarTest, AHeldArrowRepeatsUntilReleased)
{
	BView* target = new BView(BRect(250, 20, 349, 119), "other", B_FOLLOW_NONE, B_WILL_DRAW);
	WatchedBar* bar = new WatchedBar(BRect(350, 20, 363, 219), target);
	Locked([&] {
		fWindow->AddChild(target);
		fWindow->AddChild(bar);
	});
	// The bar's bounds run from 0 to 13 and 0 to 199, so (7, 195) is in the middle of the down
	// arrow.
	BPoint arrow = Screen(bar, BPoint(7, 195));
	kit_test::MouseMove(arrow.x, arrow.y);
	kit_test::MouseDown(arrow.x, arrow.y);
	WaitUntil([&] { return bar->seen.load() >= 50; });
	EXPECT_GE(bar->seen.load(), 50) << "held, the arrow steps again and again";
	kit_test::MouseUp(arrow.x, arrow.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	float released = bar->seen.load();
	// A second wait gives a repeat that outlived the release time to show itself: the bar's value
	// would then differ from the one saved above.
	ASSERT_TRUE(kit_test::WaitForIdle());
	Locked([&] {
		EXPECT_EQ(bar->Value(), released);
		EXPECT_EQ(target->Bounds().top, released);
	});
}

TEST(ScrollBarAlone, ABarGoneBeforeItsTargetLetsGo)
{
	BView target(BRect(0, 0, 99, 99), "target", 0, 0);
	{
		// The inner scope destroys the bar while the target lives on. If the target kept its
		// pointer, the ScrollTo below would reach a dead bar.
		BScrollBar bar(BRect(0, 0, 13, 99), "bar", &target, 0, 100, B_VERTICAL);
		EXPECT_EQ(target.ScrollBar(B_VERTICAL), &bar);
	}
	EXPECT_EQ(target.ScrollBar(B_VERTICAL), nullptr);
	target.ScrollTo(BPoint(0, 20));
	EXPECT_EQ(target.Bounds().top, 20);
}

} // namespace
