// Vanto on a real X display (./test runs this under Xvfb, 1024x768): the
// main window stands at its frame, a click on a row and a press of "All"
// work through the X server, and a screenshot is saved for a person to look
// at (build/screenshots/vanto.png).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <Application.h>
#include <ColumnListView.h>
#include <Messenger.h>
#include <OS.h>
#include <StringView.h>
#include <TestDisplay.h>
#include <TextControl.h>

#include "HelloColumn.h"
#include "Rorivav.h"
#include "TempDir.h"
#include "VantoApp.h"
#include "VantoApplication.h"
#include "VantoView.h"
#include "VantoWindow.h"
#include "WaitUntil.h"
#include "XScreen.h"

namespace {

// The whole application under Xvfb, maybe on a slow machine: waits get 20 s,
// and look every 10 ms so as not to crowd the X server.
const bigtime_t kTimeout = 20000000, kPoll = 10000;

const char kAboutTitle[] = "Vanto - About Window";

// Vanto opens its about window at start, floating over the middle of the
// main window: the tests of the main window close it first.
class Desktop : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (getenv("DISPLAY") == nullptr)
			GTEST_SKIP() << "no X display (./test runs this under Xvfb)";
		setenv("KIT_DISPLAY", "desktop", 1);
		ASSERT_TRUE(fScreen.IsOpen());
		fRun.Start();
		ASSERT_TRUE(WaitUntil([this] { return fRun.App() != nullptr && FileWindow2 != nullptr; },
			kTimeout, kPoll));
		ASSERT_TRUE(WaitUntil([] {
			return FileWindow->CompletedListings() > 0 && FileWindow2->CompletedListings() > 0;
		}, kTimeout, kPoll));
		ASSERT_TRUE(WaitUntil([&] { return fScreen.FindWindow("Vanto", &fX, &fY, &fW, &fH); },
			kTimeout, kPoll));
		int x, y;
		ASSERT_TRUE(WaitUntil([&] { return fScreen.FindWindow(kAboutTitle, &x, &y); },
			kTimeout, kPoll));
		if (!fKeepAbout) {
			kit_test::WindowInfo about;
			ASSERT_TRUE(kit_test::FindWindow(kAboutTitle, &about));
			BMessenger(nullptr, about.window).SendMessage(B_QUIT_REQUESTED);
			ASSERT_TRUE(WaitUntil([&] { return !fScreen.FindWindow(kAboutTitle, &x, &y); },
				kTimeout, kPoll));
		}
	}
	void TearDown() override { fRun.Stop(); }

	template <typename F>
	void Locked(F f)
	{
		VantoWindow* window = fRun.App()->mainWindow;
		if (window->Lock()) {
			f(window);
			window->Unlock();
		}
	}

	// A point of a view, on the X screen.
	BPoint OnScreen(BView* view, BPoint where)
	{
		BPoint point;
		Locked([&](VantoWindow*) { point = view->ConvertToScreen(where); });
		return point;
	}

	// Shows a directory in a pane (1 left, 2 right), through its field, and
	// waits for its listing.
	bool ShowInPane(int32 pane, const std::string& path)
	{
		entry_ref ref;
		if (get_ref_for_path(path.c_str(), &ref) != B_OK)
			return false;
		Rorivav* shown = pane == 1 ? FileWindow : FileWindow2;
		int32 before = shown->CompletedListings();
		Locked([&](VantoWindow* window) {
			(pane == 1 ? window->leftPathField : window->rightPathField)->SetText(path.c_str());
			shown->GetDirectory(ref);
		});
		return WaitUntil([&] {
			return shown->CompletedListings() > before && shown->RunningListings() == 0;
		}, kTimeout, kPoll);
	}

	// A point in the Name cell of a row of a pane, on the X screen.
	BPoint Row(int32 pane, int32 index)
	{
		BPoint row;
		Locked([&](VantoWindow*) {
			ColumnListView* list = (pane == 1 ? FileWindow : FileWindow2)->fileList;
			BRect frame = list->ItemFrame(index);
			row = list->ConvertToScreen(BPoint(frame.left + 80, frame.top + frame.Height() / 2));
		});
		return row;
	}

	// Clicks a row through the X server and waits until the pane's record
	// holds it alone.
	bool SelectThroughX(int32 pane, int32 index)
	{
		BPoint row = Row(pane, index);
		snooze(300000);
		if (!XScreen::Click((int)row.x, (int)row.y))
			return false;
		return WaitUntil([&] {
			int32 count = 0, active = 0;
			Locked([&](VantoWindow* window) {
				count = pane == 1 ? window->leftCount : window->rightCount;
				active = window->activePane;
			});
			return count == 1 && active == pane;
		}, kTimeout, kPoll);
	}

	// The centre of the command button that shows this label, on the X screen.
	BPoint Button(const char* label)
	{
		BPoint point(-1, -1);
		Locked([&](VantoWindow* window) { point = vanto_test::CommandButtonCentre(window, label); });
		return point;
	}

	std::string Screenshot(const std::string& name)
	{
		std::string dirName = std::string(TEST_BINARY_DIR) + "/screenshots";
		std::filesystem::create_directories(dirName);
		return dirName + "/" + name;
	}

	bool fKeepAbout = false;
	XScreen fScreen;
	vanto_test::VantoAppThread fRun;
	int fX = 0, fY = 0, fW = 0, fH = 0;
};

