#include "Rorivav.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <inttypes.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include <AppFileInfo.h>
#include <Application.h>
#include <Autolock.h>
#include <BetterScrollView.h>
#include <Bitmap.h>
#include <CLVColumn.h>
#include <ColumnListView.h>
#include <File.h>
#include <Font.h>
#include <Mime.h>
#include <NodeInfo.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <PathTrace.h>
#include <TraceName.h>
#include <Volume.h>
#include <VolumeRoster.h>
#include <Window.h>

#include "HelloColumn.h"
#include "DirectoryWatch.h"
#include "IconHandOver.h"
#include "LinkRows.h"
#include "PaneListing.h"
#include "RowArena.h"
#include "RowTexts.h"

// A notice held while a listing runs, kept small: a burst may hold many.
struct Rorivav::HeldNotice {
	int32 opcode;
	int32 device;
	int64 directory;
	int64 node;
	std::string name;

	static HeldNotice From(const BMessage* message)
	{
		const char* name = nullptr;
		message->FindString("name", &name);
		return HeldNotice{message->GetInt32("opcode", 0), message->GetInt32("device", 0),
			message->GetInt64("directory", -1), message->GetInt64("node", -1),
			name != nullptr ? name : ""};
	}

	void To(BMessage* message) const
	{
		message->what = B_NODE_MONITOR;
		message->AddInt32("opcode", opcode);
		message->AddInt32("device", device);
		message->AddInt64("directory", directory);
		message->AddInt64("node", node);
		if (!name.empty())
			message->AddString("name", name.c_str());
	}
};

// The pane's index and gathered removals; the pane and its list each hold
// a reference, as either may go first.
struct Rorivav::LiveRows {
	RowIndex index;
	std::unordered_set<DemoItem*> doomed;
	std::atomic<int32> references{2};

	void Release()
	{
		if (--references == 0)
			delete this;
	}
};

namespace {

// The pane's own messages to itself.
const uint32 kReplayHeld = 'rvHd';   // a listing has handed over: held notices now
const uint32 kSweep = 'rvSw';        // gathered removals leave the list

// Gathered removals leave the list in one pass over it: at once when this
// share of the rows is gathered, else no sooner than kSweepGap after the
// last pass (more for long lists: half a microsecond a row), so that a
// burst of removals costs a bounded number of passes a second, whatever
// the pace of its notices, and a lone removal shows at once.
const bigtime_t kSweepGap = 30000;
const int32 kSweepShare = 32;

bigtime_t sweep_gap(int32 rows)
{
	return std::max<bigtime_t>(kSweepGap, rows / 2);
}

// A listing after lost notices waits at most this long for the notices
// that keep coming.
const bigtime_t kRelistDelay = 1000000;
const bigtime_t kQuiet = 20000;
const uint32 kRelist = 'rvRl';

// Creations are shown in batches of at most this many, no later than
// kCreationGap after the first of a batch arrived.
const size_t kCreationBatch = 1024;
const bigtime_t kCreationGap = 10000;

// Notices held while a listing runs, at most; beyond, a listing after it.
const size_t kMaxHeld = 500000;

const uint32 kEntryWatch = B_WATCH_NAME | B_WATCH_STAT | B_WATCH_ATTR;

}  // namespace

