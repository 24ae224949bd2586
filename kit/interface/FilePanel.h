// The open panel: a window of its own that lists a directory (its
// subdirectories first, then its files, each by name, after a parent entry
// while there is a parent) and lets the user choose entries.
//
// A double-click (or Enter) on a directory or the parent entry moves the
// panel there; "Open" with a directory alone selected does the same unless
// directories may be chosen (B_DIRECTORY_NODE in nodeFlavors). Otherwise
// "Open" (or a double-click on a file) sends the panel's message (default
// B_REFS_RECEIVED) with one "refs" entry_ref per chosen entry to the
// target (default: be_app), then hides the panel if it hides when done.
// "Cancel", Escape and the close box hide it and send nothing. nodeFlavors
// 0 means files (and links to them). The save mode is not provided: a save
// panel behaves as an open panel. The panel's methods may be called from
// any thread; the window is locked for each.
#pragma once

#include <sys/stat.h>

#include "Entry.h"
#include "Messenger.h"
#include "SupportDefs.h"

class BMessage;
class BNode;
class BWindow;

namespace kit_private { class FilePanelWindow; }

enum file_panel_mode {
	B_OPEN_PANEL,
	B_SAVE_PANEL,
};

enum file_panel_button {
	B_CANCEL_BUTTON,
	B_DEFAULT_BUTTON,
};

// Decides which entries the panel shows.
class BRefFilter {
public:
	virtual ~BRefFilter() {}
	// mimeType is the node's type as the storage kit knows it ("" if none).
	virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st,
		const char* mimeType) = 0;
};

class BFilePanel {
public:
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
		const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
		bool allowMultipleSelection = true, BMessage* message = nullptr, BRefFilter* filter = nullptr,
		bool modal = false, bool hideWhenDone = true);
	virtual ~BFilePanel();           // closes the window

	void Show();
	void Hide();
	bool IsShowing() const;
	BWindow* Window() const;

	void SetTarget(BMessenger target);   // an invalid messenger: be_app
	BMessenger Messenger() const;
	void SetMessage(BMessage* message);  // copied; nullptr: B_REFS_RECEIVED
	void SetRefFilter(BRefFilter* filter);   // not owned
	BRefFilter* RefFilter() const;
	void SetHideWhenDone(bool hide);
	bool HidesWhenDone() const;
	file_panel_mode PanelMode() const;
	void SetButtonLabel(file_panel_button button, const char* label);

	// The directory shown; re-read it.
	void SetPanelDirectory(const entry_ref* ref);
	void SetPanelDirectory(const char* path);
	void GetPanelDirectory(entry_ref* ref) const;
	void Refresh();

	// The entries selected now, one by one.
	void Rewind();
	status_t GetNextSelectedRef(entry_ref* ref);

private:
	BFilePanel(const BFilePanel&) = delete;
	BFilePanel& operator=(const BFilePanel&) = delete;

	kit_private::FilePanelWindow* fWindow;
	file_panel_mode fMode;
	int32 fSelectedIndex;
};
