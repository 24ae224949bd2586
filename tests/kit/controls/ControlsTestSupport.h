// Helpers for tests of the controls on the headless display: a window that
// records the messages it receives, and a fixture that owns one such window
// and turns view coordinates into screen points for the injected input.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Looper.h"
#include "Message.h"
#include "MessageLog.h"
#include "OS.h"
#include "OneWindowTest.h"
#include "TestDisplay.h"
#include "View.h"
#include "Window.h"

// Keeps a copy of every message that reaches MessageReceived (MessageLog.h).
class RecordingWindow : public Recording<BWindow> {
public:
	RecordingWindow(BRect frame, const char* title, window_type type = B_TITLED_WINDOW)
		: Recording<BWindow>(frame, title, type, 0)
	{
	}
};

// The int32 values of a field, in order.
inline std::vector<int32> Int32s(const BMessage& message, const char* name)
{
	std::vector<int32> values;
	int32 value;
	for (int32 i = 0; message.FindInt32(name, i, &value) == B_OK; i++)
		values.push_back(value);
	return values;
}

// One recording window at (100, 100), 400 by 300 pixels.
class ControlsTest : public OneWindowTest<RecordingWindow> {
protected:
	RecordingWindow* MakeWindow(const char* title = "Controls", BRect frame = BRect(100, 100, 499, 399))
	{
		fWindow = new RecordingWindow(frame, title);
		return fWindow;
	}

	// A point of a view in screen coordinates.
	BPoint Screen(BView* view, BPoint where)
	{
		BPoint result;
		EXPECT_TRUE(fWindow->Lock());
		result = view->ConvertToScreen(where);
		fWindow->Unlock();
		return result;
	}

	void Click(BView* view, BPoint where, int32 clicks = 1, uint32 modifiers = 0)
	{
		BPoint p = Screen(view, where);
		kit_test::Click(p.x, p.y, clicks, B_PRIMARY_MOUSE_BUTTON, modifiers);
		ASSERT_TRUE(kit_test::WaitForIdle());
	}

	void Drag(BView* view, BPoint from, BPoint to, int steps = 8)
	{
		BPoint a = Screen(view, from), b = Screen(view, to);
		kit_test::MouseMove(a.x, a.y);
		kit_test::MouseDown(a.x, a.y);
		for (int i = 1; i <= steps; i++) {
			float t = (float)i / steps;
			kit_test::MouseMove(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
		}
		kit_test::MouseUp(b.x, b.y);
		ASSERT_TRUE(kit_test::WaitForIdle());
	}
};
