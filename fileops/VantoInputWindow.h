// The rename dialog: a small floating window whose field holds an entry's
// name. "Okay" renames the entry to the field's text, never over an
// existing entry, on a thread of its own; the dialog closes once that is
// done and the application re-reads both panes. "Cancel" and the close box
// just close it. Enter renames nothing.
#pragma once

#include <Messenger.h>
#include <StorageDefs.h>
#include <Window.h>

class BEntry;
class BLooper;
class BTextControl;
struct entry_ref;

class VantoInputWindow : public BWindow {
public:
	// report (the main window, or nullptr) hears of a rename that failed.
	VantoInputWindow(BRect frame, entry_ref* ref, BLooper* report = nullptr);
	~VantoInputWindow() override;

	void MessageReceived(BMessage* message) override;
	// Escape cancels, as "Cancel" does.
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	void SetUp();
	void Okey_Button_Pressed();

	BEntry* entry;                          // nullptr once "Okay" has acted
	BTextControl* textControl;
	char entryName[B_FILE_NAME_LENGTH];

private:
	BMessenger fApplication;                // stays safe if the application goes first
	BMessenger fReport;
};
