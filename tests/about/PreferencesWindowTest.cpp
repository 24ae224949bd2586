// The placeholder preferences window: where `MPRW` opens it and what it
// holds, that each of its buttons closes it, and that its scroll bar moves
// the box with the buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <ScrollBar.h>
#include <TestDisplay.h>
#include <View.h>

#include "MessageCodes.h"
#include "VantoHarness.h"
#include "VantoPreferencesView.h"
#include "VantoPreferencesWindow.h"

using namespace vanto_test;

namespace {

// Each lookup of the window below, by FindWindow, WindowsTitled or a messenger, goes by this
// title, so it has to match the window's own title.
const char kPrefsTitle[] = "Vanto - Preferences Window";
const rgb_color kBoxGreen = make_color(112, 222, 12);

// Alpha is left out: two colours that differ only there count as equal.
bool same(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Posts MPRW to the main window and waits for the count-th preferences window.
bool open_preferences(size_t count = 1)
{
	// SendMessage only tells that the request was delivered, so the window has to be waited for.
	// The count is exact and includes windows already open: with one open, a second request needs
	// count 2, as count 1 could be met before the new window appears.
	return WindowMessenger("Vanto").SendMessage(MPRW) == B_OK
		&& WaitUntil([&] { return WindowsTitled(kPrefsTitle).size() == count; })
		&& kit_test::WaitForIdle();
}

// In the order of the box's children: kLabels[i] belongs to ChildAt(i).
const char* const kLabels[] = {"VOLUME 1", "VOLUME 2", "VOLUME 3", "VOLUME 4", "VOLUME 5"};

struct Screen {
	int32 width, height;
	// Expected frame on the screen, 590 by 390 units, six units left of and above the exact
	// centre. For 1024 by 768: (1024 - 590) / 2 - 6 = 211 and (768 - 390) / 2 - 6 = 183.
	BRect frame;
};

class PreferencesFrame : public ::testing::TestWithParam<Screen> {};

TEST_P(PreferencesFrame, OpensOnRequestCentredWithItsBoxButtonsAndScrollBar)
{
	const Screen& screen = GetParam();
	// The display size is fixed per process, so when both sizes run in one process the later one
	// is skipped.
	VantoHarness vanto(screen.width, screen.height);
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	ASSERT_TRUE(open_preferences());
	kit_test::WindowInfo info;
	ASSERT_TRUE(kit_test::FindWindow(kPrefsTitle, &info));
	ExpectRect(info.frame, screen.frame);
	EXPECT_TRUE(info.floating);
	vanto.Locked([&] { EXPECT_EQ((const void*)vanto.Window()->prefsWindow, info.window); });

	// The outer EXPECT_TRUE catches a window that could not be locked, in which case the checks
	// inside would not have run. A failing ASSERT inside leaves only the lambda, not the test.
	EXPECT_TRUE(WithLockedWindow(WindowMessenger(kPrefsTitle), [&](BWindow* window) {
		EXPECT_NE(dynamic_cast<VantoPreferencesWindow*>(window), nullptr);
		EXPECT_EQ(window->Type(), B_FLOATING_WINDOW);
		EXPECT_EQ(window->Flags(), (uint32)(B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE
			| B_NOT_MINIMIZABLE));
		// The view, the box and the scroll bar, all attached to the window itself.
		ASSERT_EQ(window->CountChildren(), 3);

		BView* view = window->FindView("About View");
		ASSERT_NE(dynamic_cast<VantoPreferencesView*>(view), nullptr);
		ExpectRect(view->Frame(), BRect(0, 0, 590, 390));
		EXPECT_EQ(view->ResizingMode(), (uint32)B_FOLLOW_ALL_SIDES);
		EXPECT_EQ(view->Flags(), (uint32)(B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW));

		BView* box = window->FindView("dsds");
		ASSERT_NE(box, nullptr);
		// A null parent means the box hangs directly on the window. It is a sibling of "About
		// View" and lies over it, so its coordinates start at the window's corner.
		EXPECT_EQ(box->Parent(), nullptr);
		ExpectRect(box->Frame(), BRect(0, 0, 100, 200));
		EXPECT_TRUE(same(box->ViewColor(), kBoxGreen));
		EXPECT_TRUE(same(box->HighColor(), make_color(12, 22, 12)));
		EXPECT_TRUE(same(box->LowColor(), make_color(132, 242, 12)));

		BScrollBar* bar = dynamic_cast<BScrollBar*>(window->FindView("Name"));
		ASSERT_NE(bar, nullptr);
		ExpectRect(bar->Frame(), BRect(110, 0, 130, 200));
		// With the box as its target, the bar scrolls the box's contents: the buttons move while
		// the box's frame stays.
		EXPECT_EQ(bar->Target(), box);
		EXPECT_EQ(bar->Orientation(), B_VERTICAL);
		float min, max;
		bar->GetRange(&min, &max);
		EXPECT_EQ(min, 0);
		EXPECT_EQ(max, 200);

		ASSERT_EQ(box->CountChildren(), 5);
		for (int32 i = 0; i < 5; i++) {
			// The buttons share one name, so FindView could not tell them apart; they are taken by
			// index.
			BButton* button = dynamic_cast<BButton*>(box->ChildAt(i));
			ASSERT_NE(button, nullptr);
			EXPECT_STREQ(button->Name(), "Button 2a");
			EXPECT_STREQ(button->Label(), kLabels[i]);
			// Buttons are 20 units high and 25 apart. The last, i = 4, runs from 110 to 130, so
			// all five fit in the box's 200 units while it is unscrolled.
			ExpectRect(button->Frame(), BRect(0, 10 + 25 * i, 70, 30 + 25 * i));
			ASSERT_NE(button->Message(), nullptr);
			// A button sends its message to its window unless told otherwise, so this code is what
			// makes a click close the window.
			EXPECT_EQ(button->Message()->what, (uint32)B_QUIT_REQUESTED);
			EXPECT_EQ(button->ResizingMode(), (uint32)(B_FOLLOW_LEFT | B_FOLLOW_TOP));
			EXPECT_EQ(button->Flags(), (uint32)B_WILL_DRAW);
		}
	}));
}

INSTANTIATE_TEST_SUITE_P(Screens, PreferencesFrame, ::testing::Values(
	Screen{1024, 768, BRect(211, 183, 801, 573)},
	Screen{640, 480, BRect(19, 39, 609, 429)}),
	[](const ::testing::TestParamInfo<Screen>& info) {
		return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
	});

// The window with its box, and where things lie on the screen.
class PreferencesWindow : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Built here and not as a plain member, so that a display of the wrong size can skip the
		// test before its body runs.
		fVanto.reset(new VantoHarness);
		if (!fVanto->Usable())
			GTEST_SKIP() << "this process already has a display of another size";
		ASSERT_TRUE(fVanto->Started());
		ASSERT_TRUE(open_preferences());
		ASSERT_TRUE(kit_test::FindWindow(kPrefsTitle, &fInfo));
		// Taken before a test clicks or scrolls, so the picture shows the window as it opened.
		kit_test::SaveWindowPNG(fInfo.window, ScreenshotPath("preferences.png").c_str());
	}

