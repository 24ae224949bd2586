// Rorivav: one file pane. It shows the entries of one directory in a column
// list, reads directories on short-lived "GETENTRY" threads, watches the
// directory it shows, follows what other programs do there, and moves
// between directories and volumes. Its jobs are classes of their own, which
// its methods call into:
//
//   PaneListing     one listing: its thread, its rows, their hand-over
//   LinkRows        a listing's symbolic links, made into rows last
//   RowTexts        the Size and Date texts of rows
//   LiveUpdates     the node monitor's notices: held, gathered, applied
//   DirectoryWatch  the watch of the shown directory, or checks on a timer
//   IconHandOver    icons of rows drawn without one, looked up off the
//                   window's thread
//
// The list lives in the main window's view tree and is guarded by that
// window's lock (before the list is in a window, by fListLock instead;
// _LockList takes whichever holds). The column list's AddList, AddItem,
// RemoveItem, MakeEmpty and UpdateItem take it themselves; everything else
// needs it held.
//
// Locks, what each guards:
//
//   the list's lock (the window's, or fListLock "pane list")
//       the list and its rows (their icons and texts), rowBatch, fLeftRows,
//       the rows' index and the rows to be swept (LiveUpdates::fRows), and
//       the comparison of a listing's token with fListingToken at hand-over
//   the pane's looper lock
//       held by the pane's thread while it handles a message (live
//       updates, icon hand-over, checks without a watch)
//   LiveUpdates::fLock
//       notices held while a listing runs; fRunning drops under it
//   DirectoryWatch::fLock
//       the shown directory (node, descriptor, those shown before), whether
//       checks stand in for the watch or are lifted, the latest listing's
//       stamp
//   DirectoryWatch::fPathLock       where the directory was when last listed
//   DirectoryWatch::fTimerLock      the timer's thread and its stop
//   IconHandOver::fLock             the icons wanted and whether asked for
//   IconHandOver's registry lock    the panes by list, for the rows' hook
//   PaneListing's pending lock      listings waiting for their thread
//   PaneListing's application icon lock   the parent row's icon, read once
//
// Order: where two are held, the one above is taken first, and the
// application's lock before the window's (the main window's rule):
//
//   the pane's looper lock  >  the list's lock  >  IconHandOver's registry
//       lock  >  IconHandOver::fLock
//   the pane's looper lock  >  LiveUpdates::fLock, DirectoryWatch::fLock
//   DirectoryWatch::fTimerLock  >  DirectoryWatch::fLock
//   any of them  >  the rows' own (DemoItem's shared icons, RowArena's kept
//       chunks), which are taken last and hold no other
//
// No other lock is taken inside another; the node monitor and the loopers'
// queues are called with at most these held. The window's thread never
// takes the pane's looper lock nor waits for the pane's thread, so the pane's
// thread may take the window's lock.
//
// Threads: the window's thread (and the copy worker) call the pane's
// operations directly; the pane's own thread handles the notices and its
// messages to itself; each listing has a thread of its own; without a watch
// a timer thread asks the pane's thread for checks.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <Directory.h>
#include <Entry.h>
#include <List.h>
#include <Locker.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <OS.h>
#include <Rect.h>
#include <StorageDefs.h>

#include "RowIndex.h"

class BBitmap;
class BListItem;
class BetterScrollView;
class BView;
class BVolume;
class BVolumeRoster;
class ColumnListView;
class DemoItem;
class DirectoryWatch;
class IconHandOver;
class LiveUpdates;
class VantoInputWindow;
class VantoMakeDirWindow;
struct VantoOutcome;

class Rorivav : public BLooper {
public:
	Rorivav(BRect frame, BetterScrollView** container, BMessage selectionMessage,
		BMessage invocationMessage);
	~Rorivav() override;

	void MessageReceived(BMessage* message) override;

	// Listing.
	// The first listing: of start, or of the boot volume's root when start
	// is nullptr or does not open.
	void Init(const char* start = nullptr);
	void GetEntry();
	void UpdateFileList();
	static status_t TESTING(void* pane);
	void GetEntry2();
	BDirectory* CurrentDirectory();
	void WatchThis();
	void StopWatchThis();

	// Navigation and volumes.
	BEntry GetParent();
	status_t GetDirectory(entry_ref ref);
	void GetRoot();
	void GetDir(BVolume* volume);
	void GetBootVolume();
	void GetRootDirectory();
	BVolume* Fixadev();
	void SelectAll();
	void DeSelectAll();

