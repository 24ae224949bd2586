// The progress window inside the running application: its decoration
// carries the application's icon and notice line, which only the
// application's own file provides.
#include <gtest/gtest.h>

#include <TestDisplay.h>

#include "VantoHarness.h"
#include "VantoStatusWindow.h"
#include "WaitUntil.h"

namespace {

TEST(ProgressWindowInApp, TheDecorationShowsTheApplicationsIcon)
{
	vanto_test::VantoHarness app;
	if (!app.Usable())
		GTEST_SKIP() << "no headless display";
	ASSERT_TRUE(app.Started());
	BLooper* looper = nullptr;
	FileWindow->Status_Window().window.Target(&looper);
	VantoStatusWindow* window = dynamic_cast<VantoStatusWindow*>(looper);
	ASSERT_NE(window, nullptr);
	// The main window has the same title: this one is found by itself.
	ASSERT_TRUE(WaitUntil([&] { return kit_test::FindWindow(window); }));
	ASSERT_TRUE(kit_test::WaitForIdle());
	// The icon lies across the left band (35, 15 to 66, 46); without it the
	// band is one colour there.
	std::vector<uint32> icon = kit_test::WindowPixels(window, BRect(35, 15, 66, 46));
	std::vector<uint32> band = kit_test::WindowPixels(window, BRect(5, 15, 5, 46));
	ASSERT_FALSE(icon.empty());
	size_t unlike = 0;
	for (uint32 pixel : icon)
		unlike += pixel != band[0];
	EXPECT_GT(unlike, icon.size() / 4);
	// The notice line: dark text on the light bottom band, right of 100.
	std::vector<uint32> notice = kit_test::WindowPixels(window, BRect(100, 78, 360, 88));
	size_t dark = 0;
	for (uint32 pixel : notice)
		dark += ((pixel >> 16) & 0xff) < 100;
	EXPECT_GT(dark, 20u);
	if (getenv("VANTO_SHOTS") != nullptr)
		kit_test::SaveScreenPNG(getenv("VANTO_SHOTS"));
	FileWindow->CloseStatusWindow();
	EXPECT_TRUE(WaitUntil([&] { return !kit_test::FindWindow(window); }));
}

}  // namespace
