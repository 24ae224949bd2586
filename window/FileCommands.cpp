// Copy, move and delete: the commands that work through the active pane's
// selection record, one remembered row at a time, and hand each row's entry
// to the pane's engines. A row that has gone, or is no longer the entry that
// was selected, is skipped; either way it is counted down, so that after a
// command the record is spent. No command reads an index at or past the end
// of the record, whatever replaced it meanwhile.
#include "VantoWindow.h"

#include <stdio.h>

#include <Directory.h>
#include <OS.h>

#include "Rorivav.h"

namespace {

const int32 kCopyPriority = 10;
const int32 kLeftDeleteMaximum = 1000;

// The i-th remembered row of a pane, if it is still to be worked through:
// false once the record is spent. Sets present when the row is the entry that
// was selected (and ref to it). Window locked.
bool next_remembered(VantoWindow* window, int32 pane, int32 i, entry_ref* ref, bool* present)
{
	int32& count = window->Side(pane).count;
	int32 size = window->Side(pane).size;
	if (count <= 0)
		return false;
	if (i >= size) {
		// A new, shorter selection, or another command counting down the
		// same record: nothing is left from here on.
		count = 0;
		return false;
	}
	*present = window->RememberedEntry(pane, i, ref);
	if (!*present)
		printf("Vanto: remembered row %d is not there any more\n", (int)i);
	return true;
}

void count_down(VantoWindow* window, int32 pane)
{
	int32& count = window->Side(pane).count;
	if (count > 0)
		count--;
}

}  // namespace

// #pragma mark - copy

void VantoWindow::NewCopy()
{
	thread_id thread = spawn_thread(Copy_Thread, "Copy_Thread", kCopyPriority, this);
	if (thread < 0 || resume_thread(thread) != B_OK)
		printf("Vanto: the copy does not start\n");
}

status_t VantoWindow::Copy_Thread(void* window)
{
	((VantoWindow*)window)->CopyEntry();
	return 0;
}

// On the copy worker. The window's lock is held only to read the record and
// the panes, never while an entry is copied, so the window stays responsive.
// Every Lock() may fail: the window quits with the application, and the copy
// then ends where it is.
void VantoWindow::CopyEntry()
{
	if (!Lock())
		return;
	const int32 source = activePane;
	const int32 target = source == 1 ? 2 : 1;
	Rorivav* from = _Pane(source);
	Rorivav* to = _Pane(target);
	from->Status_Window();
	Unlock();

	for (int32 i = 0;; i++) {
		if (!Lock())
			return;
		entry_ref ref;
		bool present = false;
		if (!next_remembered(this, source, i, &ref, &present)) {
			Unlock();
			break;
		}
		int32 remaining = Side(source).count;
		// The directory the other pane shows now: it may have moved since the
		// last row. The pane re-points its own object under this lock, so the
		// worker works on a copy opened on the same directory.
		BDirectory destination;
		if (present) {
			destination = *Side(target).dir;
			to->StopWatchThis();
		}
		Unlock();

		if (present && destination.InitCheck() == B_OK)
			from->CopyEntry(&ref, &destination, remaining);

		if (!Lock())
			return;
		count_down(this, source);
		if (present)
			to->WatchThis();
		Unlock();
	}

	if (!Lock())
		return;
	to->UpdateFileList();
	from->CloseStatusWindow();
	Unlock();
}

// #pragma mark - move

// On the window's thread: a move is a rename, which never waits on data.
void VantoWindow::MoveEntry()
{
	const int32 source = activePane;
	BDirectory* destination = Side(source == 1 ? 2 : 1).dir;
	Rorivav* from = _Pane(source);

	entry_ref ref;
	bool present = false;
	for (int32 i = 0; next_remembered(this, source, i, &ref, &present); i++) {
		if (present)
			from->MoveEntry(&ref, destination);
		count_down(this, source);
	}

	FileWindow->UpdateFileList();
	FileWindow2->UpdateFileList();
}

// #pragma mark - delete

// On the window's thread, which handles no other message until it is done
// (the engine asks before emptying a directory). Only the active pane's
// record is used.
void VantoWindow::DeleteEntry()
{
	const int32 source = activePane;
	Rorivav* from = _Pane(source);
	from->Status_Window();

	entry_ref ref;
	bool present = false;
	for (int32 i = 0; next_remembered(this, source, i, &ref, &present); i++) {
		from->StopWatchThis();
		int32 maximum = source == 1 ? kLeftDeleteMaximum : Side(source).count;
		// A row that is not there only advances the bar.
		from->DeleteEntry(present ? &ref : nullptr, maximum, 1, (float)i);
		count_down(this, source);
		from->WatchThis();
	}

	Lock();
	from->CloseStatusWindow();
	Unlock();
	from->UpdateFileList();
}

// Not reached from any control: deleting runs on the window's thread.
void VantoWindow::NewDelete()
{
	thread_id thread = spawn_thread(Delete_Thread, "Delete_Thread", kCopyPriority, this);
	if (thread >= 0)
		resume_thread(thread);
}

status_t VantoWindow::Delete_Thread(void* window)
{
	VantoWindow* self = (VantoWindow*)window;
	if (self->Lock()) {
		self->DeleteEntry();
		self->Unlock();
	}
	return 0;
}
