// The main window's commands that open other windows: the version alert
// (its "Quit" and Escape only close it), `MZFF` (nothing), the open-file
// panel with its answer, good and bad, and the windows they build while
// the application quits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <Alert.h>
#include <Button.h>
#include <Entry.h>
#include <FilePanel.h>
#include <ListView.h>
#include <Message.h>
#include <Messenger.h>
#include <TestDisplay.h>

#include "MessageCodes.h"
#include "TempDir.h"
#include "VantoHarness.h"

using namespace vanto_test;

namespace {

// The shown alert (the only window without a title), as a messenger.
BMessenger alert_messenger()
{
	for (const kit_test::WindowInfo& info : kit_test::Windows()) {
		if (info.title.empty())
			return BMessenger(nullptr, info.window);
	}
	return BMessenger();
}

bool alert_shown()
{
	return alert_messenger().IsValid();
}

// Closes an alert left open (a failed check), so that the application's
// quit does not wait for it: the main window is blocked until it goes.
struct CloseAlertLeftOpen {
	~CloseAlertLeftOpen()
	{
		BMessenger alert = alert_messenger();
		if (alert.IsValid()) {
			alert.SendMessage(B_QUIT_REQUESTED);
			WaitUntil([] { return !alert_shown(); });
		}
	}
};

enum Dismissal { kEscape, kClickQuit };

class VersionAlert : public ::testing::TestWithParam<Dismissal> {};

TEST_P(VersionAlert, OnlyClosesAndTheMainWindowCarriesOn)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	CloseAlertLeftOpen closeAlert;
	BMessenger main = WindowMessenger("Vanto");
	ASSERT_EQ(main.SendMessage(MVOP), B_OK);
	// No WaitForIdle while the alert is up: the main window is blocked.
	ASSERT_TRUE(WaitUntil(alert_shown));

	BPoint quit(-1, -1);
	ASSERT_TRUE(WithLockedWindow(alert_messenger(), [&](BWindow* window) {
		BAlert* alert = dynamic_cast<BAlert*>(window);
		ASSERT_NE(alert, nullptr);
		EXPECT_STREQ(alert->Title(), "");
		EXPECT_EQ(alert->Type(), B_INFO_ALERT);
		ASSERT_EQ(alert->CountButtons(), 1);
		EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Quit");
		EXPECT_EQ(alert->Shortcut(0), B_ESCAPE);
		BRect bounds = alert->ButtonAt(0)->Bounds();
		quit = alert->ButtonAt(0)->ConvertToScreen(
			BPoint(bounds.Width() / 2, bounds.Height() / 2));
	}));
	if (GetParam() == kEscape) {
		// To look at: build/screenshots/version-alert.png (once it has drawn).
		kit_test::WindowInfo info;
		for (const kit_test::WindowInfo& w : kit_test::Windows()) {
			if (w.title.empty())
				info = w;
		}
		WaitUntil([&] {
			rgb_color c = kit_test::WindowPixel(info.id, 5, 5);
			return c.alpha != 0;
		});
		kit_test::SaveWindowPNG(info.window, ScreenshotPath("version-alert.png").c_str());
	}

