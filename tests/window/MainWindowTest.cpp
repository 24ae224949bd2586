// The main window as a user meets it: its layout on two screen sizes, what
// both panes show at start, and the panel's buttons and the notice line.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include <Button.h>
#include <ColumnListView.h>
#include <Screen.h>
#include <StringView.h>
#include <TestDisplay.h>
#include <TextControl.h>
#include <Volume.h>

#include "MessageCodes.h"
#include "VantoButton.h"
#include "VantoHarness.h"

using namespace vanto_test;

namespace {

// Each edge is compared on its own and with float tolerance, because expected values such as
// 126.675 have no exact float form. A mismatch is not fatal, so one run reports each wrong edge.
void expect_rect(BRect actual, BRect expected)
{
	EXPECT_FLOAT_EQ(actual.left, expected.left);
	EXPECT_FLOAT_EQ(actual.top, expected.top);
	EXPECT_FLOAT_EQ(actual.right, expected.right);
	EXPECT_FLOAT_EQ(actual.bottom, expected.bottom);
}

// The view that holds view directly inside the window.
BView* top_level(BView* view)
{
	// The climb ends at the view without a parent, so a view placed directly in the window comes
	// back unchanged, and null gives null.
	while (view != nullptr && view->Parent() != nullptr)
		view = view->Parent();
	return view;
}

// Reads the names straight from the system, so the panes are checked against a second source. A
// directory that cannot be opened gives an empty set.
std::set<std::string> directory_names(const std::string& path)
{
	std::set<std::string> names;
	DIR* dir = opendir(path.c_str());
	// dir never changes in here: the condition only covers a failed opendir, and the loop ends by
	// the break once readdir has no more entries.
	while (dir != nullptr) {
		struct dirent* entry = readdir(dir);
		if (entry == nullptr)
			break;
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.insert(name);
	}
	if (dir != nullptr)
		closedir(dir);
	return names;
}

// The window rectangle is in screen coordinates, the others in those of the parent view. BRect
// edges are inclusive, so a window from 5 to 1018 pairs with a background from 0 to 1013.
struct Layout {
	int32 width, height;
	BRect window, left, right, leftField, rightField, background;
};

// The skip and the fatal assertions leave only this function, so a caller should put nothing after
// it that depends on their success.
void check_layout(const Layout& expected)
{
	VantoHarness vanto(expected.width, expected.height);
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());

	kit_test::WindowInfo info;
	ASSERT_TRUE(kit_test::FindWindow("Vanto", &info));
	expect_rect(info.frame, expected.window);
	vanto.Locked([&] {
		VantoWindow* window = vanto.Window();
		expect_rect(window->Frame(), expected.window);
		EXPECT_TRUE(window->Flags() & B_NOT_RESIZABLE);
		expect_rect(top_level(FileWindow->fileList)->Frame(), expected.left);
		expect_rect(top_level(FileWindow2->fileList)->Frame(), expected.right);
		expect_rect(window->leftPathField->Frame(), expected.leftField);
		expect_rect(window->rightPathField->Frame(), expected.rightField);
		expect_rect(window->background->Frame(), expected.background);
	});
}

TEST(MainWindowLayout, On1024x768)
{
	check_layout({1024, 768, BRect(5, 24, 1018, 762), BRect(0, 37, 490, 548),
		BRect(507, 37, 998, 548), BRect(-4, 564, 506, 578), BRect(503, 564, 1014, 578),
		BRect(0, 0, 1013, 738)});
}

// The margins match the larger screen: path fields start 16 below the panes (396 - 380, 564 -
// 548), and the right pane ends 15 before the background does (789 - 774, 1013 - 998).
TEST(MainWindowLayout, On800x600)
{
	check_layout({800, 600, BRect(5, 24, 794, 594), BRect(0, 37, 378, 380),
		BRect(395, 37, 774, 380), BRect(-4, 396, 394, 410), BRect(391, 396, 790, 410),
		BRect(0, 0, 789, 570)});
}

