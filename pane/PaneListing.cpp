#include "PaneListing.h"

#include <dirent.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include <AppFileInfo.h>
#include <Application.h>
#include <Bitmap.h>
#include <ColumnListView.h>
#include <File.h>
#include <Looper.h>
#include <Mime.h>
#include <PathTrace.h>
#include <Statable.h>
#include <TraceName.h>
#include <Window.h>

#include "DirectoryWatch.h"
#include "HelloColumn.h"
#include "IconHandOver.h"
#include "LinkRows.h"
#include "LiveUpdates.h"
#include "Rorivav.h"
#include "RowTexts.h"

namespace {

// Listings waiting for their thread to pick them up, by thread.
std::mutex sPendingLock;
std::unordered_map<thread_id, PaneListing*>* sPending;

std::unordered_map<thread_id, PaneListing*>& pending()
{
	if (sPending == nullptr)
		sPending = new std::unordered_map<thread_id, PaneListing*>;
	return *sPending;
}

}   // namespace

// The set-up of a listing, on the thread that asks for it: a directory object
// of its own on the pane's directory, the pane's newest token, the list's
// font, and the rows the list let go of last, to be freed on its thread.
PaneListing::PaneListing(Rorivav& pane) : fPane(pane)
{
	fDir = *fPane.directory;
	Rorivav::_PathOf(fPane.directory, &fDirPath);
	if (!fDirPath.empty())
		fPane.fWatch->SetListedPath(fDirPath);
	fPane.fWatch->Stamp(fDir);
	if (fPane._LockList()) {
		fPane.rowBatch->MakeEmpty();
		fToken = ++fPane.fListingToken;
		fWindow = fPane.fileList->Window();
		fFitting.Begin(fPane.fileList->ItemFont());
		fLeftRows.swap(fPane.fLeftRows);
		fPane._UnlockList();
	}
	fPane.fRunning++;
}

PaneListing::~PaneListing()
{
	if (fDirFd >= 0)
		close(fDirFd);
	delete fBatch;
	_FreeLeftRows();
}

void PaneListing::_FreeLeftRows()
{
	for (BListItem* row : fLeftRows)
		delete row;
	// Rows by the hundred thousand leave memory the allocator keeps.
	if (fLeftRows.size() >= 10000)
		malloc_trim(0);
	fLeftRows.clear();
	fLeftRows.shrink_to_fit();
}

void PaneListing::Start(Rorivav& pane)
{
	PaneListing* listing = new PaneListing(pane);
	thread_id thread = spawn_thread(Rorivav::TESTING, "GETENTRY", B_URGENT_PRIORITY, &pane);
	if (thread < 0) {
		printf("Rorivav: no listing thread (%s)\n", strerror(-thread));
		delete listing;
		pane._ListingEnded(false);
		return;
	}
	{
		std::lock_guard<std::mutex> guard(sPendingLock);
		pending()[thread] = listing;
	}
	pane.listThread = thread;
	resume_thread(thread);
}

void PaneListing::Run(Rorivav& pane)
{
	PaneListing* listing = nullptr;
	{
		std::lock_guard<std::mutex> guard(sPendingLock);
		auto found = pending().find(find_thread(nullptr));
		if (found != pending().end()) {
			listing = found->second;
			pending().erase(found);
		}
	}
	if (listing == nullptr) {
		// Called directly, not as a listing thread: list on this thread.
		listing = new PaneListing(pane);
	}
	listing->_Read();
	listing->_HandOver();
}