	// Coordinates count from the window's top left corner, which is also the box's.
	rgb_color Pixel(int32 x, int32 y) const { return kit_test::WindowPixel(fInfo.id, x, y); }

	// The first row from the top of the box, in column x, that is not the
	// box's green: the top edge of the topmost button showing there.
	int32 FirstButtonRow(int32 x) const
	{
		// Row 200 is included because a BRect's edges belong to it. The column should lie within
		// the buttons' width, 0 to 70; -1 means that no button shows in it.
		for (int32 y = 0; y <= 200; y++) {
			if (!same(Pixel(x, y), kBoxGreen))
				return y;
		}
		return -1;
	}

	// Screen point of a point of a view of the preferences window.
	BPoint OnScreen(const char* viewName, int32 child, BPoint where) const
	{
		// Stays (-1, -1) if the window cannot be locked or the view is not found.
		BPoint point(-1, -1);
		WithLockedWindow(WindowMessenger(kPrefsTitle), [&](BWindow* window) {
			BView* view = window->FindView(viewName);
			// A negative child asks for the named view itself, otherwise for its child at that
			// index.
			if (view != nullptr && child >= 0)
				view = view->ChildAt(child);
			if (view != nullptr)
				point = view->ConvertToScreen(where);
		});
		return point;
	}

	float ScrollValue() const
	{
		// The bar's range starts at 0, so -1 can only mean that the window was not reached.
		float value = -1;
		WithLockedWindow(WindowMessenger(kPrefsTitle), [&](BWindow* window) {
			value = static_cast<BScrollBar*>(window->FindView("Name"))->Value();
		});
		return value;
	}

	std::unique_ptr<VantoHarness> fVanto;
	// Filled once in SetUp. The window cannot be moved, so its frame still serves as the origin
	// for screen positions after clicks and scrolling.
	kit_test::WindowInfo fInfo;
};