// The left path field begins 4 pixels left of the window: its text starts
// inside the part that shows, whole. The right field, wholly inside, shows
// the same text: its first character's pixels are the ones the left field
// must show too (the columns from the first with ink on, in the field's
// rows; dark is ink).
TEST(MainWindow, TheLeftPathFieldShowsItsFirstCharacterWhole)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	BRect left, right;
	vanto.Locked([&] {
		VantoWindow* window = vanto.Window();
		window->leftPathField->SetText("/usr/share");
		window->rightPathField->SetText("/usr/share");
		left = window->leftPathField->Frame();
		right = window->rightPathField->Frame();
	});
	ASSERT_LT(left.left, 0);
	ASSERT_TRUE(kit_test::WaitForIdle());
	// The ink of the first glyph: 6 columns from the first dark one.
	auto glyph = [&](BRect field, float from) {
		BRect area(from, field.top, from + 23, field.bottom);
		std::vector<uint32> pixels = kit_test::WindowPixels(vanto.Window(), area);
		int32 width = 24, height = (int32)area.Height() + 1;
		auto dark = [&](int32 x, int32 y) {
			uint32 p = pixels[(size_t)y * width + x];
			return ((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)) < 3 * 128;
		};
		std::string ink;
		int32 first = -1;
		for (int32 x = 0; x < width && first < 0; x++) {
			for (int32 y = 0; y < height; y++) {
				if (dark(x, y))
					first = x;
			}
		}
		for (int32 y = 0; first >= 0 && y < height; y++) {
			for (int32 x = first; x < first + 6 && x < width; x++)
				ink += dark(x, y) ? '#' : '.';
			ink += '\n';
		}
		return std::make_pair(first, ink);
	};
	// The right field's well has a dark border: its text starts 3 pixels in.
	auto [rightFirst, rightInk] = glyph(right, right.left + 3);
	auto [leftFirst, leftInk] = glyph(left, 0);
	ASSERT_GE(rightFirst, 0) << "the right field shows no text";
	EXPECT_GT(leftFirst, 0) << "the first character touches the window's edge";
	EXPECT_EQ(leftInk, rightInk);
}

TEST(MainWindow, StartsWithBothPanesOnTheRootAndTheLeftOneActive)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	EXPECT_EQ(vanto.PathText(1), "/");
	EXPECT_EQ(vanto.PathText(2), "/");
	int32 active = 0;
	vanto.Locked([&] { active = vanto.Window()->activePane; });
	EXPECT_EQ(active, 1);

	std::set<std::string> onDisk = directory_names("/");
	for (int32 pane : {1, 2}) {
		SCOPED_TRACE(pane);
		std::vector<std::string> names = vanto.Names(pane);
		ASSERT_FALSE(names.empty());
		EXPECT_EQ(names[0], "/ Parent Directory");
		std::set<std::string> listed(names.begin() + 1, names.end());
		// A set merges equal names, so a repeated row makes it smaller than the row count without
		// the parent row. Comparing the sets alone would miss that.
		EXPECT_EQ(listed.size(), names.size() - 1) << "an entry was listed twice";
		EXPECT_EQ(listed, onDisk);
	}
}

TEST(MainWindow, CommandButtonsCarryTheirLabelsAndCodes)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	vanto.Locked([&] {
		VantoView* view = vanto.Window()->background;
		int32 blank = 0;
		for (int32 i = 0; i < kCommandButtonCount; i++) {
			BButton* button = view->commandButtons[i];
			EXPECT_STREQ(button->Label(), buttonconfig[i].label);
			EXPECT_EQ(button->Message()->what, buttonconfig[i].code);
			expect_rect(button->Frame(), view->FrameOf(i));
			if (buttonconfig[i].label[0] == '\0') {
				blank++;
				EXPECT_EQ(buttonconfig[i].code, (uint32)Name);
			}
		}
		EXPECT_EQ(blank, 23);
		// The panel on a 1024x768 screen.
		expect_rect(view->FrameOf(0), BRect(126.675f, 582, 253.35f, 609));
		// Seven buttons make a row, each 126.675 wide and 27 high, with the first column left free
		// for volumes. Index 34 is row 4, column 6: left is 7 * 126.675 = 886.725, top is 582 + 4
		// * 27 = 690.
		expect_rect(view->FrameOf(34), BRect(886.725f, 690, 1013.4f, 717));
		expect_rect(view->FrameOf(35), BRect(126.675f, 717, 253.35f, 744));
		// An index past either end gives a rectangle whose right edge lies left of its left one,
		// which BRect treats as invalid.
		expect_rect(view->FrameOf(36), BRect(0, 0, -1, -1));
		expect_rect(view->FrameOf(-1), BRect(0, 0, -1, -1));
		// Volume frames are relative to the volume area and stack downwards, so the last slot
		// starts at 39 * 27 = 1053.
		expect_rect(view->volframe(39), BRect(0, 1053, 111.675f, 1080));
		expect_rect(view->volframe(40), BRect(0, 0, -1, -1));
		expect_rect(view->volumeArea->Frame(), BRect(0, 582, 111.675f, 767));
		expect_rect(view->noticeLine->Frame(), BRect(0, 19, 1023, 35));
	});
}