Rorivav::Rorivav(BRect frame, BetterScrollView** container, BMessage selectionMessage,
	BMessage invocationMessage)
	:
	BLooper(nullptr, B_NORMAL_PRIORITY, 100),
	statCount(0),
	listThread(-1),
	rowBatch(nullptr),
	fileList(nullptr),
	entrySize(0),
	roster(nullptr),
	volume(nullptr),
	directory(nullptr),
	inputWindow(nullptr),
	makeDirWindow(nullptr),
	statusWindow(nullptr),
	fGeneration(0),
	fEmptiedAt(0),
	fListingToken(0),
	fRunning(0),
	fCompleted(0),
	fDroppedRows(0),
	fListLock("pane list"),
	fWindow(nullptr),
	fRows(nullptr),
	fLastSweep(0),
	fSweepPosted(false),
	fSweepWanted(false)
{
	entryName[0] = '\0';

	fileList = new ColumnListView(frame, container, nullptr, B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_MULTIPLE_SELECTION_LIST, false, true, true,
		false, B_NO_BORDER, be_plain_font);
	fileList->SetSelectionMessage(new BMessage(selectionMessage));
	fileList->SetInvocationMessage(new BMessage(invocationMessage));

	fRows = new LiveRows;
	fHeld = new std::deque<HeldNotice>;
	fWatch = new DirectoryWatch(*this);
	fIcons = new IconHandOver(*this);
	fileList->SetRowsLeavingHook(_RowsLeaving, fRows);
	fileList->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
	fileList->AddColumn(new CLVColumn("Name", 200, 0, 50));
	fileList->AddColumn(new CLVColumn("Size", 130, 0, 20));
	fileList->AddColumn(new CLVColumn("Date", 130, 0, 20));

	roster = new BVolumeRoster;
	volume = new BVolume;
	directory = new BDirectory;

	Run();

	rowBatch = new BList;
	statCount = 0;
}

Rorivav::~Rorivav()
{
	fWatch->StopTimer();
	delete fIcons;
	// Listing threads use the pane until they end; they never block.
	while (fRunning.load() > 0)
		snooze(1000);
	// The last listing lets go of the lock it dropped the count under.
	{ std::lock_guard<std::mutex> guard(fLiveLock); }
	for (BListItem* row : fLeftRows)
		delete row;
	delete fWatch;
	delete roster;
	delete volume;
	delete directory;
	delete rowBatch;
	fRows->Release();
	delete fHeld;
}

// #pragma mark - live updates

void Rorivav::MessageReceived(BMessage* message)
{
	_Receive(message);
	_ShowCreationsIfDue();
	// Icons wanted when the queue was full.
	if (fIcons->Waiting())
		fIcons->Fetch();
}

void Rorivav::_Receive(BMessage* message)
{
	// Only node-monitor notices are handled; nothing is passed on.
	if (message->what == kReplayHeld) {
		_ReplayHeld();
		return;
	}
	if (message->what == IconHandOver::kFetch) {
		fIcons->Fetch();
		return;
	}
	if (message->what == DirectoryWatch::kPoll) {
		fWatch->Poll();
		return;
	}
	if (message->what == kRelist) {
		// Once the notices have stopped coming for a moment (a burst may
		// outrun this thread only now and then), or after kRelistDelay.
		fRelistPosted = false;
		if (!fRelistWanted)
			return;
		bigtime_t now = system_time();
		bool busy = CountQueuedMessages() > 0 || now - fLastNotice < kQuiet;
		if (busy && now - fRelistSince < kRelistDelay) {
			if (CountQueuedMessages() == 0)
				snooze(1000);
			_RelistLater();
			return;
		}
		_Relist();
		return;
	}
	// A listing that found the queue full is asked for again now that one
	// message has left it (the notices it stands for cost nothing meanwhile).
	if (fRelistWanted && !fRelistPosted) {
		if (system_time() - fRelistSince >= kRelistDelay)
			_Relist();
		else
			_RelistLater();
	}
	// A sweep that found the queue full is asked for again now that one
	// message has left it.
	if (fSweepWanted && !fSweepPosted)
		_SweepLater();
	if (message->what == kSweep) {
		fSweepPosted = false;
		if (!_LockList())
			return;
		bigtime_t wait = 0;
		if (!fRows->doomed.empty()) {
			bigtime_t now = system_time();
			if (_SweepDue(now))
				_Sweep();
			else
				wait = fLastSweep + sweep_gap(fileList->CountItems()) - now;
		}
		_UnlockList();
		if (wait > 0) {
			// Not yet: after the notices waiting, or after a short sleep
			// when none wait.
			if (CountQueuedMessages() == 0)
				snooze(std::min<bigtime_t>(wait, 1000));
			_SweepLater();
		}
		return;
	}
	int32 opcode;
	if (message->what != B_NODE_MONITOR || message->FindInt32("opcode", &opcode) != B_OK)
		return;
	fLastNotice = system_time();
	{
		std::lock_guard<std::mutex> guard(fLiveLock);
		if (fRunning.load() > 0) {
			if (fHeld->size() >= kMaxHeld) {
				// Too many to catch up with: one more listing after this
				// one stands for them all.
				fHeld->clear();
				fHeld->push_back(HeldNotice{B_NODE_MONITOR_OVERFLOW, 0, -1, -1, ""});
				fHeldOverflow = true;
			}
			if (!fHeldOverflow)
				fHeld->push_back(HeldNotice::From(message));
			return;
		}
		fHeldOverflow = false;
	}
	_ReplayHeld();
	_HandleNotice(message);
}

