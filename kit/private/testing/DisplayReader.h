// What tests read of the display: the shown windows, every window's link
// (for the idle barrier) and the pixels the windows presented. Only the test
// support reads these; the display itself has no use for them, so they live
// here as a friend of Display and stay out of the application.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Display.h"

namespace kit_private {

// A shown window as tests see it (kit_test::WindowInfo).
struct ShownWindow {
	int32 id;
	std::string title;
	BRect frame;
	bool active;
	bool floating;
	BWindow* window;
};

class DisplayReader {
public:
	// Front to back.
	static std::vector<ShownWindow> ShownWindows(Display* display);
	static std::vector<std::pair<BMessenger, std::shared_ptr<WindowLink>>> AllWindows(
		Display* display);
	// Presented pixels (0x00RRGGBB words), window coordinates. ReadWindowPixels
	// gives 0xff000000 | word, and 0 outside the window.
	static bool ReadWindowPixel(Display* display, int32 id, int32 x, int32 y, uint32* pixel);
	static bool ReadWindowPixels(Display* display, int32 id, BRect rect,
		std::vector<uint32>* pixels);
	// The composed screen at one point / row by row.
	static uint32 ScreenPixel(Display* display, int32 x, int32 y);
	static void ComposeScreen(Display* display, std::vector<uint32>* pixels, int32* width,
		int32* height);
	// 0 for a window the display does not know.
	static int32 IDOf(Display* display, const BWindow* window);
};

} // namespace kit_private
