// Rorivav: one file pane. It shows the entries of one directory in a column
// list, reads directories on short-lived "GETENTRY" threads, watches the
// directory it shows, and moves between directories and volumes.
//
// Locking: the pane has no lock of its own for its list; the list lives in
// the main window's view tree and is guarded by that window's lock. The
// column list's AddList, AddItem, RemoveItem, MakeEmpty and UpdateItem take
// the window's lock themselves; everything else needs it held.
//
// Listings: each listing reads a directory object of its own (opened on the
// pane's directory when the listing starts) and keeps its working values to
// itself, so re-pointing `directory` never disturbs a running listing. A
// listing hands its rows over only if it is still the pane's latest one
// (compared under the window's lock); an older listing drops its rows.
//
// Live updates: node-monitor notices arrive on the pane's own thread. While
// a listing runs they are held, and handled in order once it has handed its
// rows over; a creation whose entry is already a row is dropped, so the
// parent row stays first and each entry shows once. Rows are found through
// an index by name and node (RowIndex), creations are gathered and join the
// list in batches, and removals are gathered and taken out of the list in
// one pass, so a burst costs time linear in the rows. A lost-notices notice
// re-reads the directory once the notices stop coming for a moment.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <time.h>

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
class VantoInputWindow;
class VantoMakeDirWindow;
class VantoStatusWindow;
struct VantoOutcome;

// Posted to the window that holds a pane's list when another program has
// moved the directory the pane shows: "pane" (pointer), the pane; "path"
// (string), where the directory is now; "shown" (int32), the pane's
// ShownCount() then. A pane moved on since shows another directory.
const uint32 kShownDirectoryMoved = 'rvDM';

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
	void GetDirectory(entry_ref ref);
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

	// File operations and their windows (fileops/).
	// outcome (may be nullptr) is told whether the entry was done whole.
	void CopyEntry(entry_ref* ref, BDirectory* destination, int remaining,
		VantoOutcome* outcome = nullptr);
	void MoveEntry(entry_ref* ref, BDirectory* destination, VantoOutcome* outcome = nullptr);
	void DeleteEntry(entry_ref* ref, int maximum, int ask, float progress,
		VantoOutcome* outcome = nullptr);
	void Status_Window();
	void CloseStatusWindow();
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
	VantoStatusWindow* statusWindow;
	// The progress window as the engines reach it: calls through it do
	// nothing once the window has quit ("Cancel", its close box).
	BMessenger statusMessenger;
	// Set when that window's "Cancel" was pressed; outlives the window.
	std::shared_ptr<std::atomic<bool>> statusCancelled;

private:
	friend class DirectoryWatch;
	friend class IconHandOver;
	friend class PaneListing;

	void _StartListing();
	void _EmptyList();
	bool _LockList();
	void _UnlockList();
	static void _PathOf(const BDirectory* dir, std::string* out);
	RowIndex& _Index();
	BMessenger _StatusMessenger();
	bool _ToNearestAncestor();

	void _Receive(BMessage* message);
	void _ListingEnded(bool mayWait);
	void _HandleNotice(BMessage* message);
	void _ReplayHeld();
	void _ShowCreationsIfDue();
	void _ShowCreations();
	bool _Listed(const char* name, int64 node) const;
	void _RowsNamed(const char* name, std::vector<DemoItem*>* rows) const;
	void _Relist();
	void _RelistLater();
	void _EntryRemoved(BMessage* message);
	void _StatChanged(BMessage* message);
	bool _SweepDue(bigtime_t now) const;
	void _Sweep();
	void _SweepLater();
	int32 _IndexOfRow(const DemoItem* row) const;
	static void _RowsLeaving(void* cookie, BListItem* const* rows, int32 count, int32 what);

	std::atomic<int32> fGeneration;
	std::atomic<bigtime_t> fEmptiedAt;
	std::atomic<int32> fListingToken;
	std::atomic<int32> fRunning;
	std::atomic<int32> fCompleted;
	std::atomic<int64> fDroppedRows;
	BLocker fListLock;   // stands in for the window's lock while the list has no window
	std::atomic<BLooper*> fWindow;   // the window the list is in, once it is

	// Under the list's lock: the rows by name and node, and the rows whose
	// entries are gone, not yet taken out of the list. Shared with the list,
	// which tells it of rows that leave and may outlive the pane.
	struct LiveRows;
	LiveRows* fRows;
	bigtime_t fLastSweep;
	// The pane's thread's: a sweep message is posted, or wanted (the queue
	// was full).
	bool fSweepPosted;
	bool fSweepWanted;

	// Under fLiveLock: notices held while a listing runs.
	std::mutex fLiveLock;
	struct HeldNotice;
	std::deque<HeldNotice>* fHeld;
	bool fHeldOverflow = false;   // fHeld ends in a listing that stands for the rest
	// The pane's own thread's: a listing after lost notices is on its way.
	bool fRelistWanted = false;
	bool fRelistPosted = false;   // a kRelist message is in the queue
	// The pane's own thread's: creations not shown yet, and when the first
	// of them arrived.
	std::vector<HeldNotice> fCreations;
	bigtime_t fCreationsSince = 0;
	IconHandOver* fIcons;
	bigtime_t fRelistSince = 0;
	bigtime_t fLastNotice = 0;
	DirectoryWatch* fWatch;
	// Under the list's lock: the rows the list let go of when it was last
	// emptied, freed by the next listing on its own thread (freeing a
	// million rows would keep the window from drawing for a while).
	std::vector<BListItem*> fLeftRows;
};