void Rorivav::_ReplayHeld()
{
	for (;;) {
		BMessage held;
		{
			std::lock_guard<std::mutex> guard(fLiveLock);
			// A listing started meanwhile: the rest waits for it.
			if (fHeld->empty() || fRunning.load() > 0)
				return;
			fHeld->front().To(&held);
			fHeld->pop_front();
			if (fHeld->empty())
				fHeldOverflow = false;
		}
		_HandleNotice(&held);
	}
}

void Rorivav::_HandleNotice(BMessage* message)
{
	int32 opcode = 0;
	message->FindInt32("opcode", &opcode);
	// Gathered creations come before whatever this notice changes.
	if (opcode != B_ENTRY_CREATED)
		_ShowCreations();
	// A listing after lost notices is on its way: it shows every creation
	// and removal made before it starts, so these need no handling.
	if (fRelistWanted && (opcode == B_ENTRY_CREATED || opcode == B_ENTRY_REMOVED))
		return;
	switch (opcode) {
		case B_ENTRY_CREATED:
			if (fWatch->ForShownDirectory(message))
				AddEntry(message);
			break;
		case B_ENTRY_REMOVED:
			if (fWatch->ForShownDirectory(message))
				_EntryRemoved(message);
			break;
		case B_ENTRY_MOVED: {
			// The shown directory itself has been moved: the pane stays on it.
			node_ref moved((dev_t)(uint32)message->GetInt32("device", 0),
				(ino_t)message->GetInt64("node", -1));
			printf("ENTRY MOVED\n");
			fWatch->ShownPathChanged(&moved);
			break;
		}
		case B_STAT_CHANGED:
			_StatChanged(message);
			break;
		case B_ATTR_CHANGED:
			break;
		case B_DEVICE_MOUNTED:
			printf("DEVICE MOUNTED\n");
			break;
		case B_DEVICE_UNMOUNTED:
			printf("DEVICE UNMOUNTED\n");
			break;
		case B_NODE_MONITOR_OVERFLOW:
			// Notices were lost: only a new listing makes the list exact. It
			// waits for the notices already here, so that a burst still
			// going on costs one listing at its end, not one per loss.
			if (!fRelistWanted) {
				fRelistWanted = true;
				fRelistSince = system_time();
				_RelistLater();
			}
			break;
		default:
			break;
	}
}

// The pane's thread: the listing after lost notices waits for the notices
// already queued. A full queue is no reason to list at once: a burst that
// keeps it full would be listed while it goes on, and its notices held
// meanwhile and handled one by one after (the next message handled asks
// again).
void Rorivav::_RelistLater()
{
	if (!fRelistPosted)
		fRelistPosted = PostMessage(kRelist) == B_OK;
}

void Rorivav::_Relist()
{
	fRelistWanted = false;
	printf("Rorivav: notices lost, reading the directory again\n");
	UpdateFileList();
}