	// Live updates.
	void AddEntry(BMessage* message);
	// The row of the listed entry ref (window locked), found through the
	// index, or nullptr.
	DemoItem* RowForEntry(const entry_ref& ref);

	// One command's progress window as its engines reach it: calls through
	// window do nothing once it has quit; cancelled is set by its "Cancel"
	// and outlives it. An empty handle stands for no window.
	struct StatusHandle {
		BMessenger window;
		std::shared_ptr<std::atomic<bool>> cancelled;
	};

	// File operations and their windows (fileops/).
	// outcome (may be nullptr) is told whether the entry was done whole;
	// status is the command's progress window (nullptr: the one the pane
	// opened last).
	void CopyEntry(entry_ref* ref, BDirectory* destination, int remaining,
		VantoOutcome* outcome = nullptr, const StatusHandle* status = nullptr);
	void MoveEntry(entry_ref* ref, BDirectory* destination, VantoOutcome* outcome = nullptr);
	void DeleteEntry(entry_ref* ref, int maximum, int ask, float progress,
		VantoOutcome* outcome = nullptr, const StatusHandle* status = nullptr);
	// Opens a progress window of its own for one command.
	StatusHandle Status_Window();
	// Closes the window the pane opened last, or the command's own.
	void CloseStatusWindow();
	void CloseStatusWindow(const StatusHandle& status);
	void RenameEntry(entry_ref* ref);
	void MakeDirectory();

	// Counts the pane's listings: raised, under the window's lock, each time
	// the list is emptied for a new listing. A selection made in one
	// generation never names rows of another.
	int32 Generation() const { return fGeneration.load(); }
	// When the list was last emptied for a new listing (system_time); a
	// selection or invocation message older than this names rows that are gone.
	bigtime_t EmptiedAt() const { return fEmptiedAt.load(); }
	// Listings started and not yet finished (handed over or dropped).
	int32 RunningListings() const { return fRunning.load(); }
	// Listings that have handed their rows to the list so far.
	int32 CompletedListings() const { return fCompleted.load(); }
	// Rows that replaced listings had built when they stopped, so far.
	int64 DroppedRows() const { return fDroppedRows.load(); }
	// Whether the pane checks its directory on a timer, for want of a watch.
	bool Polling();
	// Counts the directories the pane has watched, one after another.
	int32 ShownCount() const;

	int32 statCount;
	thread_id listThread;
	entry_ref lastRef;
	BList* rowBatch;
	ColumnListView* fileList;
	off_t entrySize;
	node_ref watchedNode;
	char entryName[B_FILE_NAME_LENGTH];
	BVolumeRoster* roster;
	BVolume* volume;
	BDirectory* directory;
	BEntry entry;
	BEntry parentEntry;
	VantoInputWindow* inputWindow;
	VantoMakeDirWindow* makeDirWindow;
	// The progress window the pane opened last, for callers that keep no
	// handle of their own: calls through it do nothing once the window has
	// quit ("Cancel", its close box).
	BMessenger statusMessenger;
	// Set when that window's "Cancel" was pressed; outlives the window.
	std::shared_ptr<std::atomic<bool>> statusCancelled;

private:
	friend class DirectoryWatch;
	friend class IconHandOver;
	friend class LiveUpdates;
	friend class PaneListing;

	void _StartListing();
	void _EmptyList();
	bool _LockList();
	void _UnlockList();
	static void _PathOf(const BDirectory* dir, std::string* out);
	BMessenger _StatusMessenger();
	bool _ToNearestAncestor();
	void _ListingEnded(bool mayWait);

	std::atomic<int32> fGeneration;
	std::atomic<bigtime_t> fEmptiedAt;
	std::atomic<int32> fListingToken;
	std::atomic<int32> fRunning;
	std::atomic<int32> fCompleted;
	std::atomic<int64> fDroppedRows;
	BLocker fListLock;   // stands in for the window's lock while the list has no window
	std::atomic<BLooper*> fWindow;   // the window the list is in, once it is

	LiveUpdates* fLive;
	DirectoryWatch* fWatch;
	IconHandOver* fIcons;
	// Under the list's lock: the rows the list let go of when it was last
	// emptied, freed by the next listing on its own thread (freeing a
	// million rows would keep the window from drawing for a while).
	std::vector<BListItem*> fLeftRows;
};
