// The real Vanto application started as main() starts it, on a thread of its
// own so that the test thread can drive it (VantoHarness.h on the headless
// display, the desktop tests under Xvfb), and the main window's command
// buttons found by the label they show.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <Button.h>
#include <Point.h>
#include <Rect.h>

#include "VantoApplication.h"
#include "VantoButton.h"
#include "VantoView.h"
#include "VantoWindow.h"
#include "WaitUntil.h"

namespace vanto_test {

class VantoAppThread {
public:
	VantoAppThread() = default;
	VantoAppThread(const VantoAppThread&) = delete;
	VantoAppThread& operator=(const VantoAppThread&) = delete;
	~VantoAppThread() { Stop(); }

	// Runs `Vanto left right` (an empty one: no such argument).
	void Start(const std::string& left = "", const std::string& right = "")
	{
		fThread = std::thread([this, left, right] {
			VantoApplication* app = new VantoApplication(left.empty() ? nullptr : left.c_str(),
				right.empty() ? nullptr : right.c_str());
			fApp = app;
			app->Run();
			fApp = nullptr;
			delete app;
			fEnded = true;
		});
	}

	// The running application; null before it is made and once it has ended.
	VantoApplication* App() const { return fApp.load(); }

	// Asks the application to quit and waits until its thread has ended.
	void Stop()
	{
		if (!fThread.joinable())
			return;
		// One still being made would never hear a quit sent before it exists.
		WaitUntil([this] { return fApp.load() != nullptr || fEnded.load(); });
		// Read once: the application may end (and clear it) at any moment.
		if (VantoApplication* app = fApp.load())
			app->PostMessage(B_QUIT_REQUESTED);
		fThread.join();
	}

private:
	std::thread fThread;
	std::atomic<VantoApplication*> fApp{nullptr};
	std::atomic<bool> fEnded{false};
};

// The first command button that shows this label ("": the first blank one),
// or -1. Call with the main window locked.
inline int32 CommandButtonIndex(VantoWindow* window, const char* label)
{
	if (label == nullptr)
		return -1;
	for (int32 i = 0; i < kCommandButtonCount; i++) {
		const char* shown = window->background->commandButtons[i]->Label();
		if (std::string(shown != nullptr ? shown : "") == label)
			return i;
	}
	return -1;
}

// The centre, on the screen, of the command button that shows this label (a
// test failure when there is none). Call with the main window locked.
inline BPoint CommandButtonCentre(VantoWindow* window, const char* label)
{
	int32 i = CommandButtonIndex(window, label);
	if (i < 0) {
		ADD_FAILURE() << "no command button \"" << label << "\"";
		return BPoint(-1, -1);
	}
	BRect frame = window->background->FrameOf(i);
	return window->background->ConvertToScreen(
		BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
}

}  // namespace vanto_test