// A creation of the shown directory: gathered, and shown with the others
// gathered when the queue runs dry, before a notice of another kind, or
// when the batch is full or old enough (_ShowCreations).
void Rorivav::AddEntry(BMessage* message)
{
	statCount = 0;
	const char* name = nullptr;
	if (message->FindString("name", &name) != B_OK || name == nullptr || name[0] == '\0') {
		printf("AddEntry: a creation without a name\n");
		return;
	}
	printf("AddEntry: %s\n", TraceName(name).c_str());
	if (fCreations.empty())
		fCreationsSince = system_time();
	fCreations.push_back(HeldNotice::From(message));
	if (fCreations.size() >= kCreationBatch)
		_ShowCreations();
}

// List locked: whether a row shows the entry name with that node (any
// node when node is negative).
bool Rorivav::_Listed(const char* name, int64 node) const
{
	std::vector<DemoItem*> same;
	fRows->index.FindByName(name, &same);
	for (DemoItem* row : same) {
		if (node < 0 || row->EntryNode() == (ino_t)node)
			return true;
	}
	return false;
}

// The pane's thread, after each message: gathered creations show once the
// queue has run dry, or a batch's worth of time after the first of them.
void Rorivav::_ShowCreationsIfDue()
{
	if (!fCreations.empty()
		&& (CountQueuedMessages() == 0 || system_time() - fCreationsSince >= kCreationGap))
		_ShowCreations();
}

// Shows the gathered creations as rows at the end of the list, in order,
// with the window's lock taken twice for the whole batch (a burst used to
// take it twice a row, each time after the window redrew the scroll bar).
void Rorivav::_ShowCreations()
{
	std::vector<HeldNotice> creations;
	creations.swap(fCreations);
	if (creations.empty())
		return;
	// A listing began meanwhile: the creations wait for it, as any notice.
	auto hold = [this](const std::vector<const HeldNotice*>& notices) {
		std::lock_guard<std::mutex> guard(fLiveLock);
		for (auto it = notices.rbegin(); it != notices.rend(); ++it)
			fHeld->push_front(**it);
		if (fRunning.load() == 0 && !notices.empty())
			PostMessage(kReplayHeld);
	};
	std::vector<const HeldNotice*> wanted;
	int32 generation = fGeneration.load();
	node_ref here = fWatch->ShownNode();
	for (const HeldNotice& n : creations) {
		// Of a directory the pane has left since: not to be shown.
		if (n.directory == (int64)here.node && (dev_t)(uint32)n.device == here.device)
			wanted.push_back(&n);
	}
	// Already rows (the listing that ran meanwhile saw them): nothing to add.
	if (_LockList()) {
		generation = fGeneration.load();
		if (fRunning.load() > 0) {
			_UnlockList();
			hold(wanted);
			return;
		}
		auto listed = [this](const HeldNotice* n) { return _Listed(n->name.c_str(), n->node); };
		wanted.erase(std::remove_if(wanted.begin(), wanted.end(), listed), wanted.end());
		_UnlockList();
	}

	std::vector<DemoItem*> rows;
	std::vector<const HeldNotice*> shown;
	for (const HeldNotice* n : wanted) {
		const char* name = n->name.c_str();
		entry_ref ref((dev_t)(uint32)n->device, (ino_t)n->directory, name);
		node_ref entryNode((dev_t)(uint32)n->device, (ino_t)n->node);
		// The entry's name goes with it, so that the kit need not look for it.
		watch_node(&ref, &entryNode, kEntryWatch, this);

		BEntry entry(&ref, false);
		struct statx sx;
		if (entry.GetStatx(&sx, false) != B_OK) {
			printf("AddEntry: %s is gone already\n", TraceName(name).c_str());
			continue;
		}
		// Another entry under that name now (a directory left behind may have
		// had the number of the one shown): not this notice's.
		if (n->node >= 0 && sx.stx_ino != (uint64)n->node) {
			printf("AddEntry: %s is another entry now\n", TraceName(name).c_str());
			continue;
		}
		char sizeText[64];
		char dateText[32];
		RowTexts::Date(creation_time_of(sx), dateText, sizeof(dateText));
		switch (sx.stx_mode & S_IFMT) {
			case S_IFDIR:
				strcpy(sizeText, "Directory");
				break;
			case S_IFLNK:
				// Not followed: the link's own date, icon and reference.
				strcpy(sizeText, "Symbolic Link");
				break;
			default:
				RowTexts::Size((int64)sx.stx_size, sizeText);
				break;
		}
		// The icon is looked up when the row is first drawn, as for a listing.
		node_ref nodeRef(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino);
		rows.push_back(new DemoItem(0, true, true, nullptr, name, sizeText, dateText, ref, nodeRef,
			ref));
		shown.push_back(n);
	}
	if (rows.empty())
		return;
	if (!_LockList()) {
		for (DemoItem* row : rows)
			delete row;
		return;
	}
	if (fGeneration.load() != generation || fRunning.load() > 0) {
		_UnlockList();
		for (DemoItem* row : rows)
			delete row;
		hold(shown);
		return;
	}
	BList batch((int32)rows.size());
	for (DemoItem* row : rows) {
		// Listed meanwhile, by a listing that began and ended since the look
		// above; or made twice in this batch.
		if (_Listed(row->columnText[0], (int64)row->EntryNode())) {
			delete row;
			continue;
		}
		batch.AddItem(row);
		fRows->index.Add(row);
	}
	fileList->AddList(&batch);
	_UnlockList();
}