TEST_F(Desktop, TheWindowStandsAtItsFrameAndTakesClicks)
{
	EXPECT_EQ(fX, 5);
	EXPECT_EQ(fY, 24);
	EXPECT_EQ(fW, 1014);   // content 5 ... 1018
	EXPECT_EQ(fH, 739);    // content 24 ... 762

	// Show a directory of our own in the right pane, through its field.
	TempDir dir;
	for (const char* name : {"alpha.txt", "beta", "gamma.png", "delta.mp3"})
		dir.Write(name, "data");
	dir.MakeDir("folder");
	ASSERT_TRUE(ShowInPane(2, dir.Path()));

	// A click on the second row of the right pane selects it.
	BPoint row = Row(2, 2);
	snooze(300000);
	EXPECT_TRUE(XScreen::Click((int)row.x, (int)row.y));
	int32 active = 0, count = 0;
	ASSERT_TRUE(WaitUntil([&] {
		Locked([&](VantoWindow* window) {
			active = window->activePane;
			count = window->rightCount;
		});
		return active == 2 && count == 1;
	}, kTimeout, kPoll));
	EXPECT_TRUE(WaitUntil([&] { return fScreen.Pixel((int)row.x + 200, (int)row.y) == Blue; },
		kTimeout, kPoll));

	// "All" selects every row of the active pane but the parent row.
	BPoint all = Button("All");
	EXPECT_TRUE(XScreen::Click((int)all.x, (int)all.y));
	ASSERT_TRUE(WaitUntil([&] {
		Locked([&](VantoWindow* window) { count = window->rightCount; });
		return count == 5;
	}, kTimeout, kPoll));
	Locked([&](VantoWindow* window) {
		for (int32 i = 0; i < 5; i++)
			EXPECT_EQ(window->rightSelection[i], i + 1);
	});

	snooze(500000);   // the last frame reaches the X server
	EXPECT_TRUE(fScreen.SavePNG(Screenshot("vanto.png")));
}

// The rename dialog through the X server: it opens at its frame over the
// main window, takes typed keys and renames on "Okay" (a screenshot of it
// open is build/screenshots/rename-dialog.png).
TEST_F(Desktop, TheRenameDialogRenamesThroughTheXServer)
{
	TempDir dir;
	dir.Write("old-name.txt", "data");
	ASSERT_TRUE(ShowInPane(2, dir.Path()));
	ASSERT_TRUE(SelectThroughX(2, 1));

	BPoint rename = Button("Rename");
	ASSERT_TRUE(XScreen::Click((int)rename.x, (int)rename.y));
	const char* title = "Enter new name for File or Directory";
	int x = 0, y = 0, w = 0, h = 0;
	ASSERT_TRUE(WaitUntil([&] { return fScreen.FindWindow(title, &x, &y, &w, &h); },
		kTimeout, kPoll));
	if (!fScreen.HasWindowManager()) {
		EXPECT_EQ(x, 311);
		EXPECT_EQ(y, 333);
	}
	EXPECT_EQ(w, 391);   // content 311 ... 701
	EXPECT_EQ(h, 91);    // content 333 ... 423

	// The name is offered selected: typing replaces it.
	snooze(300000);
	ASSERT_TRUE(XScreen::Xdotool("type --delay 20 new-name.txt"));
	snooze(500000);
	EXPECT_TRUE(fScreen.SavePNG(Screenshot("rename-dialog.png")));
	EXPECT_TRUE(fScreen.SavePNG(x, y, w, h, Screenshot("rename-dialog-only.png")));
	ASSERT_TRUE(XScreen::Click(x + 290, y + 55));
	EXPECT_TRUE(WaitUntil([&] { return !fScreen.FindWindow(title, &x, &y); }, kTimeout, kPoll));
	EXPECT_TRUE(WaitUntil([&] {
		return std::filesystem::exists(dir.Path("new-name.txt"))
			&& !std::filesystem::exists(dir.Path("old-name.txt"));
	}, kTimeout, kPoll));
}