	// The main window waits for the alert: a request posted now is handled
	// once the alert has gone.
	ASSERT_EQ(main.SendMessage(B_ABOUT_REQUESTED), B_OK);
	if (GetParam() == kEscape)
		kit_test::Key(B_ESCAPE);
	else
		kit_test::Click(quit.x, quit.y);
	ASSERT_TRUE(WaitUntil([] { return !alert_shown(); }));
	EXPECT_TRUE(WaitUntil([] { return WindowsTitled(kAboutTitle).size() == 1; }));
	EXPECT_TRUE(kit_test::WaitForIdle());
	EXPECT_TRUE(kit_test::FindWindow("Vanto"));
	EXPECT_NE(vanto.App(), nullptr);
	EXPECT_TRUE(main.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Dismissals, VersionAlert, ::testing::Values(kEscape, kClickQuit),
	[](const ::testing::TestParamInfo<Dismissal>& info) {
		return std::string(info.param == kEscape ? "Escape" : "ClickQuit");
	});

// The version alert and the make-directory dialog asked for while the
// application quits: the window built on the main window's thread is closed
// by the quit, once built, also when it came after the quit had begun (the
// alert then holds the main window in its question until the quit closes
// it), and the application ends with every window closed.
struct QuitRace {
	const char* name;
	std::vector<uint32> toWindow;   // posted to the main window, in order
	bool quitFirst;                 // the quit is posted before them
};

class CommandsWhileQuitting : public ::testing::TestWithParam<QuitRace> {};

TEST_P(CommandsWhileQuitting, TheApplicationEndsWithEveryWindowClosed)
{
	const QuitRace& race = GetParam();
	{
		VantoHarness vanto;
		ASSERT_TRUE(vanto.Started());
		BMessenger main = WindowMessenger("Vanto");
		BMessenger app(be_app);
		if (race.quitFirst)
			app.SendMessage(B_QUIT_REQUESTED);
		for (uint32 what : race.toWindow)
			main.SendMessage(what);
		if (!race.quitFirst)
			app.SendMessage(B_QUIT_REQUESTED);
		ASSERT_TRUE(WaitUntil([&] { return vanto.App() == nullptr; }));
	}
	EXPECT_TRUE(kit_test::Windows().empty());
}

INSTANTIATE_TEST_SUITE_P(Races, CommandsWhileQuitting,
	::testing::Values(QuitRace{"AlertThenQuit", {MVOP}, false},
		QuitRace{"QuitThenAlert", {MVOP}, true},
		QuitRace{"MakeDirThenQuit", {MMDC, MMDC}, false},
		QuitRace{"QuitThenMakeDir", {MMDC, MMDC}, true},
		QuitRace{"QuitThenMakeDirAndAlert", {MMDC, MVOP}, true}),
	[](const ::testing::TestParamInfo<QuitRace>& info) { return std::string(info.param.name); });

// Everything a command could change that a user would see.
struct Snapshot {
	std::vector<std::string> windows;
	std::vector<std::string> left, right;
	std::string leftPath, rightPath;
	int32 activePane, leftCount, rightCount;

	bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const VantoHarness& vanto)
{
	Snapshot s;
	for (const kit_test::WindowInfo& info : kit_test::Windows())
		s.windows.push_back(info.title);
	s.left = vanto.Names(1);
	s.right = vanto.Names(2);
	s.leftPath = vanto.PathText(1);
	s.rightPath = vanto.PathText(2);
	vanto.Locked([&] {
		s.activePane = vanto.Window()->activePane;
		s.leftCount = vanto.Window()->leftCount;
		s.rightCount = vanto.Window()->rightCount;
	});
	return s;
}

TEST(ZipFile, ChangesNothing)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	// A selection in the right pane, so that there is something to keep.
	kit_test::Click(vanto.RowPoint(2, 1).x, vanto.RowPoint(2, 1).y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	Snapshot before = snapshot(vanto);
	ASSERT_EQ(before.activePane, 2);

	testing::internal::CaptureStdout();
	ASSERT_EQ(WindowMessenger("Vanto").SendMessage(MZFF), B_OK);
	ASSERT_TRUE(kit_test::WaitForIdle());
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "");
	EXPECT_TRUE(snapshot(vanto) == before);
}

// The panel opened through the main window, and its window as a messenger.
BMessenger open_panel(const VantoHarness& vanto, const std::string& directory)
{
	BWindow* window = nullptr;
	vanto.Locked([&] {
		vanto.Window()->panel();
		if (vanto.Window()->filePanel != nullptr) {
			vanto.Window()->filePanel->SetPanelDirectory(directory.c_str());
			window = vanto.Window()->filePanel->Window();
		}
	});
	if (window == nullptr || !kit_test::WaitForWindow("Open"))
		return BMessenger();
	return BMessenger(nullptr, window);
}