void Rorivav::_EntryRemoved(BMessage* message)
{
	int64 node = -1;
	const char* name = nullptr;
	message->FindInt64("node", &node);
	message->FindString("name", &name);
	// A row whose entry is still there stays: the notice may be of a
	// directory left behind that had this one's number.
	ino_t present = name != nullptr ? fWatch->NodeOnDisk(name) : (ino_t)-1;
	if (!_LockList())
		return;
	// The row of that name and node; else, as a rename leaves the old name
	// shown, the first row of that node; a node the monitor did not know
	// (-1) is taken by name alone.
	std::vector<DemoItem*> rows;
	if (name != nullptr)
		fRows->index.FindByName(name, &rows);
	if (node >= 0) {
		rows.erase(std::remove_if(rows.begin(), rows.end(),
			[node](DemoItem* row) { return row->EntryNode() != (ino_t)node; }), rows.end());
		if (rows.empty())
			fRows->index.FindByNode((ino_t)node, &rows);
	}
	DemoItem* doomed = nullptr;
	if (rows.size() == 1)
		doomed = rows[0];
	else if (rows.size() > 1) {
		int32 first = -1;
		for (DemoItem* row : rows) {
			int32 index = fileList->IndexOf(row);
			if (index >= 0 && (first < 0 || index < first)) {
				first = index;
				doomed = row;
			}
		}
	}
	if (doomed != nullptr && present != (ino_t)-1 && doomed->EntryNode() == present)
		doomed = nullptr;
	if (doomed != nullptr) {
		fRows->index.Remove(doomed);
		fRows->doomed.insert(doomed);
		if (_SweepDue(system_time()))
			_Sweep();
		else
			_SweepLater();
	}
	_UnlockList();
}

// Rows leave the list (its lock held): the index lets go of them.
void Rorivav::_RowsLeaving(void* cookie, BListItem* const* rows, int32 count, int32 what)
{
	LiveRows* live = (LiveRows*)cookie;
	if (what == ColumnListView::CLV_LIST_GONE) {
		live->Release();
		return;
	}
	if (what == ColumnListView::CLV_ALL_ROWS_LEFT) {
		live->index.Clear();
		live->doomed.clear();
		return;
	}
	for (int32 i = 0; i < count; i++) {
		live->index.Remove((DemoItem*)rows[i]);
		live->doomed.erase((DemoItem*)rows[i]);
	}
}

