// The main window: two panes side by side with a path field under each, the
// menu, and the background view with the command panel. Every control in it
// sends its message here; MessageReceived dispatches to the handlers.
//
// Selection record: per pane, the row indices of that pane's last selection
// message and how many are not yet consumed by a command. Copy, Move and
// DELETE take the record whole when they start and spend it at once. The record also
// keeps the listing generation it was made in and the entry of each row, so
// that a command never acts on a row of another listing, or on a row that
// has moved under a remembered index: such an index is skipped.
#pragma once

#include <functional>
#include <string>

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
struct VantoOutcome;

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
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;

	// The command code a key sends in this window (as the button of that
	// command does), or 0 when the key is not a command here: F5 "Copy", F6
	// "Move", Shift+F6 and F2 "Rename", F7 "MakeDir", F8 "DELETE", Alt+Up
	// "Parent", anywhere; Delete "DELETE", Backspace "Parent", Ctrl+A "All"
	// and Ctrl+Shift+A "None" where no text field has the keyboard.
	static uint32 KeyCommand(const char* bytes, int32 key, uint32 modifiers, bool inTextField);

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

	// Copy, move and delete. Each command takes the active pane's record
	// when it starts and works through it on a worker of its own; the
	// workers' entry functions take what the command took.
	void DeleteEntry();
	void CopyEntry();
	void MoveEntry();
	void NewCopy();
	void NewDelete();
	static status_t Copy_Thread(void* batch);
	static status_t Move_Thread(void* batch);
	static status_t Delete_Thread(void* batch);
	// Called on a command's worker before each entry it hands to an engine
	// (the command's code and the entry's place in the record), without the
	// window's lock: tests hold a command there.
	using EntryHook = std::function<void(uint32 command, int32 index)>;
	static void SetEntryHook(EntryHook hook);
	// Commands taken and not yet through (their workers still run).
	static int32 RunningCommands();

	// What a failure line says after its command's name, e.g. "11 of 12 not
	// copied: No space left on device (file02.dat)"; for one entry alone
	// "not copied: ..." . error is an errno (0: no reason given).
	static std::string FailureText(const char* command, int32 failed, int32 total, int error,
		const char* name);
	// Shows "command: FailureText(...)" in the notice line and as a trace.
	void ShowFailure(const char* command, int32 failed, int32 total, int error, const char* name);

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

	// One pane's record and the window's fields for it (see the top of
	// this file). Index 0 is the left pane, 1 the right.
	struct PaneSide {
		int32* selection = nullptr;   // the remembered row indices
		int32 count = 0;              // how many are not yet consumed
		int32 size = 0;               // entries in selection
		int32 generation = -1;        // the listing the record was made in
		entry_ref* refs = nullptr;    // the entry of each remembered row
		BPath path;
		BDirectory* dir = nullptr;
		BTextControl* pathField = nullptr;
		// A command cleared the list's highlight after spending the record:
		// the selection message that follows leaves the record and the
		// active pane alone.
		bool clearing = false;
	};
	PaneSide fSides[2];
	// The record of pane 1 (left) or 2 (right).
	PaneSide& Side(int32 pane) { return fSides[pane == 2 ? 1 : 0]; }

	int32 activePane;
	BVolume* volumes;
	int32 invokedRow;
	VantoPreferencesWindow* prefsWindow;
	BRect aboutFrame;
	BMenuBar* menuBar;
	BMenu* projectMenu;
	BFilePanel* filePanel;
	VantoView* background;

	// The records' parts under the names the rest of Vanto knows them by.
	int32*& leftSelection = fSides[0].selection;
	int32& leftCount = fSides[0].count;
	BPath& leftPath = fSides[0].path;
	BDirectory*& leftDir = fSides[0].dir;
	BTextControl*& leftPathField = fSides[0].pathField;
	int32*& rightSelection = fSides[1].selection;
	int32& rightCount = fSides[1].count;
	BPath& rightPath = fSides[1].path;
	BDirectory*& rightDir = fSides[1].dir;
	BTextControl*& rightPathField = fSides[1].pathField;

private:
	struct Batch;
	Batch* _TakeBatch(uint32 command);
	void _StartBatch(uint32 command, thread_func worker, const char* name, const char* what);
	void _ClearHighlight(int32 pane);
	void _CopyBatch(const Batch& batch);
	void _MoveBatch(const Batch& batch);
	void _DeleteBatch(const Batch& batch);
	void _Finished(const Batch& batch, const VantoOutcome& outcome, int32 handled);
	void _CommandFailed(BMessage* message);

	void _FileSelected(int32 pane, BMessage* message);
	void _FileInvoke(int32 pane);
	void _PathTyped(int32 pane);
	bool _KeyDown(BMessage* message);
	int32 _FocusedPane() const;
	Rorivav* _Pane(int32 pane) const;
	void _ShowPath(int32 pane, const BEntry& entry);
	void _ShownDirectoryMoved(BMessage* message);
	void _DeleteFilePanel();
	void _LaunchAnswered(BMessage* message);

	VantoLauncher* fLauncher;
};