// The application's own mini icon, shown in the parent row; a blank icon
// when it cannot be read, so that the listing still shows the directory.
// Read once: the executable does not change while it runs.
BBitmap* PaneListing::_ApplicationIcon()
{
	static std::mutex* lock = new std::mutex;   // listings may run at exit
	static BBitmap* shared = nullptr;
	std::lock_guard<std::mutex> guard(*lock);
	if (shared != nullptr)
		return shared;

	BBitmap* icon = IconHandOver::NewIcon();
	app_info info;
	if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK) {
		printf("Rorivav: no application information, blank parent icon\n");
	} else {
		BFile file(&info.ref, B_READ_ONLY);
		BAppFileInfo appInfo(&file);
		if (appInfo.GetIcon(icon, B_MINI_ICON) != B_OK) {
			printf("Rorivav: no application icon, blank parent icon\n");
			memset(icon->Bits(), B_TRANSPARENT_MAGIC_CMAP8, icon->BitsLength());
		}
	}
	shared = DemoItem::SharedIcon(icon);
	if (shared == nullptr)
		return icon;   // the row owns it
	delete icon;
	return shared;
}

void PaneListing::_Read()
{
	_FreeLeftRows();

	char parentName[] = "/ Parent Directory";
	char blank[] = " ";
	DemoItem* parentRow = new DemoItem(0, true, true, _ApplicationIcon(), parentName, blank, blank,
		entry_ref());
	fBatch->AddItem(parentRow);
	fFitting.Fit(parentRow, fPane.fileList);

	RowTexts dates;
	// Each entry's full path, written whole lines at a time.
	PathTrace trace;
	fDirFd = fDir.DupFd();
	// The entry being listed, by the name in fEntryName.
	BorrowedRef own;
	bool haveDirectory = false;
	// A link's row is made after the loop: its place is kept meanwhile.
	LinkRows links(fDirFd, fBatch, fArena, fIndex, dates, fFitting, fPane.fileList);
	bool nodesAgree = true;
	bool nodesChecked = false;
	fDir.Rewind();
	// The directory tells each entry's node and type. A link whose text names
	// another entry of the directory needs no status of its own (its row
	// shows its target's) unless it leads nowhere; any other entry's status
	// is read, one statx giving all a row shows.
	ino_t listedNode = 0;
	uint8 type = DT_UNKNOWN;
	while (_Next(&listedNode, &type, trace)) {
		std::string text;
		if (type == DT_LNK)
			text = LinkRows::NeighbourText(fDirFd, fEntryName);
		// Read, the text shows that the link was there.
		bool statted = text.empty();
		struct statx sx;
		if (statted && fEntry.GetStatx(&sx) != B_OK) {
			// Gone since the directory named it.
			trace.Flush();
			printf("GETENTRY: %s/%s vanished\n", TraceName(fDirPath.c_str()).c_str(),
				TraceName(fEntryName).c_str());
			continue;
		}
		// Every entry of the listing lies in the same directory.
		if (!haveDirectory && !(haveDirectory = _TakeDirectory(&own)))
			continue;
		if (!statted) {
			// Links come with the directory's node for them: good only as
			// long as it agrees with the status of the entries read.
			trace.Add(fDirPath, fEntryName);
			links.Keep(fEntryName, node_ref(own.ref.device, listedNode), 0, std::move(text), false);
			continue;
		}
		fEntrySize = sx.stx_size;
		node_ref nodeRef(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino);
		// A mount point's status is of what is mounted there.
		if (nodeRef.device == own.ref.device) {
			nodesAgree &= sx.stx_ino == (uint64)listedNode;
			nodesChecked = true;
		}
		time_t created = creation_time_of(sx);

		// The icon is fetched when the row is first drawn (DemoItem): a
		// listing reads only what it must show at once, and the few rows on
		// screen cost a handful of lookups, not one per entry.

		trace.Add(fDirPath, fEntryName);

		if (S_ISLNK(sx.stx_mode)) {
			// Its place is kept; the row is made after the loop.
			if (type != DT_LNK)
				text = LinkRows::NeighbourText(fDirFd, fEntryName);
			links.Keep(fEntryName, nodeRef, created, std::move(text), true);
			continue;
		}
		_AddRow(sx, nodeRef, dates.DateOf(created), own.ref);
	}
	trace.Flush();
	// The index in one step, sized for the rows (all but the parent row); the
	// links' places are still empty.
	if (fBatch->CountItems() > 1) {
		fIndex.AddAll((DemoItem* const*)fBatch->Items() + 1, fBatch->CountItems() - 1);
	}
	links.Make(own.ref.device, own.ref.directory, nodesAgree && nodesChecked);
}