// List locked: whether the gathered removals leave the list now.
bool Rorivav::_SweepDue(bigtime_t now) const
{
	int32 rows = fileList->CountItems();
	if ((int32)fRows->doomed.size() >= std::max<int32>(256, rows / kSweepShare))
		return true;
	return now - fLastSweep >= sweep_gap(rows);
}

// Takes the gathered rows out of the list in one pass (list locked).
void Rorivav::_Sweep()
{
	if (fRows->doomed.empty())
		return;
	fLastSweep = system_time();
	fileList->RemoveItems([](const BListItem* item, void* doomed) {
		return ((std::unordered_set<DemoItem*>*)doomed)->count((DemoItem*)item) != 0;
	}, &fRows->doomed);
	fRows->doomed.clear();
}

// The pane's thread: the sweep comes after the notices already waiting. A
// full queue is no reason to sweep at once (a burst keeps it full): the
// next message handled asks again.
void Rorivav::_SweepLater()
{
	if (fSweepPosted)
		return;
	fSweepPosted = PostMessage(kSweep) == B_OK;
	fSweepWanted = !fSweepPosted;
}

int32 Rorivav::_IndexOfRow(const DemoItem* row) const
{
	// Rows that get stat notices were added last, at the end of the list.
	for (int32 i = fileList->CountItems() - 1; i >= 0; i--) {
		if (fileList->ItemAt(i) == row)
			return i;
	}
	return -1;
}

void Rorivav::_StatChanged(BMessage* message)
{
	printf("STAT CHANGED\n");
	int64 node = -1;
	message->FindInt64("node", &node);
	statCount++;
	if (statCount <= 5 || node < 0)
		return;

	// What the rows of that node show is read without the window's lock.
	std::vector<entry_ref> refs;
	if (!_LockList())
		return;
	std::vector<DemoItem*> rows;
	fRows->index.FindByNode((ino_t)node, &rows);
	for (DemoItem* row : rows)
		refs.push_back(row->EntryRef());
	_UnlockList();

	for (const entry_ref& ref : refs) {
		BEntry entry(&ref, false);
		BNode file(&entry);
		BNodeInfo info(&file);
		if (info.InitCheck() != B_OK)
			printf("STAT CHANGED: no node information for %s\n", TraceName(ref.name).c_str());
		BBitmap* icon = IconHandOver::TrackerIcon(ref, "STAT CHANGED");
		struct stat st;
		bool regular = entry.GetStat(&st) == B_OK && S_ISREG(st.st_mode);
		char sizeText[64];
		if (regular)
			RowTexts::Size((int64)st.st_size, sizeText);

		if (!_LockList()) {
			if (!DemoItem::IsSharedIcon(icon))
				delete icon;
			return;
		}
		// Still rows of that node and entry (the list may have changed).
		std::vector<DemoItem*> now;
		fRows->index.FindByNode((ino_t)node, &now);
		DemoItem* row = nullptr;
		for (DemoItem* candidate : now) {
			if (candidate->EntryRef() == ref)
				row = candidate;
		}
		if (row != nullptr) {
			row->SetIcon(icon);
			icon = nullptr;
			if (regular)
				row->SetSizeText(sizeText);
			int32 index = _IndexOfRow(row);
			if (index >= 0)
				fileList->UpdateItem(index);
		}
		_UnlockList();
		if (icon != nullptr && !DemoItem::IsSharedIcon(icon))
			delete icon;
	}
}

// List locked: the rows of that entry name.
void Rorivav::_RowsNamed(const char* name, std::vector<DemoItem*>* rows) const
{
	fRows->index.FindByName(name, rows);
}

DemoItem* Rorivav::RowForEntry(const entry_ref& ref)
{
	if (ref.name == nullptr)
		return nullptr;
	std::vector<DemoItem*> rows;
	fRows->index.FindByName(ref.name, &rows);
	for (DemoItem* row : rows) {
		if (row->EntryRef() == ref)
			return row;
	}
	return nullptr;
}

