// The desktop display shows its software-drawn frames through the window
// surface alone: once a window has shown what it drew, no GL, EGL or DRI
// library is in the process (left to itself, SDL backs the surface with a
// GL renderer, about 100 MB of resident memory and 100 ms at start).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "OS.h"
#include "View.h"
#include "WaitUntil.h"
#include "Window.h"
#include "XScreen.h"

namespace {

class RedView : public BView {
public:
	RedView(BRect frame) : BView(frame, "red", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
	void Draw(BRect) override
	{
		SetHighColor(220, 20, 20);
		FillRect(Bounds());
	}
};

// The first mapped library whose file name holds one of these, or "".
std::string GraphicsStackLibrary()
{
	std::ifstream maps("/proc/self/maps");
	std::string line;
	for (const char* name : {"libGL", "libEGL", "libGLX", "_dri.so", "libgallium", "libLLVM",
			 "libvulkan"}) {
		maps.clear();
		maps.seekg(0);
		while (std::getline(maps, line)) {
			size_t slash = line.rfind('/');
			if (slash != std::string::npos && line.find(name, slash) != std::string::npos)
				return line.substr(slash + 1);
		}
	}
	return "";
}

TEST(SoftwareFrames, AShownWindowLoadsNoGraphicsStack)
{
	XScreen screen;
	if (getenv("DISPLAY") == nullptr || !screen.IsOpen())
		GTEST_SKIP() << "needs an X server (run under xvfb-run)";
	setenv("KIT_DISPLAY", "desktop", 1);
	ASSERT_EQ(GraphicsStackLibrary(), "");

	const char* title = "Software frames test";
	BWindow* window = new BWindow(BRect(100, 100, 299, 199), title, B_TITLED_WINDOW,
		B_NOT_RESIZABLE);
	window->AddChild(new RedView(window->Bounds()));
	window->Show();
	int x = 0, y = 0;
	ASSERT_TRUE(WaitUntil([&] {
		if (!screen.FindWindow(title, &x, &y))
			return false;
		rgb_color c = screen.Pixel(x + 50, y + 50);
		return c.red == 220 && c.green == 20 && c.blue == 20;
	}, 20000000, 10000));
	EXPECT_EQ(GraphicsStackLibrary(), "");
	if (window->Lock())
		window->Quit();
}

} // namespace
