// The make-directory dialog: a small floating window whose field holds the
// new directory's name. "Okay" creates it in the directory the pane shows at
// that moment, on a thread of its own, and the dialog closes once that is
// done; the pane's watch of its directory brings it into the list. "Cancel"
// and the close box just close it, also while "Okay" waits for the main
// window. Enter creates nothing.
#pragma once

#include <atomic>
#include <memory>

#include <Messenger.h>
#include <Window.h>

class BDirectory;
class BLooper;
class BTextControl;

class VantoMakeDirWindow : public BWindow {
public:
	// directory is the pane's own directory object, re-pointed whenever the
	// pane moves; guard is the looper whose lock the pane holds while it
	// does that (the main window), or nullptr when nothing else uses it.
	// The guard also hears of a directory that could not be made (MDOF).
	VantoMakeDirWindow(BRect frame, BDirectory* directory, BLooper* guard = nullptr);
	~VantoMakeDirWindow() override;

	void MessageReceived(BMessage* message) override;
	// Escape cancels, as "Cancel" does.
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	virtual void Okey_Button_Pressed();
	virtual void SetUp();

	BDirectory* directory;                  // not owned
	BTextControl* textControl;

private:
	BMessenger fGuard;
	bool fHasGuard;
	bool fDone;                             // "Okay" has acted
	// Set when the window goes; read by the thread that makes the directory.
	std::shared_ptr<std::atomic<bool>> fClosed;
};