// #pragma mark - listing

bool Rorivav::_LockList()
{
	// The window is remembered: once it has quit, the list is gone with it and
	// Lock() fails, where asking the list would touch freed memory.
	BLooper* window = fWindow.load();
	if (window == nullptr && fileList != nullptr) {
		window = fileList->Window();
		if (window != nullptr)
			fWindow = window;
	}
	if (window != nullptr)
		return window->Lock();
	return fListLock.Lock();
}

void Rorivav::_UnlockList()
{
	if (fListLock.IsLocked()) {
		fListLock.Unlock();
		return;
	}
	BLooper* window = fWindow.load();
	if (window != nullptr)
		window->Unlock();
}

void Rorivav::_EmptyList()
{
	if (!_LockList())
		return;
	fileList->MakeEmpty(&fLeftRows);
	fGeneration++;
	fEmptiedAt = system_time();
	fListingToken++;   // whatever still runs belongs to the list just emptied
	_UnlockList();
}

void Rorivav::Init(const char* start)
{
	roster->GetBootVolume(volume);
	volume->GetRootDirectory(directory);
	if (start != nullptr && directory->SetTo(start) != B_OK)
		printf("Rorivav: %s does not open, the root instead\n", TraceName(start).c_str());
	_StartListing();
	WatchThis();
}

void Rorivav::GetEntry()
{
	_StartListing();
}

void Rorivav::UpdateFileList()
{
	// Counted as running from before the emptying, so that no notice is
	// handled between the emptying and the new listing's rows.
	fRunning++;
	_EmptyList();
	_StartListing();
	_ListingEnded(false);
}

// A listing has ended: held notices are handled once none runs.
void Rorivav::_ListingEnded(bool mayWait)
{
	BMessenger self(this);
	bool replay;
	{
		// The count drops last, under the lock: from then on the pane may go.
		std::lock_guard<std::mutex> guard(fLiveLock);
		bool held = !fHeld->empty();
		replay = --fRunning == 0 && held;
	}
	if (!replay)
		return;
	BMessage message(kReplayHeld);
	if (!mayWait) {
		// A full queue holds notices, before which the held ones go anyway.
		self.SendMessage(&message, (BHandler*)nullptr, 0);
		return;
	}
	status_t status;
	do {
		status = self.SendMessage(&message, (BHandler*)nullptr, 100000);
	} while (status == B_WOULD_BLOCK || status == B_TIMED_OUT);
}

void Rorivav::_StartListing()
{
	PaneListing::Start(*this);
}

status_t Rorivav::TESTING(void* pane)
{
	((Rorivav*)pane)->GetEntry2();
	return 0;
}

void Rorivav::GetEntry2()
{
	PaneListing::Run(*this);
}

void Rorivav::WatchThis()
{
	fWatch->Watch();
}

void Rorivav::StopWatchThis()
{
	fWatch->Stop();
}

bool Rorivav::Polling()
{
	return fWatch->Polling();
}

int32 Rorivav::ShownCount() const
{
	return fWatch->ShownCount();
}

BDirectory* Rorivav::CurrentDirectory()
{
	std::string path;
	_PathOf(directory, &path);
	printf("Rorivav: current directory %s\n", TraceName(path.c_str()).c_str());
	return directory;
}

void Rorivav::_PathOf(const BDirectory* dir, std::string* out)
{
	BEntry self;
	BPath path;
	if (dir->GetEntry(&self) == B_OK && self.GetPath(&path) == B_OK && path.Path() != nullptr)
		*out = path.Path();
	else
		out->clear();
}

// List locked: the pane's rows by name and node.
RowIndex& Rorivav::_Index()
{
	return fRows->index;
}

// #pragma mark - navigation

// Navigation re-points `directory` with SetTo, which keeps it on its old
// directory when the new one cannot be opened; assigning a freshly opened
// copy would need a second descriptor and leave it unset if that failed.