TEST(MainWindow, OneVolumeButtonPerPersistentVolume)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	vanto.Locked([&] {
		VantoWindow* window = vanto.Window();
		int32 persistent = 0;
		// Counting stops at the first entry that is not persistent, so the persistent volumes have
		// to fill the front of the table.
		while (window->volumes[persistent].IsPersistent())
			persistent++;
		EXPECT_GE(persistent, 1);
		BView* area = window->background->volumeArea;
		// There are only 40 slots, so 45 volumes would still give 40 buttons.
		ASSERT_EQ(area->CountChildren(), std::min<int32>(persistent, 40));
		for (int32 k = 0; k < area->CountChildren(); k++) {
			BButton* button = dynamic_cast<BButton*>(area->ChildAt(k));
			ASSERT_NE(button, nullptr);
			char name[B_FILE_NAME_LENGTH];
			window->volumes[k].GetName(name);
			EXPECT_STREQ(button->Label(), name);
			EXPECT_EQ(button->Message()->what, (uint32)MHD1);
			// The default of -1 matches no index, so a message without the field fails even for
			// the first button, where 0 is expected.
			EXPECT_EQ(button->Message()->GetInt32("Device_Number", -1), k);
			expect_rect(button->Frame(), window->background->volframe(k));
		}
	});
}

TEST(MainWindow, TheNoticeLineShowsTheNextNoticeAtEveryPulse)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	auto notice = [&] {
		std::string text;
		// The text is copied while the window is locked, since a later pulse may replace it.
		vanto.Locked([&] { text = vanto.Window()->background->noticeLine->Text(); });
		return text;
	};
	EXPECT_EQ(notice(), kRightsNotice);
	int64 rate = 0;
	vanto.Locked([&] { rate = vanto.Window()->PulseRate(); });
	// The rate is in microseconds.
	EXPECT_EQ(rate, 8000000);

	// The window's own pulse, eight seconds after start.
	EXPECT_TRUE(WaitUntil([&] { return notice() == kNotices[0]; }, 30000000));
	// Then a full turn of the table, on pulses posted to the window, comes
	// back to line 0 (the 14th pulse).
	for (int32 step = 1; step <= kNoticeCount; step++) {
		// The next pulse is posted only after the previous line was seen, so no line is replaced
		// before its check. At the last step the remainder is 0, which is the first line again.
		vanto.Window()->PostMessage(B_PULSE);
		EXPECT_TRUE(WaitUntil([&] { return notice() == kNotices[step % kNoticeCount]; })) << step;
	}
}

TEST(MainWindow, ABlankButtonOnlyPrintsTheDefaultTrace)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	// The sum covers both panes: if it is unchanged after the click, neither has completed another
	// listing.
	int32 completed = vanto.Completed(1) + vanto.Completed(2);
	testing::internal::CaptureStdout();
	vanto.ClickButton("");   // the first blank one
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	// The text is matched letter by letter, so its spelling here has to stay the same as in the
	// printed trace.
	EXPECT_NE(out.find("Vanto WindowDefault REFS RECEVIED !!!!!"), std::string::npos);
	EXPECT_EQ(vanto.Completed(1) + vanto.Completed(2), completed);
	EXPECT_EQ(vanto.PathText(1), "/");
}

TEST(MainWindow, QuitButtonEndsTheApplication)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	// No wait for idle here: it looks at the application while it goes.
	BPoint where = vanto.ButtonPoint("Quit");
	kit_test::Click(where.x, where.y);
	EXPECT_TRUE(kit_test::WaitForWindowGone("Vanto"));
	// The window can vanish before the application object does, so its end is awaited separately.
	EXPECT_TRUE(WaitUntil([&] { return vanto.App() == nullptr; }));
}

}  // namespace
