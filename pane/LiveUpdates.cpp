#include "LiveUpdates.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include <Bitmap.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <List.h>
#include <Messenger.h>
#include <NodeInfo.h>
#include <NodeMonitor.h>
#include <Statable.h>
#include <TraceName.h>

#include "DirectoryWatch.h"
#include "HelloColumn.h"
#include "IconHandOver.h"
#include "Rorivav.h"
#include "RowTexts.h"

// A notice held while a listing runs, kept small: a burst may hold many.
struct LiveUpdates::HeldNotice {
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
struct LiveUpdates::LiveRows {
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

bigtime_t sweep_gap(int32 rows) { return std::max<bigtime_t>(kSweepGap, rows / 2); }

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

}   // namespace

LiveUpdates::LiveUpdates(Rorivav& pane)
	: fPane(pane), fRows(new LiveRows), fHeld(new std::deque<HeldNotice>)
{
	fPane.fileList->SetRowsLeavingHook(RowsLeaving, fRows);
}

LiveUpdates::~LiveUpdates()
{
	fRows->Release();
	delete fHeld;
}

void LiveUpdates::AfterListings()
{
	// The last listing lets go of the lock it dropped the count under.
	std::lock_guard<std::mutex> guard(fLock);
}

RowIndex& LiveUpdates::Index() { return fRows->index; }

void LiveUpdates::Receive(BMessage* message)
{
	// Only node-monitor notices are handled; nothing is passed on.
	if (message->what == kReplayHeld) {
		_ReplayHeld();
		return;
	}
	if (message->what == kRelist) {
		_RelistDue();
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
		_SweepDueNow();
		return;
	}
	int32 opcode;
	if (message->what != B_NODE_MONITOR || message->FindInt32("opcode", &opcode) != B_OK)
		return;
	fLastNotice = system_time();
	if (_Held(message))
		return;
	_ReplayHeld();
	_HandleNotice(message);
}

// kRelist: the listing after lost notices, once the notices have stopped
// coming for a moment (a burst may outrun this thread only now and then),
// or after kRelistDelay.
void LiveUpdates::_RelistDue()
{
	fRelistPosted = false;
	if (!fRelistWanted)
		return;
	bigtime_t now = system_time();
	bool busy = fPane.CountQueuedMessages() > 0 || now - fLastNotice < kQuiet;
	if (busy && now - fRelistSince < kRelistDelay) {
		if (fPane.CountQueuedMessages() == 0)
			snooze(1000);
		_RelistLater();
		return;
	}
	_Relist();
}

// kSweep: the gathered removals leave the list, if it is time.
void LiveUpdates::_SweepDueNow()
{
	fSweepPosted = false;
	if (!fPane._LockList())
		return;
	bigtime_t wait = 0;
	if (!fRows->doomed.empty()) {
		bigtime_t now = system_time();
		if (_SweepDue(now))
			_Sweep();
		else
			wait = fLastSweep + sweep_gap(fPane.fileList->CountItems()) - now;
	}
	fPane._UnlockList();
	if (wait > 0) {
		// Not yet: after the notices waiting, or after a short sleep
		// when none wait.
		if (fPane.CountQueuedMessages() == 0)
			snooze(std::min<bigtime_t>(wait, 1000));
		_SweepLater();
	}
}

// A notice that arrives while a listing runs is held (true).
bool LiveUpdates::_Held(BMessage* message)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fPane.fRunning.load() == 0) {
		fHeldOverflow = false;
		return false;
	}
	if (fHeld->size() >= kMaxHeld) {
		// Too many to catch up with: one more listing after this one
		// stands for them all.
		fHeld->clear();
		fHeld->push_back(HeldNotice{B_NODE_MONITOR_OVERFLOW, 0, -1, -1, ""});
		fHeldOverflow = true;
	}
	if (!fHeldOverflow)
		fHeld->push_back(HeldNotice::From(message));
	return true;
}

