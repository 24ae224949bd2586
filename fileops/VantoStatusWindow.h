// VantoStatusWindow: the small floating window that shows a copy's or a
// delete's progress: one status bar and a "Cancel" button. "Cancel" closes
// the window and stops the operation (the engines see CancelFlag() through
// their link); the close box only closes the window, and the operation goes
// on without a progress display.
//
// Each operation takes the window's lock for its change (recursive, so a
// caller that holds it already may call them). Callers on other threads
// reach the window through a messenger (VantoStatusLink), never through a
// pointer kept after it may have quit.
#pragma once

#include <atomic>
#include <memory>

#include <Window.h>

class BStatusBar;

class VantoStatusWindow : public BWindow {
public:
	VantoStatusWindow(BRect frame);
	~VantoStatusWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	void Update(float delta);
	void SetText(const char* text);
	void SetTrailingText(const char* text);
	void Reset(const char* label);
	void MaxValue(float max, const char* text);

	// The frame every progress window opens at: centred on the main screen.
	static BRect PlacedFrame();

	// Set once "Cancel" was pressed; shared, so that it outlives the window.
	std::shared_ptr<std::atomic<bool>> CancelFlag() const { return fCancelled; }

	BStatusBar* statusBar;

private:
	std::shared_ptr<std::atomic<bool>> fCancelled;
};