TEST_F(PreferencesWindow, ShowsTheGreenBoxWithItsButtonsAndTheTextBesideIt)
{
	// Two points clear of the buttons: x = 90 is right of their edge at 70, and y = 5 is above the
	// first one's top at 10.
	EXPECT_TRUE(same(Pixel(90, 150), kBoxGreen));
	EXPECT_TRUE(same(Pixel(5, 5), kBoxGreen));
	EXPECT_EQ(FirstButtonRow(35), 10);
	// The text runs from its pen at (70, 177): the box covers its start,
	// the rest shows beside the box.
	int32 ink = 0;
	// Rows around the baseline at 177, and columns from 101 on, the first one past the box's right
	// edge.
	for (int32 y = 160; y <= 182; y++) {
		for (int32 x = 101; x < 400; x++) {
			rgb_color c = Pixel(x, y);
			// Only nearly black pixels count: the three channels together stay below 60, while the
			// box's green adds up to 346.
			if (c.red + c.green + c.blue < 60)
				ink++;
		}
	}
	EXPECT_GT(ink, 100);
}

// The parameter is the button's index in the box, from 0.
class EachButton : public ::testing::TestWithParam<int32> {};

TEST_P(EachButton, ClosesTheWindowAndOnlyIt)
{
	// A window and harness of its own for each button, since the click uses the window up.
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	ASSERT_TRUE(open_preferences());
	kit_test::WindowInfo info;
	ASSERT_TRUE(kit_test::FindWindow(kPrefsTitle, &info));
	int32 i = GetParam();
	BPoint where(-1, -1);
	// Only the position is read under the lock. The click comes after its release, because the
	// window needs its own lock to handle it.
	ASSERT_TRUE(WithLockedWindow(WindowMessenger(kPrefsTitle), [&](BWindow* window) {
		BView* button = window->FindView("dsds")->ChildAt(i);
		EXPECT_STREQ(static_cast<BButton*>(button)->Label(), kLabels[i]);
		where = button->ConvertToScreen(BPoint(35, 10));
	}));
	kit_test::Click(where.x, where.y);
	EXPECT_TRUE(kit_test::WaitForWindowGone(kPrefsTitle));
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_TRUE(kit_test::FindWindow("Vanto"));
	EXPECT_NE(vanto.App(), nullptr);
	// The main window still names the window it opened last.
	vanto.Locked([&] { EXPECT_EQ((const void*)vanto.Window()->prefsWindow, info.window); });
}

// Range leaves out its end, giving 0 to 4, named Volume1 to Volume5.
INSTANTIATE_TEST_SUITE_P(Buttons, EachButton, ::testing::Range(0, 5),
	[](const ::testing::TestParamInfo<int32>& info) {
		return "Volume" + std::to_string(info.param + 1);
	});

// The steps build on each other: the bar goes from 0 to 10, on to 200 and back to 0.
TEST_F(PreferencesWindow, TheScrollBarMovesTheButtonsUpTo200Units)
{
	// The bar's lower arrow: one small step.
	BPoint arrow = OnScreen("Name", -1, BPoint(10, 195));
	kit_test::Click(arrow.x, arrow.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(ScrollValue(), 10);
	// The first button's top at 10, less the 10 scrolled, is the box's top row.
	EXPECT_EQ(FirstButtonRow(35), 0);
	BPoint button = OnScreen("dsds", 0, BPoint(0, 0));
	EXPECT_FLOAT_EQ(button.y, fInfo.frame.top + 10 - 10);

	// The wheel over the bar, far past the end: the buttons leave the box.
	kit_test::Wheel(arrow.x, arrow.y - 100, 20);
	ASSERT_TRUE(kit_test::WaitForIdle());
	// Twenty wheel steps ask for more than the range holds; the value stops at its maximum.
	EXPECT_EQ(ScrollValue(), 200);
	// Even the lowest button, ending at 130, now ends at 130 - 200 = -70, above the box.
	EXPECT_EQ(FirstButtonRow(35), -1);
	button = OnScreen("dsds", 4, BPoint(0, 0));
	// The fifth button's top is 10 + 4 * 25 = 110 in the box, so it lies 90 units above the
	// window's top.
	EXPECT_FLOAT_EQ(button.y, fInfo.frame.top + 110 - 200);

	// And back to the top.
	kit_test::Wheel(arrow.x, arrow.y - 100, -20);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(ScrollValue(), 0);
	EXPECT_EQ(FirstButtonRow(35), 10);
}

TEST(PreferencesRequests, EachOpensOneMoreAndTheMainWindowNamesTheLast)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	ASSERT_TRUE(open_preferences(1));
	ASSERT_TRUE(open_preferences(2));
	std::vector<kit_test::WindowInfo> windows = WindowsTitled(kPrefsTitle);
	ASSERT_EQ(windows.size(), 2u);
	EXPECT_NE(windows[0].window, windows[1].window);
	// The first entry is taken as the newest window, so this relies on WindowsTitled listing the
	// latest one first.
	vanto.Locked([&] { EXPECT_EQ((const void*)vanto.Window()->prefsWindow, windows[0].window); });
}

} // namespace
