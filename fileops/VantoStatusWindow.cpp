/*
 * Puts a status bar into a floating window and makes each change to it under the window's lock.
 * Progress arrives by direct call or as a B_UPDATE_STATUS_BAR message carrying a float "delta",
 * and both ways end in Update(). A quit request is granted whatever its origin; the shared flag
 * alone records that it came from the button.
 */
#include "VantoStatusWindow.h"

#include <Control.h>
#include <Message.h>
#include <Screen.h>
#include <StatusBar.h>

VantoStatusWindow::VantoStatusWindow(BRect frame)
	: BWindow(frame, "Vanto", B_FLOATING_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE),
	  fCancelled(std::make_shared<std::atomic<bool>>(false))
{
	statusBar = new BStatusBar(BRect(80, 10, 370, 30), "StatusBar", nullptr, nullptr);
	AddChild(statusBar);
}

VantoStatusWindow::~VantoStatusWindow()
{
}

void VantoStatusWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_UPDATE_STATUS_BAR: {
			float delta;
			// A message without a float "delta" changes nothing.
			if (message->FindFloat("delta", &delta) == B_OK)
				Update(delta);
			break;
		}
		default:
			BWindow::MessageReceived(message);
	}
}

// "Cancel" and the close box both ask the window to quit; only the button's
// request comes from the button (its "source").
bool VantoStatusWindow::QuitRequested()
{
	BMessage* message = CurrentMessage();
	void* source = nullptr;
	BControl* cancel = dynamic_cast<BControl*>(FindView("Cancel Button"));
	// A request with no source, or another one, leaves the flag as it was, so the operation goes
	// on.
	if (message != nullptr && cancel != nullptr && message->FindPointer("source", &source) == B_OK
		&& source == static_cast<void*>(cancel))
		fCancelled->store(true);
	return true;
}

void VantoStatusWindow::Update(float delta)
{
	if (!Lock())
		return;
	statusBar->Update(delta);
	Unlock();
}

void VantoStatusWindow::SetText(const char* text)
{
	if (!Lock())
		return;
	statusBar->SetText(text);
	Unlock();
}

void VantoStatusWindow::SetTrailingText(const char* text)
{
	if (!Lock())
		return;
	statusBar->SetTrailingText(text);
	Unlock();
}

void VantoStatusWindow::Reset(const char* label)
{
	if (!Lock())
		return;
	statusBar->Reset(label, nullptr);
	Unlock();
}

void VantoStatusWindow::MaxValue(float max, const char* text)
{
	if (!Lock())
		return;
	statusBar->SetMaxValue(max);
	statusBar->SetText(text);
	Unlock();
}

BRect VantoStatusWindow::PlacedFrame()
{
	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	BRect frame(10, 10, 400, 100);
	// The casts drop half pixels: a screen whose right is 1919 and bottom 1079 gives 959 - 200 =
	// 759 and 539 - 50 = 489 as the left top corner.
	frame.OffsetTo((float)(int)(screen.right * 0.5) - 200, (float)(int)(screen.bottom * 0.5) - 50);
	return frame;
}