BEntry Rorivav::GetParent()
{
	bool moved = false;
	if (directory->GetEntry(&entry) != B_OK) {
		printf("GetParent: the directory has no entry\n");
	} else if (entry.GetParent(&parentEntry) != B_OK) {
		printf("GetParent: no parent directory\n");
	} else if (directory->SetTo(&parentEntry) != B_OK) {
		printf("GetParent: the parent directory does not open\n");
	} else {
		moved = true;
	}
	if (!moved && _ToNearestAncestor()) {
		directory->GetEntry(&parentEntry);
		moved = true;
	}
	if (!moved) {
		// Still where it was: the entry of the directory it shows.
		BEntry here;
		directory->GetEntry(&here);
		return here;
	}
	WatchThis();
	UpdateFileList();
	return parentEntry;
}

// A directory that has been removed has no parent to go to: the pane goes
// to the nearest directory above where it was that is still there.
bool Rorivav::_ToNearestAncestor()
{
	struct stat st;
	if (directory->GetStat(&st) != B_OK || st.st_nlink != 0)
		return false;
	std::string path = fWatch->ListedPath();
	while (path.size() > 1) {
		size_t slash = path.rfind('/');
		if (slash == std::string::npos)
			return false;
		path.resize(slash == 0 ? 1 : slash);
		if (directory->SetTo(path.c_str()) == B_OK) {
			printf("GetParent: the directory is gone, up to %s\n", TraceName(path.c_str()).c_str());
			return true;
		}
	}
	return false;
}

void Rorivav::GetDirectory(entry_ref ref)
{
	status_t status = directory->SetTo(&ref);
	if (status != B_OK) {
		printf("GetDirectory: %s does not open: %s\n", TraceName(ref.name).c_str(),
			strerror(-status));
		return;
	}
	printf("#### New Directory Set OK ####\n");
	WatchThis();
	UpdateFileList();
}

void Rorivav::GetRoot()
{
	if (volume->GetRootDirectory(directory) != B_OK) {
		printf("GetRoot: the boot volume's root does not open\n");
		return;
	}
	WatchThis();
	UpdateFileList();
}

void Rorivav::GetDir(BVolume* other)
{
	if (other == nullptr || other->GetRootDirectory(directory) != B_OK) {
		printf("GetDir: the volume's root does not open\n");
		return;
	}
	// Once more through the root's own entry; on failure it stays on the root.
	if (directory->GetEntry(&parentEntry) == B_OK)
		directory->SetTo(&parentEntry);
	WatchThis();
	UpdateFileList();
}

void Rorivav::GetBootVolume()
{
	roster->GetBootVolume(volume);
}

void Rorivav::GetRootDirectory()
{
	volume->GetRootDirectory(directory);
}

BVolume* Rorivav::Fixadev()
{
	BVolumeRoster volumes;
	BVolume one;
	int32 count = 0;
	volumes.Rewind();
	while (volumes.GetNextVolume(&one) == B_OK) {
		if (one.IsPersistent())
			count++;
	}

	BVolume* table = new BVolume[count + 1];
	int32 slot = 0;
	volumes.Rewind();
	while (slot < count && volumes.GetNextVolume(&one) == B_OK) {
		if (!one.IsPersistent())
			continue;
		table[slot++] = one;
		char name[B_FILE_NAME_LENGTH];
		if (one.GetName(name) != B_OK)
			name[0] = '\0';
		printf("Volume: %s\n", TraceName(name).c_str());
		printf("Capacity: %" PRId64 "\n", (int64)one.Capacity());
	}
	// table[slot] stays empty: it names no volume and ends the table.
	return table;
}

void Rorivav::SelectAll()
{
	int32 count = fileList->CountItems();
	if (count > 1)
		fileList->Select(1, count - 1, false);
	else
		fileList->DeselectAll();
}

void Rorivav::DeSelectAll()
{
	fileList->DeselectAll();
}
