// The about window as Vanto opens it: where it stands, what it shows pixel
// by pixel (bands, icon, picture, text), how many open, that opening and
// closing many leaves nothing behind, and requests that meet the
// application's quit.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <AppFileInfo.h>
#include <Application.h>
#include <Bitmap.h>
#include <File.h>
#include <Font.h>
#include <Messenger.h>
#include <TestDisplay.h>
#include <View.h>

#include "AboutPixels.h"
#include "MessageCodes.h"
#include "VantoAboutView.h"
#include "VantoAboutWindow.h"
#include "VantoHarness.h"
#include "theImage.h"

using namespace vanto_test;

namespace {

struct Screen {
	int32 width, height;
	BRect about;
};

class AboutFrame : public ::testing::TestWithParam<Screen> {};

TEST_P(AboutFrame, OpensAtStartCentredWithItsViewAndTrace)
{
	const Screen& screen = GetParam();
	testing::internal::CaptureStdout();
	std::string out;
	{
		VantoHarness vanto(screen.width, screen.height, VantoHarness::kKeepAbout);
		if (!vanto.Usable()) {
			testing::internal::GetCapturedStdout();
			GTEST_SKIP() << "this process already has a display of another size";
		}
		ASSERT_TRUE(vanto.Started());
		std::vector<kit_test::WindowInfo> about = WindowsTitled(kAboutTitle);
		ASSERT_EQ(about.size(), 1u);
		ExpectRect(about[0].frame, screen.about);
		EXPECT_TRUE(about[0].floating);
		// In front of the main window.
		EXPECT_EQ(kit_test::Windows().front().title, kAboutTitle);

		EXPECT_TRUE(WithLockedWindow(WindowMessenger(kAboutTitle), [&](BWindow* window) {
			EXPECT_NE(dynamic_cast<VantoAboutWindow*>(window), nullptr);
			EXPECT_EQ(window->Type(), B_FLOATING_WINDOW);
			EXPECT_EQ(window->Flags(), (uint32)(B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE
				| B_NOT_MINIMIZABLE));
			ASSERT_EQ(window->CountChildren(), 1);
			BView* view = window->ChildAt(0);
			EXPECT_NE(dynamic_cast<VantoAboutView*>(view), nullptr);
			EXPECT_STREQ(view->Name(), "About View");
			ExpectRect(view->Frame(), BRect(0, 0, 390, 190));
			EXPECT_EQ(view->ResizingMode(), (uint32)B_FOLLOW_ALL_SIDES);
			EXPECT_EQ(view->Flags(), (uint32)(B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW));
		}));
		vanto.Locked([&] { ExpectRect(vanto.Window()->aboutFrame, BRect(0, 0, 390, 190)); });
		fflush(stdout);
		out = testing::internal::GetCapturedStdout();
	}
	EXPECT_NE(out.find("About Window Started\n"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Screens, AboutFrame, ::testing::Values(
	Screen{1024, 768, BRect(311, 283, 701, 473)},
	Screen{640, 480, BRect(119, 139, 509, 329)}),
	[](const ::testing::TestParamInfo<Screen>& info) {
		return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
	});

// The window's presented pixels, with the bands, icon, picture and text
// the view should have drawn.
class AboutPixels : public ::testing::Test {
protected:
	void SetUp() override
	{
		fVanto.reset(new VantoHarness(1024, 768, VantoHarness::kKeepAbout));
		if (!fVanto->Usable())
			GTEST_SKIP() << "this process already has a display of another size";
		ASSERT_TRUE(fVanto->Started());
		ASSERT_TRUE(kit_test::WaitForIdle());
		ASSERT_TRUE(kit_test::FindWindow(kAboutTitle, &fInfo));
		fPixels = about_test::ReadWindow(fInfo.window);
		ASSERT_EQ(fPixels.size(), (size_t)about_test::kWidth * about_test::kHeight);
		kit_test::SaveWindowPNG(fInfo.window, ScreenshotPath("about.png").c_str());
	}

	rgb_color At(int32 x, int32 y) const { return about_test::At(fPixels, x, y); }

	std::unique_ptr<VantoHarness> fVanto;
	kit_test::WindowInfo fInfo;
	std::vector<uint32> fPixels;
};

TEST_F(AboutPixels, BandsBlendOverTheViewColour)
{
	about_test::ExpectBands(fPixels);
	// Beside the picture and under no text: the view colour itself.
	EXPECT_TRUE(about_test::Near(At(380, 60), about_test::kViewColour, 0));
}

TEST_F(AboutPixels, TheIconStandsOverTheLeftBand)
{
	app_info info;
	ASSERT_EQ(be_app->GetAppInfo(&info), B_OK);
	BFile file(&info.ref, B_READ_ONLY);
	BAppFileInfo appInfo(&file);
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	ASSERT_EQ(appInfo.GetIcon(&icon, B_LARGE_ICON), B_OK);
	const uint8* bits = (const uint8*)icon.Bits();
	int32 transparent = 0, overBand = 0;
	for (int32 y = 0; y < 32; y++) {
		for (int32 x = 0; x < 32; x++) {
			uint8 index = bits[y * icon.BytesPerRow() + x];
			int32 wx = 35 + x, wy = 15 + y;
			rgb_color expected;
			if (index == B_TRANSPARENT_MAGIC_CMAP8) {
				transparent++;
				expected = wx <= 50 ? about_test::LeftBand() : about_test::kViewColour;
			} else {
				expected = system_colors()[index];
				if (wx <= 50)
					overBand++;
			}
			ASSERT_TRUE(about_test::Near(At(wx, wy), expected, 2))
				<< "icon pixel " << x << "," << y;
		}
	}
	// The icon has both kinds of pixel, and covers part of the band.
	EXPECT_GT(transparent, 0);
	EXPECT_GT(overBand, 100);
}

// Where no text is drawn the picture shows exactly; where text is, black
// ink can only darken it. Its last rows lie under text lines 1 and 3 and
// show between their letters.
TEST_F(AboutPixels, TheWholePictureShowsUnderAndBesideTheText)
{
	std::vector<BRect> text = about_test::TextBoxes();
	std::vector<int32> exactInRow(kTheImageHeight, 0);
	for (int32 y = 0; y < kTheImageHeight; y++) {
		for (int32 x = 0; x < kTheImageWidth; x++) {
			const unsigned char* source = theImage + (y * kTheImageWidth + x) * 3;
			rgb_color expected = make_color(source[0], source[1], source[2]);
			rgb_color seen = At(80 + x, y);
			BPoint p(80 + x, y);
			if (std::none_of(text.begin(), text.end(), [&](BRect r) { return r.Contains(p); })) {
				ASSERT_TRUE(about_test::Near(seen, expected, 0))
					<< "picture pixel " << x << "," << y << ": " << about_test::Text(seen)
					<< " instead of " << about_test::Text(expected);
			} else {
				ASSERT_TRUE(seen.red <= expected.red + 1 && seen.green <= expected.green + 1
					&& seen.blue <= expected.blue + 1)
					<< "picture pixel " << x << "," << y << " under text: " << about_test::Text(seen)
					<< " over " << about_test::Text(expected);
			}
			if (about_test::Near(seen, expected, 0))
				exactInRow[y]++;
		}
	}
	for (int32 y = 0; y < kTheImageHeight; y++)
		EXPECT_GT(exactInRow[y], kTheImageWidth / 2) << "picture row " << y;
	// The picture ends where it should: the view colour lies around it.
	for (int32 y : {0, 60, 129}) {
		EXPECT_TRUE(about_test::Near(At(79, y), about_test::kViewColour, 0)) << y;
		EXPECT_TRUE(about_test::Near(At(367, y), about_test::kViewColour, 0)) << y;
	}
}

TEST_F(AboutPixels, TextInkLiesWhereThePenPositionsSay)
{
	about_test::ExpectTextAtPens(fPixels);
}

// "About Vanto" pressed three times: three windows, one on top of the other.
TEST(AboutRequests, ThreeRequestsOpenThreeWindows)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	ASSERT_TRUE(WindowsTitled(kAboutTitle).empty());
	for (int32 i = 1; i <= 3; i++) {
		vanto.ClickButton("About Vanto");
		ASSERT_TRUE(WaitUntil([&] { return (int32)WindowsTitled(kAboutTitle).size() == i; }));
	}
	std::vector<kit_test::WindowInfo> about = WindowsTitled(kAboutTitle);
	for (const kit_test::WindowInfo& info : about)
		ExpectRect(info.frame, BRect(311, 283, 701, 473));
	EXPECT_NE(about[0].window, about[1].window);
	EXPECT_NE(about[1].window, about[2].window);
	EXPECT_NE(about[0].window, about[2].window);

	// Closing the front one leaves the two others.
	ASSERT_TRUE(CloseWindow(kAboutTitle));
	EXPECT_EQ(WindowsTitled(kAboutTitle).size(), 2u);
}

// The menu's "About", chosen twice through its shortcut, opens two windows.
TEST(AboutRequests, TheMenuItemTwiceOpensTwoWindows)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	for (size_t i = 1; i <= 2; i++) {
		// The about window takes the keyboard when it opens: the main window
		// is made active again by a click on its notice line.
		BPoint notice = vanto.ScreenPoint(vanto.Window()->background, BPoint(300, 27));
		kit_test::Click(notice.x, notice.y);
		ASSERT_TRUE(kit_test::WaitForIdle());
		kit_test::Shortcut('a');
		ASSERT_TRUE(WaitUntil([&] { return WindowsTitled(kAboutTitle).size() == i; }));
	}
}

// What the process holds: bytes allocated, threads, open descriptors.
struct Holdings {
	size_t bytes;
	int32 threads;
	int32 descriptors;
};

int32 count_entries(const char* path)
{
	int32 count = 0;
	DIR* dir = opendir(path);
	while (dir != nullptr && readdir(dir) != nullptr)
		count++;
	if (dir != nullptr)
		closedir(dir);
	return count;
}

Holdings holdings()
{
	struct mallinfo2 info = mallinfo2();
	return Holdings{info.uordblks + info.hblkhd, count_entries("/proc/self/task"),
		count_entries("/proc/self/fd")};
}

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	return true;
#else
	return false;
#endif
}