// "Copy" through the X server: a file selected in the left pane lands with
// its data in the right pane's directory, and the right pane lists it.
TEST_F(Desktop, CopyThroughTheXServerLandsInTheOtherPane)
{
	TempDir from, to;
	std::string data(200000, 'c');
	from.Write("copied.bin", data);
	ASSERT_TRUE(ShowInPane(1, from.Path()));
	ASSERT_TRUE(ShowInPane(2, to.Path()));
	ASSERT_TRUE(SelectThroughX(1, 1));

	int32 before = FileWindow2->CompletedListings();
	BPoint copy = Button("Copy");
	ASSERT_TRUE(XScreen::Click((int)copy.x, (int)copy.y));
	ASSERT_TRUE(WaitUntil([&] {
		return FileWindow2->CompletedListings() > before && FileWindow2->RunningListings() == 0;
	}, kTimeout, kPoll));
	std::ifstream in(to.Path("copied.bin"), std::ios::binary);
	std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(got, data);
	int32 count = -1, rows = 0;
	Locked([&](VantoWindow* window) {
		count = window->leftCount;
		rows = FileWindow2->fileList->CountItems();
	});
	EXPECT_EQ(count, 0);
	EXPECT_EQ(rows, 2);
}

// A copy that fails on one of its two files says so in the notice line
// under the menu, read from the window once the copy is through, and shown
// through the X server (build/screenshots/copy-failed.png).
TEST_F(Desktop, AFailingCopySaysSoInTheNoticeLine)
{
	TempDir from, to;
	from.Write("copied.bin", "ours");
	from.Write("second.bin", "second");
	to.Write("copied.bin", "theirs");
	ASSERT_TRUE(ShowInPane(1, from.Path()));
	ASSERT_TRUE(ShowInPane(2, to.Path()));
	ASSERT_TRUE(SelectThroughX(1, 1));
	BPoint all = Button("All");
	ASSERT_TRUE(XScreen::Click((int)all.x, (int)all.y));
	ASSERT_TRUE(WaitUntil([&] {
		int32 count = 0;
		Locked([&](VantoWindow* window) { count = window->leftCount; });
		return count == 2;
	}, kTimeout, kPoll));

	BPoint copy = Button("Copy");
	ASSERT_TRUE(XScreen::Click((int)copy.x, (int)copy.y));
	const std::string expected = "Copy: 1 of 2 not copied: File exists (copied.bin)";
	std::string line;
	EXPECT_TRUE(WaitUntil([&] {
		Locked([&](VantoWindow* window) { line = window->background->noticeLine->Text(); });
		return line == expected;
	}, kTimeout, kPoll)) << line;
	EXPECT_TRUE(WaitUntil([] { return VantoWindow::RunningCommands() == 0; }, kTimeout, kPoll));
	std::ifstream in(to.Path("copied.bin"), std::ios::binary);
	std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(kept, "theirs");
	EXPECT_TRUE(std::filesystem::exists(to.Path("second.bin")));

	snooze(500000);   // the last frame reaches the X server
	EXPECT_TRUE(fScreen.SavePNG(Screenshot("copy-failed.png")));
}

