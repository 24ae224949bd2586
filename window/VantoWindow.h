// The main window: two panes side by side with a path field under each, the
// menu, and the background view with the command panel. Every control in it
// sends its message here; MessageReceived dispatches to the handlers.
//
// Selection record: per pane, the row indices of that pane's last selection
// message and how many are not yet consumed by a command. The record also
// keeps the listing generation it was made in and the entry of each row, so
// that a command never acts on a row of another listing, or on a row that
// has moved under a remembered index: such an index is skipped.
#pragma once

#include <Entry.h>
#include <Path.h>
#include <Rect.h>
#include <Window.h>

class BDirectory;
class BFilePanel;
class BMenu;
class BMenuBar;
class BMessage;
class BTextControl;
class BVolume;
class DemoItem;
class Rorivav;
class VantoLauncher;
class VantoPreferencesWindow;
class VantoView;

// The panes, created by the main window and never destroyed.
extern Rorivav* FileWindow;    // left
extern Rorivav* FileWindow2;   // right

class VantoWindow : public BWindow {
public:
	// The panes start in leftStart and rightStart (nullptr: the boot volume's root).
	explicit VantoWindow(BRect frame, const char* leftStart = nullptr,
		const char* rightStart = nullptr);
	~VantoWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	virtual void BuildMenu();
	virtual void About();
	virtual void panel();
	virtual void TaREF(BMessage* message);

	// Selection and invocation.
	void LeftFileSelected(BMessage* message);
	void LeftFileInvoke(BMessage* message);
	void RightFileSelected(BMessage* message);
	void RightFileInvoke(BMessage* message);

	// Both panes re-read their directories.
	void Update();
	// The volume table and the volume buttons.
	void Dummy();

	// Pane commands.
	void Parent();
	void Root();
	void Device1(BMessage* message);
	void SelectAll();
	void DeSelectAll();
	void LaunchApplication();
	// Where "Launch" and double-clicked files are started, off this thread.
	VantoLauncher* Launcher() const { return fLauncher; }

	// Copy, move and delete.
	void DeleteEntry();
	void CopyEntry();
	void MoveEntry();
	void NewCopy();
	void NewDelete();
	static status_t Copy_Thread(void* window);
	static status_t Delete_Thread(void* window);

	// Dialogs and windows.
	void MakeDir();
	void Rename(BMessage* message);
	void ZipFile();
	void Preferences();
	void VantoVersion();

	// The entry of the i-th remembered row of a pane (1 left, 2 right), as
	// the user selected it (a link itself, not its target). False when the
	// index is past the record, the record belongs to an earlier listing,
	// the row has gone or changed, or it is the parent row. Window locked.
	bool RememberedEntry(int32 pane, int32 i, entry_ref* ref);
	// The row the i-th remembered index names, under the same conditions.
	DemoItem* RememberedRow(int32 pane, int32 i);

	int32 activePane;
	BVolume* volumes;
	int32 invokedRow;
	int32* leftSelection;
	int32 leftCount;
	BPath leftPath;
	BDirectory* leftDir;
	int32* rightSelection;
	int32 rightCount;
	BPath rightPath;
	BDirectory* rightDir;
	VantoPreferencesWindow* prefsWindow;
	BRect aboutFrame;
	BMenuBar* menuBar;
	BMenu* projectMenu;
	BFilePanel* filePanel;
	BTextControl* leftPathField;
	BTextControl* rightPathField;
	VantoView* background;

	// What the selection record was made from (see the top of this file).
	int32 leftSize;                // entries in leftSelection
	int32 leftGeneration;
	entry_ref* leftRefs;
	int32 rightSize;
	int32 rightGeneration;
	entry_ref* rightRefs;

private:
	void _FileSelected(int32 pane, BMessage* message);
	void _FileInvoke(int32 pane);
	void _PathTyped(int32 pane);
	Rorivav* _Pane(int32 pane) const;
	void _ShowPath(int32 pane, const BEntry& entry);
	void _DeleteFilePanel();
	void _LaunchAnswered(BMessage* message);

	VantoLauncher* fLauncher;
};
