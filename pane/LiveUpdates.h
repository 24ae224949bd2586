// LiveUpdates: what a pane does with the node monitor's notices about its
// directory, on the pane's own thread. While a listing runs the notices are
// held, and handled in order once it has handed its rows over; a creation
// whose entry is already a row is dropped, so the parent row stays first and
// each entry shows once. Rows are found through an index by name and node
// (RowIndex); creations are gathered and join the list in batches (when the
// queue runs dry, before a notice of another kind, or every kCreationBatch
// rows or kCreationGap), and removals are gathered and taken out of the list
// in one pass, so a burst costs time linear in the rows. A lost-notices
// notice reads the directory again once the notices stop coming for a
// moment. The pane's messages to itself for these (kReplayHeld, kSweep,
// kRelist) come back here.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <Entry.h>
#include <SupportDefs.h>

class BListItem;
class BMessage;
class DemoItem;
class Rorivav;
class RowIndex;

class LiveUpdates {
public:
	// Tells pane's list to tell it of the rows that leave.
	explicit LiveUpdates(Rorivav& pane);
	~LiveUpdates();

	// The pane's thread: a message of the node monitor, or one of its own.
	void Receive(BMessage* message);
	// The pane's thread, after each message: gathered creations show once
	// the queue has run dry, or a batch's worth of time after the first.
	void ShowCreationsIfDue();
	// A creation of the shown directory (AddEntry): gathered.
	void AddEntry(BMessage* message);

	// A listing has ended (handed over or dropped): held notices are
	// handled once none runs. mayWait: the caller may wait for room in the
	// pane's queue.
	void ListingEnded(bool mayWait);
	// Returns once the last listing has let go of the lock under which it
	// ended.
	void AfterListings();

	// List locked: the pane's rows by name and node.
	RowIndex& Index();
	// List locked: the row of the listed entry ref, or nullptr.
	DemoItem* RowForEntry(const entry_ref& ref);

private:
	struct HeldNotice;
	struct LiveRows;

	void _RelistDue();
	void _SweepDueNow();
	bool _Held(BMessage* message);
	void _ReplayHeld();
	void _HandleNotice(BMessage* message);
	void _Relist();
	void _RelistLater();
	bool _Listed(const char* name, int64 node) const;
	void _ShowCreations();
	DemoItem* _CreatedRow(const HeldNotice& n);
	void _HoldAgain(const std::vector<const HeldNotice*>& notices);
	void _AddCreated(const std::vector<DemoItem*>& rows,
		const std::vector<const HeldNotice*>& shown, int32 generation);
	void _EntryRemoved(BMessage* message);
	void _StatChanged(BMessage* message);
	bool _Refresh(ino_t node, const entry_ref& ref);
	bool _SweepDue(bigtime_t now) const;
	void _Sweep();
	void _SweepLater();
	int32 _IndexOfRow(const DemoItem* row) const;
	static void RowsLeaving(void* cookie, BListItem* const* rows, int32 count, int32 what);

	Rorivav& fPane;

	// Under the list's lock: the rows by name and node, and the rows whose
	// entries are gone, not yet taken out of the list. Shared with the list,
	// which tells it of rows that leave and may outlive the pane.
	LiveRows* fRows;

	// Under fLock: notices held while a listing runs; fHeld ends in a
	// listing that stands for the rest (fHeldOverflow).
	std::mutex fLock;
	std::deque<HeldNotice>* fHeld;
	bool fHeldOverflow = false;

	// The pane's thread's own.
	bigtime_t fLastSweep = 0;
	bool fSweepPosted = false;    // a kSweep message is in the queue
	bool fSweepWanted = false;    // one is wanted, the queue was full
	bool fRelistWanted = false;   // a listing after lost notices is on its way
	bool fRelistPosted = false;   // a kRelist message is in the queue
	bigtime_t fRelistSince = 0;
	bigtime_t fLastNotice = 0;
	// Creations not shown yet, and when the first of them arrived.
	std::vector<HeldNotice> fCreations;
	bigtime_t fCreationsSince = 0;
};