// Opens n about windows through the main window, waits until all are drawn,
// then closes them and waits until all are gone.
void open_and_close(int32 n)
{
	BMessenger main = WindowMessenger("Vanto");
	for (int32 i = 0; i < n; i++)
		ASSERT_EQ(main.SendMessage(B_ABOUT_REQUESTED), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return (int32)WindowsTitled(kAboutTitle).size() == n; }));
	ASSERT_TRUE(kit_test::WaitForIdle());
	for (const kit_test::WindowInfo& info : WindowsTitled(kAboutTitle))
		BMessenger(nullptr, info.window).SendMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntil([] { return WindowsTitled(kAboutTitle).empty(); }));
	ASSERT_TRUE(kit_test::WaitForIdle());
	// A window's thread ends after it leaves the screen.
	ASSERT_TRUE(WaitUntil([] { return be_app->CountWindows() == 1; }));
}

TEST(AboutRequests, FiftyWindowsOpenedAndClosedLeaveNothingBehind)
{
	VantoHarness vanto;
	if (!vanto.Usable())
		GTEST_SKIP() << "this process already has a display of another size";
	ASSERT_TRUE(vanto.Started());
	// The first round fills the caches of fonts, drawing and window records
	// as far as 50 windows at once need them.
	Holdings start = holdings();
	open_and_close(50);
	// Threads end a moment after their windows are gone.
	Holdings before;
	ASSERT_TRUE(WaitUntil([&] { before = holdings(); return before.threads <= start.threads; }))
		<< start.threads << " -> " << before.threads << " threads";
	open_and_close(50);
	// 50 windows hold about 15 MB of pixels while open; one window's pixels
	// (300 KB) or 5 KB for each window kept would pass this margin. What the
	// windows held may go back a moment after their threads end (under load
	// 1-4 MB were still in use at the first look), so the margin is waited
	// for, as the threads are: a window kept never gets under it.
	auto bytesKept = [&](const Holdings& now) {
		return sanitized() || (long)now.bytes - (long)before.bytes < 256L * 1024;
	};
	Holdings after;
	EXPECT_TRUE(WaitUntil([&] {
		after = holdings();
		return after.threads <= before.threads && after.descriptors <= before.descriptors
			&& bytesKept(after);
	})) << "threads " << before.threads << " -> " << after.threads << ", descriptors "
		<< before.descriptors << " -> " << after.descriptors << ", bytes in use " << before.bytes
		<< " -> " << after.bytes;
}