void LiveUpdates::_ReplayHeld()
{
	for (;;) {
		BMessage held;
		{
			std::lock_guard<std::mutex> guard(fLock);
			// A listing started meanwhile: the rest waits for it.
			if (fHeld->empty() || fPane.fRunning.load() > 0)
				return;
			fHeld->front().To(&held);
			fHeld->pop_front();
			if (fHeld->empty())
				fHeldOverflow = false;
		}
		_HandleNotice(&held);
	}
}

void LiveUpdates::_HandleNotice(BMessage* message)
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
			if (fPane.fWatch->ForShownDirectory(message))
				AddEntry(message);
			break;
		case B_ENTRY_REMOVED:
			if (fPane.fWatch->ForShownDirectory(message))
				_EntryRemoved(message);
			break;
		case B_ENTRY_MOVED: {
			// The shown directory itself has been moved: the pane stays on it.
			node_ref moved((dev_t)(uint32)message->GetInt32("device", 0),
				(ino_t)message->GetInt64("node", -1));
			printf("ENTRY MOVED\n");
			fPane.fWatch->ShownPathChanged(&moved);
			break;
		}
		case B_STAT_CHANGED: _StatChanged(message); break;
		case B_ATTR_CHANGED: break;
		case B_DEVICE_MOUNTED: printf("DEVICE MOUNTED\n"); break;
		case B_DEVICE_UNMOUNTED: printf("DEVICE UNMOUNTED\n"); break;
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
		default: break;
	}
}

// The pane's thread: the listing after lost notices waits for the notices
// already queued. A full queue is no reason to list at once: a burst that
// keeps it full would be listed while it goes on, and its notices held
// meanwhile and handled one by one after (the next message handled asks
// again).
void LiveUpdates::_RelistLater()
{
	if (!fRelistPosted)
		fRelistPosted = fPane.PostMessage(kRelist) == B_OK;
}

void LiveUpdates::_Relist()
{
	fRelistWanted = false;
	printf("Rorivav: notices lost, reading the directory again\n");
	fPane.UpdateFileList();
}

