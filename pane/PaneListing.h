// PaneListing: one listing of a pane's directory, read on a short-lived
// "GETENTRY" thread. It reads a directory object of its own (opened on the
// pane's directory when it begins) and keeps its working values to itself, so
// that re-pointing the pane's directory never disturbs it and two listings of
// one pane never share them. It makes its rows in an arena of its own, with
// their index, and hands them to the list in one step if it is still the
// pane's latest listing (compared under the list's lock); an older listing
// drops its rows, and stops reading as soon as it is replaced.
#pragma once

#include <string>
#include <vector>

#include <Directory.h>
#include <Entry.h>
#include <List.h>
#include <ListView.h>
#include <StorageDefs.h>

#include "RowArena.h"
#include "RowIndex.h"

class BBitmap;
class PathTrace;
struct BorrowedRef;
struct node_ref;
struct statx;
class BListItem;
class BLooper;
class Rorivav;

class PaneListing {
public:
	// Starts a listing of pane's directory on a thread of its own.
	static void Start(Rorivav& pane);
	// The listing thread's body: the listing this thread was started for (or,
	// on any other thread, one begun here) reads and hands over.
	static void Run(Rorivav& pane);

	~PaneListing();

private:
	explicit PaneListing(Rorivav& pane);
	void _FreeLeftRows();
	void _Read();
	bool _Next(ino_t* node, uint8* type, PathTrace& trace);
	bool _TakeDirectory(BorrowedRef* own);
	void _AddRow(const struct statx& sx, const node_ref& nodeRef, const char* dateText,
		const entry_ref& ref);
	// Ends the listing: deletes it.
	void _HandOver();
	static BBitmap* _ApplicationIcon();

	Rorivav& fPane;
	int32 fToken = 0;
	BLooper* fWindow = nullptr;   // the window whose lock guards the list, or nullptr
	BDirectory fDir;
	std::string fDirPath;
	BList* fBatch = new BList;   // becomes the pane's rowBatch when handed over
	off_t fEntrySize = 0;
	char fEntryName[B_FILE_NAME_LENGTH] = {};
	BEntry fEntry;
	int fDirFd = -1;   // fDir's own descriptor, for the links' texts
	RowIndex fIndex;   // built on the listing's thread, handed over with the rows
	RowArena fArena;   // where the rows of the listing are made
	// The rows fitted to the list's font as they are made, while they are
	// at hand, so that the hand-over does not go through them again.
	BListView::Fitting fFitting;
	// The rows the list let go of when this listing began, to be freed.
	std::vector<BListItem*> fLeftRows;
};