// An about or preferences request and the application's quit arriving
// together: the application still ends, with every window closed.
struct QuitRace {
	const char* name;
	std::vector<uint32> toWindow;     // posted to the main window, in order
	bool quitFirst;                   // the quit is posted before them
};

class RequestsWhileQuitting : public ::testing::TestWithParam<QuitRace> {};

TEST_P(RequestsWhileQuitting, TheApplicationEndsWithEveryWindowClosed)
{
	const QuitRace& race = GetParam();
	{
		VantoHarness vanto;
		if (!vanto.Usable())
			GTEST_SKIP() << "this process already has a display of another size";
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

INSTANTIATE_TEST_SUITE_P(Races, RequestsWhileQuitting, ::testing::Values(
	QuitRace{"AboutThenQuit", {B_ABOUT_REQUESTED}, false},
	QuitRace{"PreferencesThenQuit", {MPRW}, false},
	QuitRace{"ManyThenQuit", {B_ABOUT_REQUESTED, MPRW, B_ABOUT_REQUESTED, MPRW}, false},
	QuitRace{"QuitThenAbout", {B_ABOUT_REQUESTED, B_ABOUT_REQUESTED}, true},
	QuitRace{"QuitThenPreferences", {MPRW, MPRW}, true}),
	[](const ::testing::TestParamInfo<QuitRace>& info) { return std::string(info.param.name); });

} // namespace