void PaneListing::_HandOver()
{
	// A replaced listing never becomes current again (the token only goes
	// up): it drops its rows without waiting for the window.
	bool replaced = fToken != fPane.fListingToken.load();
	bool locked = !replaced && (fWindow != nullptr ? fWindow->Lock() : fPane.fListLock.Lock());
	bool current = locked && fToken == fPane.fListingToken.load();
	int32 dropped = 0;
	if (current) {
		// The batch has been empty since this listing began: it becomes the
		// listing's own list of rows instead of a copy made under the lock.
		std::swap(fPane.rowBatch, fBatch);
		fPane.fileList->AddList(fPane.rowBatch, fFitting);
		if (fPane.fLive->Index().Count() == 0)
			fPane.fLive->Index().Swap(fIndex);
		else if (fPane.rowBatch->CountItems() > 1) {
			fPane.fLive->Index().AddAll((DemoItem* const*)fPane.rowBatch->Items() + 1,
				fPane.rowBatch->CountItems() - 1);
		}
		fPane.fCompleted++;
	} else {
		printf("GETENTRY: a newer listing of the pane runs, %d rows of %s dropped\n",
			(int)fBatch->CountItems(), TraceName(fDirPath.c_str()).c_str());
		dropped = fBatch->CountItems();
		for (int32 i = 0; i < dropped; i++)
			delete (DemoItem*)fBatch->ItemAt(i);
		fBatch->MakeEmpty();
		fPane.fDroppedRows += dropped;
	}
	if (locked) {
		if (fWindow != nullptr)
			fWindow->Unlock();
		else
			fPane.fListLock.Unlock();
	}
	Rorivav& pane = fPane;
	delete this;
	// The rows of a large dropped listing were made on this thread, in memory
	// the allocator keeps for it: give it back to the system.
	if (dropped >= 10000)
		malloc_trim(0);

	// Notices held meanwhile are handled now, on the pane's thread.
	pane._ListingEnded(true);
}

// The next entry of the directory into fEntry and fEntryName, with its node
// and type as the directory tells them; false once there is none, the read
// fails, or a newer listing of the pane has replaced this one (its rows would
// be dropped, so it stops reading now instead of at the end).
bool PaneListing::_Next(ino_t* node, uint8* type, PathTrace& trace)
{
	for (;;) {
		if (fToken != fPane.fListingToken.load())
			return false;
		*node = 0;
		*type = DT_UNKNOWN;
		status_t status = fDir.GetNextEntry(&fEntry, node, type);
		if (status == B_ENTRY_NOT_FOUND)
			return false;
		if (status != B_OK) {
			trace.Flush();
			printf("GETENTRY: reading %s stopped: %s\n", TraceName(fDirPath.c_str()).c_str(),
				strerror(-status));
			return false;
		}
		if (fEntry.GetName(fEntryName) == B_OK)
			return true;
	}
}

// The directory of the entry in fEntry becomes own's, its name fEntryName.
bool PaneListing::_TakeDirectory(BorrowedRef* own)
{
	entry_ref first;
	if (fEntry.GetRef(&first) != B_OK)
		return false;
	own->ref.device = first.device;
	own->ref.directory = first.directory;
	own->ref.name = fEntryName;
	return true;
}

// The row of the entry fEntryName, no link, of status sx, in ref's directory.
void PaneListing::_AddRow(const struct statx& sx, const node_ref& nodeRef, const char* dateText,
	const entry_ref& ref)
{
	char sizeText[64];
	if (S_ISDIR(sx.stx_mode))
		strcpy(sizeText, "Directory");
	else
		RowTexts::Size((int64)fEntrySize, sizeText);
	DemoItem* row = DemoItem::Make(fArena, fEntryName, sizeText, dateText, ref, nodeRef, ref,
		sx.stx_ino);
	fBatch->AddItem(row);
	fFitting.Fit(row, fPane.fileList);
}