// A creation of the shown directory: gathered, and shown with the others
// gathered when the queue runs dry, before a notice of another kind, or
// when the batch is full or old enough (_ShowCreations).
void LiveUpdates::AddEntry(BMessage* message)
{
	fPane.statCount = 0;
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
bool LiveUpdates::_Listed(const char* name, int64 node) const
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
void LiveUpdates::ShowCreationsIfDue()
{
	if (!fCreations.empty()
		&& (fPane.CountQueuedMessages() == 0 || system_time() - fCreationsSince >= kCreationGap))
		_ShowCreations();
}

// Shows the gathered creations as rows at the end of the list, in order,
// with the window's lock taken twice for the whole batch (a burst used to
// take it twice a row, each time after the window redrew the scroll bar).
void LiveUpdates::_ShowCreations()
{
	std::vector<HeldNotice> creations;
	creations.swap(fCreations);
	if (creations.empty())
		return;
	std::vector<const HeldNotice*> wanted;
	// The list's generation before the shown directory is read: a pane moves
	// its watch to the new directory before it empties the list, so the same
	// generation under the lock below means the directory read is the list's.
	int32 generation = fPane.fGeneration.load();
	node_ref here = fPane.fWatch->ShownNode();
	for (const HeldNotice& n : creations) {
		// Of a directory the pane has left since: not to be shown.
		if (n.directory == (int64)here.node && (dev_t)(uint32)n.device == here.device)
			wanted.push_back(&n);
	}
	// Already rows (the listing that ran meanwhile saw them): nothing to add.
	if (fPane._LockList()) {
		if (fPane.fRunning.load() > 0 || fPane.fGeneration.load() != generation) {
			// A listing began, or ran and ended, since: the directory read
			// above may be the one left, so every creation is looked at anew
			// once the list is settled.
			fPane._UnlockList();
			std::vector<const HeldNotice*> all;
			for (const HeldNotice& n : creations)
				all.push_back(&n);
			_HoldAgain(all);
			return;
		}
		auto listed = [this](const HeldNotice* n) { return _Listed(n->name.c_str(), n->node); };
		wanted.erase(std::remove_if(wanted.begin(), wanted.end(), listed), wanted.end());
		fPane._UnlockList();
	}

	std::vector<DemoItem*> rows;
	std::vector<const HeldNotice*> shown;
	for (const HeldNotice* n : wanted) {
		if (DemoItem* row = _CreatedRow(*n)) {
			rows.push_back(row);
			shown.push_back(n);
		}
	}
	_AddCreated(rows, shown, generation);
}

// A listing began meanwhile: the creations wait for it, as any notice.
void LiveUpdates::_HoldAgain(const std::vector<const HeldNotice*>& notices)
{
	std::lock_guard<std::mutex> guard(fLock);
	for (auto it = notices.rbegin(); it != notices.rend(); ++it)
		fHeld->push_front(**it);
	if (fPane.fRunning.load() == 0 && !notices.empty())
		fPane.PostMessage(kReplayHeld);
}

// The rows made for the creations shown join the list at its end, unless a
// listing began since they were looked at (generation).
void LiveUpdates::_AddCreated(const std::vector<DemoItem*>& rows,
	const std::vector<const HeldNotice*>& shown, int32 generation)
{
	if (rows.empty())
		return;
	if (!fPane._LockList()) {
		for (DemoItem* row : rows)
			delete row;
		return;
	}
	if (fPane.fGeneration.load() != generation || fPane.fRunning.load() > 0) {
		fPane._UnlockList();
		for (DemoItem* row : rows)
			delete row;
		_HoldAgain(shown);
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
	fPane.fileList->AddList(&batch);
	fPane._UnlockList();
}

// The row of a creation, its entry watched; nullptr when the entry is gone
// or is another one now.
DemoItem* LiveUpdates::_CreatedRow(const HeldNotice& n)
{
	const char* name = n.name.c_str();
	entry_ref ref((dev_t)(uint32)n.device, (ino_t)n.directory, name);
	node_ref entryNode((dev_t)(uint32)n.device, (ino_t)n.node);
	// The entry's name goes with it, so that the kit need not look for it.
	watch_node(&ref, &entryNode, kEntryWatch, &fPane);

	BEntry entry(&ref, false);
	struct statx sx;
	if (entry.GetStatx(&sx, false) != B_OK) {
		printf("AddEntry: %s is gone already\n", TraceName(name).c_str());
		return nullptr;
	}
	// Another entry under that name now (a directory left behind may have
	// had the number of the one shown): not this notice's.
	if (n.node >= 0 && sx.stx_ino != (uint64)n.node) {
		printf("AddEntry: %s is another entry now\n", TraceName(name).c_str());
		return nullptr;
	}
	char sizeText[64];
	char dateText[32];
	RowTexts::Date(creation_time_of(sx), dateText, sizeof(dateText));
	switch (sx.stx_mode & S_IFMT) {
		case S_IFDIR: strcpy(sizeText, "Directory"); break;
		case S_IFLNK:
			// Not followed: the link's own date, icon and reference.
			strcpy(sizeText, "Symbolic Link");
			break;
		default: RowTexts::Size((int64)sx.stx_size, sizeText); break;
	}
	// The icon is looked up when the row is first drawn, as for a listing.
	node_ref nodeRef(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino);
	return new DemoItem(0, true, true, nullptr, name, sizeText, dateText, ref, nodeRef, ref);
}

void LiveUpdates::_EntryRemoved(BMessage* message)
{
	int64 node = -1;
	const char* name = nullptr;
	message->FindInt64("node", &node);
	message->FindString("name", &name);
	// A row whose entry is still there stays: the notice may be of a
	// directory left behind that had this one's number.
	ino_t present = name != nullptr ? fPane.fWatch->NodeOnDisk(name) : (ino_t)-1;
	if (!fPane._LockList())
		return;
	// The row of that name and node; else, as a rename leaves the old name
	// shown, the first row of that node; a node the monitor did not know
	// (-1) is taken by name alone.
	std::vector<DemoItem*> rows;
	if (name != nullptr)
		fRows->index.FindByName(name, &rows);
	if (node >= 0) {
		rows.erase(std::remove_if(rows.begin(), rows.end(),
					   [node](DemoItem* row) { return row->EntryNode() != (ino_t)node; }),
			rows.end());
		if (rows.empty())
			fRows->index.FindByNode((ino_t)node, &rows);
	}
	DemoItem* doomed = nullptr;
	if (rows.size() == 1)
		doomed = rows[0];
	else if (rows.size() > 1) {
		int32 first = -1;
		for (DemoItem* row : rows) {
			int32 index = fPane.fileList->IndexOf(row);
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
	fPane._UnlockList();
}

// Rows leave the list (its lock held): the index lets go of them.
void LiveUpdates::RowsLeaving(void* cookie, BListItem* const* rows, int32 count, int32 what)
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
bool LiveUpdates::_SweepDue(bigtime_t now) const
{
	int32 rows = fPane.fileList->CountItems();
	if ((int32)fRows->doomed.size() >= std::max<int32>(256, rows / kSweepShare))
		return true;
	return now - fLastSweep >= sweep_gap(rows);
}

// Takes the gathered rows out of the list in one pass (list locked).
void LiveUpdates::_Sweep()
{
	if (fRows->doomed.empty())
		return;
	fLastSweep = system_time();
	fPane.fileList->RemoveItems(
		[](const BListItem* item, void* doomed) {
			return ((std::unordered_set<DemoItem*>*)doomed)->count((DemoItem*)item) != 0;
		},
		&fRows->doomed);
	fRows->doomed.clear();
}

// The pane's thread: the sweep comes after the notices already waiting. A
// full queue is no reason to sweep at once (a burst keeps it full): the
// next message handled asks again.
void LiveUpdates::_SweepLater()
{
	if (fSweepPosted)
		return;
	fSweepPosted = fPane.PostMessage(kSweep) == B_OK;
	fSweepWanted = !fSweepPosted;
}

int32 LiveUpdates::_IndexOfRow(const DemoItem* row) const
{
	// Rows that get stat notices were added last, at the end of the list.
	for (int32 i = fPane.fileList->CountItems() - 1; i >= 0; i--) {
		if (fPane.fileList->ItemAt(i) == row)
			return i;
	}
	return -1;
}

// The icon and size of the row of node and ref, read again; false when the
// list is gone.
bool LiveUpdates::_Refresh(ino_t node, const entry_ref& ref)
{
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

	if (!fPane._LockList()) {
		if (!DemoItem::IsSharedIcon(icon))
			delete icon;
		return false;
	}
	// Still rows of that node and entry (the list may have changed).
	std::vector<DemoItem*> now;
	fRows->index.FindByNode(node, &now);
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
			fPane.fileList->UpdateItem(index);
	}
	fPane._UnlockList();
	if (icon != nullptr && !DemoItem::IsSharedIcon(icon))
		delete icon;
	return true;
}

void LiveUpdates::_StatChanged(BMessage* message)
{
	printf("STAT CHANGED\n");
	int64 node = -1;
	message->FindInt64("node", &node);
	fPane.statCount++;
	if (fPane.statCount <= 5 || node < 0)
		return;

	// What the rows of that node show is read without the window's lock.
	std::vector<entry_ref> refs;
	if (!fPane._LockList())
		return;
	std::vector<DemoItem*> rows;
	fRows->index.FindByNode((ino_t)node, &rows);
	for (DemoItem* row : rows)
		refs.push_back(row->EntryRef());
	fPane._UnlockList();

	for (const entry_ref& ref : refs) {
		if (!_Refresh((ino_t)node, ref))
			return;
	}
}

// A listing has ended: held notices are handled once none runs.
void LiveUpdates::ListingEnded(bool mayWait)
{
	BMessenger self(&fPane);
	bool replay;
	{
		// The count drops last, under the lock: from then on the pane may go.
		std::lock_guard<std::mutex> guard(fLock);
		bool held = !fHeld->empty();
		replay = --fPane.fRunning == 0 && held;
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

DemoItem* LiveUpdates::RowForEntry(const entry_ref& ref)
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