// The desktop's clipboard through the keys people know: a path another X
// client holds (xclip) pastes into a path field with Ctrl+V and moves the
// pane there on Enter, and a path copied from the field with Ctrl+C is what
// the other client reads; Ctrl+A and Ctrl+V open neither the about window
// nor the version alert.
TEST_F(Desktop, PathFieldsShareTheDesktopsClipboard)
{
	TempDir dir;
	dir.Write("pasted-here.txt", "data");
	ASSERT_TRUE(XScreen::SetClipboard(dir.Path()));

	BTextControl* field = nullptr;
	Locked([&](VantoWindow* window) { field = window->leftPathField; });
	BPoint where = OnScreen(field, BPoint(100, 7));
	snooze(300000);
	// With no window manager the keyboard went nowhere when the about
	// window closed: give it to the main window as a manager would.
	ASSERT_TRUE(XScreen::Xdotool("search --name '^Vanto$' windowfocus --sync"));
	ASSERT_TRUE(XScreen::Click((int)where.x, (int)where.y));
	int32 before = FileWindow->CompletedListings();
	ASSERT_TRUE(XScreen::Xdotool("key --delay 50 ctrl+a ctrl+v Return"));
	std::string text;
	EXPECT_TRUE(WaitUntil([&] {
		Locked([&](VantoWindow*) { text = field->Text(); });
		return text == dir.Path();
	}, kTimeout, kPoll)) << text;
	EXPECT_TRUE(WaitUntil([&] {
		return FileWindow->CompletedListings() > before && FileWindow->RunningListings() == 0;
	}, kTimeout, kPoll));
	int32 rows = 0;
	Locked([&](VantoWindow*) { rows = FileWindow->fileList->CountItems(); });
	EXPECT_EQ(rows, 2);   // the parent row and pasted-here.txt
	int x, y;
	EXPECT_FALSE(fScreen.FindWindow(kAboutTitle, &x, &y));
	for (const kit_test::WindowInfo& info : kit_test::Windows())
		EXPECT_FALSE(info.title.empty()) << "the version alert is open";

	// And back: the field's text, copied, is what xclip reads.
	Locked([&](VantoWindow*) { field->SetText("/usr/share/doc"); });
	ASSERT_TRUE(XScreen::Xdotool("key --delay 50 ctrl+a ctrl+c"));
	EXPECT_TRUE(WaitUntil([&] {
		text = XScreen::Clipboard();
		return text == "/usr/share/doc";
	}, kTimeout, 100000)) << text;
}

// Vanto as it starts: the about window stands in the middle of the screen
// over the main window, showing its bands, icon, picture and text through
// the X server (screenshots: build/screenshots/start.png, about.png).
class DesktopAtStart : public Desktop {
protected:
	DesktopAtStart() { fKeepAbout = true; }
};

TEST_F(DesktopAtStart, TheAboutWindowStandsOverTheMainWindow)
{
	int x = 0, y = 0, w = 0, h = 0;
	ASSERT_TRUE(fScreen.FindWindow(kAboutTitle, &x, &y, &w, &h));
	if (!fScreen.HasWindowManager()) {
		EXPECT_EQ(x, 311);
		EXPECT_EQ(y, 283);
	}
	EXPECT_EQ(w, 391);
	EXPECT_EQ(h, 191);
	// The bands blended over the view's white, the picture's frame at its
	// left edge, and the icon's outline.
	struct Point {
		int x, y;
		rgb_color colour;
	};
	const Point points[] = {
		{20, 100, make_color(232, 223, 128)},
		{200, 188, make_color(232, 240, 128)},
		{20, 170, make_color(220, 215, 64)},
		{80, 60, make_color(208, 190, 0)},
		{35, 16, make_color(32, 32, 32)},
	};
	for (const Point& p : points) {
		EXPECT_TRUE(WaitUntil([&] {
			rgb_color c = fScreen.Pixel(x + p.x, y + p.y);
			return abs(c.red - p.colour.red) <= 2 && abs(c.green - p.colour.green) <= 2
				&& abs(c.blue - p.colour.blue) <= 2;
		}, kTimeout, kPoll)) << p.x << "," << p.y;
	}
	snooze(500000);   // the last frame reaches the X server
	EXPECT_TRUE(fScreen.SavePNG(Screenshot("start.png")));
	EXPECT_TRUE(fScreen.SavePNG(x, y, w, h, Screenshot("about.png")));
}

}  // namespace