bool panel_kept(const VantoHarness& vanto)
{
	bool kept = true;
	vanto.Locked([&] { kept = vanto.Window()->filePanel != nullptr; });
	return kept;
}

std::string canonical(const std::string& path)
{
	return std::filesystem::canonical(path).string();
}

TEST(OpenPanel, TheAnswerPrintsItsTracesAndDestroysThePanel)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	dir.Write("chosen.txt", "data");

	testing::internal::CaptureStdout();
	BMessenger panel = open_panel(vanto, dir.Path());
	ASSERT_TRUE(panel.IsValid());
	ASSERT_TRUE(kit_test::WaitForIdle());
	// Row 0 is the way up, row 1 the file.
	BPoint row(-1, -1);
	ASSERT_TRUE(WithLockedWindow(panel, [&](BWindow* window) {
		BListView* list = dynamic_cast<BListView*>(window->FindView("_entries_"));
		ASSERT_NE(list, nullptr);
		ASSERT_EQ(list->CountItems(), 2);
		BRect frame = list->ItemFrame(1);
		row = list->ConvertToScreen(BPoint(frame.left + 60, frame.top + frame.Height() / 2));
	}));
	kit_test::DoubleClick(row.x, row.y);
	EXPECT_TRUE(WaitUntil([&] { return !panel_kept(vanto); }));
	EXPECT_TRUE(kit_test::WaitForWindowGone("Open"));
	EXPECT_FALSE(panel.IsValid());
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("loader panel.\nTa REF \nSource chosen.txt\n>Entry pathname:  "
		+ canonical(dir.Path()) + "/chosen.txt \n"), std::string::npos) << out;
}

// Answers the panel could not have sent: no "refs", or an entry that has
// gone (its directory kept or gone too); or an answer with no panel open.
struct Answer {
	const char* name;
	bool withPanel;
	bool withRef;
	bool removeFile;
	bool removeDirectory;
	bool printsPath;
};

class OddAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(OddAnswer, PrintsWhatItCanAndDestroysThePanel)
{
	const Answer& answer = GetParam();
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	std::string sub = dir.MakeDir("sub");
	std::string file = dir.Write("sub/gone.txt", "data");
	std::string expectedPath = canonical(sub) + "/gone.txt";
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
	if (answer.withPanel) {
		ASSERT_TRUE(open_panel(vanto, dir.Path()).IsValid());
	}
	if (answer.removeFile) {
		ASSERT_EQ(unlink(file.c_str()), 0);
	}
	if (answer.removeDirectory) {
		ASSERT_EQ(rmdir(sub.c_str()), 0);
	}

	testing::internal::CaptureStdout();
	BMessage message(refs);
	if (answer.withRef)
		message.AddRef("refs", &ref);
	ASSERT_EQ(WindowMessenger("Vanto").SendMessage(&message), B_OK);
	ASSERT_TRUE(kit_test::WaitForIdle());
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_FALSE(panel_kept(vanto));
	EXPECT_TRUE(kit_test::WaitForWindowGone("Open"));
	EXPECT_TRUE(kit_test::FindWindow("Vanto"));

	std::string expected = "Ta REF \n";
	if (answer.withRef)
		expected += "Source gone.txt\n";
	if (answer.printsPath)
		expected += ">Entry pathname:  " + expectedPath + " \n";
	EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, OddAnswer, ::testing::Values(
	Answer{"WithoutRefs", true, false, false, false, false},
	Answer{"EntryGone", true, true, true, false, true},
	Answer{"EntryAndDirectoryGone", true, true, true, true, false},
	Answer{"NoPanelOpen", false, true, false, false, true}),
	[](const ::testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

} // namespace
