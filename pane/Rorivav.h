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
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <Directory.h>
#include <Entry.h>
#include <List.h>
#include <Locker.h>
#include <Looper.h>
#include <Message.h>
#include <Node.h>
#include <OS.h>
#include <Rect.h>
#include <StorageDefs.h>

class BBitmap;
class BetterScrollView;
class BVolume;
class BVolumeRoster;
class ColumnListView;
class DemoItem;
class VantoInputWindow;
class VantoMakeDirWindow;
class VantoStatusWindow;

class Rorivav : public BLooper {
public:
	Rorivav(BRect frame, BetterScrollView** container, BMessage selectionMessage,
		BMessage invocationMessage);
	virtual ~Rorivav();

	virtual void MessageReceived(BMessage* message);

	// Listing.
	void Init();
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

	// File operations and their windows (fileops/).
	void CopyEntry(entry_ref* ref, BDirectory* destination, int remaining);
	void MoveEntry(entry_ref* ref, BDirectory* destination);
	void DeleteEntry(entry_ref* ref, int maximum, int ask, float progress);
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

	// One listing's own directory and working values (Rorivav.cpp).
	struct Listing;

private:
	void _StartListing();
	void _EmptyList();
	bool _LockList();
	void _UnlockList();
	static BBitmap* _ApplicationIcon();
	void _HandOver(Listing* listing);
	bool _ToNearestAncestor();

	std::atomic<int32> fGeneration;
	std::atomic<bigtime_t> fEmptiedAt;
	std::atomic<int32> fListingToken;
	std::atomic<int32> fRunning;
	std::atomic<int32> fCompleted;
	std::atomic<int64> fDroppedRows;
	BLocker fListLock;   // stands in for the window's lock while the list has no window
	std::mutex fShownPathLock;
	std::string fShownPath;   // where the directory was when last listed
};
