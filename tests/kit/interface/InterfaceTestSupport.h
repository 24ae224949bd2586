// Helpers for tests of views and windows on the headless display: a view
// that draws with a given function and counts its draws, and a fixture that
// owns one shown window.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Looper.h"
#include "OS.h"
#include "OneWindowTest.h"
#include "TestDisplay.h"
#include "View.h"
#include "Window.h"

class PaintView : public BView {
public:
	typedef std::function<void(BView* view, BRect update)> Painter;

	PaintView(BRect frame, Painter painter = Painter(), const char* name = "paint",
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW)
		: BView(frame, name, resizingMode, flags), fPainter(painter)
	{
	}

	void Draw(BRect update) override
	{
		draws++;
		lastUpdate = update;
		if (Window() != nullptr && find_thread(nullptr) != Window()->Thread())
			wrongThread = true;
		if (Window() != nullptr && !Window()->IsLocked())
			unlocked = true;
		if (fPainter)
			fPainter(this, update);
	}

	std::atomic<int> draws{0};
	std::atomic<bool> wrongThread{false};
	std::atomic<bool> unlocked{false};
	BRect lastUpdate;

private:
	Painter fPainter;
};

inline bool SameColor(rgb_color a, rgb_color b, int tolerance = 0)
{
	return abs(a.red - b.red) <= tolerance && abs(a.green - b.green) <= tolerance
		&& abs(a.blue - b.blue) <= tolerance;
}

inline bool SameColorExactly(rgb_color a, rgb_color b)
{
	return SameColor(a, b, 0);
}

inline std::string ColorText(rgb_color c)
{
	return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", "
		+ std::to_string(c.blue) + ")";
}

#define EXPECT_PIXEL(window, x, y, color) \
	EXPECT_PRED2(SameColorExactly, kit_test::WindowPixel(window, x, y), color) \
		<< "at (" << (x) << ", " << (y) << "): " << ColorText(kit_test::WindowPixel(window, x, y))

// One window at (50, 50), 200 by 150 pixels, shown by Show(); quit at the end.
class WindowTest : public OneWindowTest<BWindow> {
protected:
	static constexpr float kLeft = 50, kTop = 50;

	BWindow* MakeWindow(const char* title = "Test window", window_type type = B_TITLED_WINDOW,
		uint32 flags = 0, BRect frame = BRect(kLeft, kTop, kLeft + 199, kTop + 149))
	{
		fWindow = new BWindow(frame, title, type, flags);
		return fWindow;
	}
};
