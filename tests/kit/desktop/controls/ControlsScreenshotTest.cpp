// One of each control and a column list on a real X server (run under
// Xvfb): the window is read back from the screen and saved as
// screenshots/controls.png in the build directory, with a second picture
// of an open menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Gallery.h"
#include "OS.h"
#include "TestDisplay.h"
#include "WaitUntil.h"
#include "XScreen.h"

namespace {

TEST(ControlsScreenshot, OneOfEachOnTheDesktop)
{
	XScreen x;
	if (getenv("DISPLAY") == nullptr || !x.IsOpen())
		GTEST_SKIP() << "needs an X server (run under xvfb-run)";
	ASSERT_FALSE(kit_test::IsHeadless());

	const int width = 700, height = 300;
	gallery::Window* window = new gallery::Window(BRect(60, 60, 60 + width - 1, 60 + height - 1));
	window->Show();
	ASSERT_TRUE(kit_test::WaitForIdle());
	int left = 0, top = 0;
	ASSERT_TRUE(WaitUntil([&] { return x.FindWindow("Controls gallery", &left, &top); }));

	// The panel grey of the background and the blue of a selected row show.
	BPoint grey, selected;
	ASSERT_TRUE(window->Lock());
	grey = BPoint(5, 290);
	selected = window->columns->ConvertToScreen(BPoint(200, window->columns->ItemFrame(2).top + 3));
	selected -= window->Frame().LeftTop();
	window->Unlock();
	EXPECT_TRUE(WaitUntil([&] {
		return x.Pixel(left + grey.x, top + grey.y) == make_color(216, 216, 216)
			&& x.Pixel(left + selected.x, top + selected.y) == make_color(49, 61, 225);
	}));

	std::string dir = std::string(TEST_BINARY_DIR) + "/screenshots";
	std::filesystem::create_directories(dir);
	std::string path = dir + "/controls.png";
	ASSERT_TRUE(x.SavePNG(left, top, width, height, path));
	EXPECT_GT(std::filesystem::file_size(path), 1000u);

	// An open menu.
	ASSERT_TRUE(window->Lock());
	window->menuBar->_OpenTitle(0, true);
	window->Unlock();
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_TRUE(WaitUntil([&] {
		return x.Pixel(left + 20, top + 28) == make_color(49, 61, 225);
	}));
	ASSERT_TRUE(x.SavePNG(left, top, width, height, dir + "/controls-menu.png"));

	ASSERT_TRUE(window->Lock());
	window->Quit();
}

} // namespace
