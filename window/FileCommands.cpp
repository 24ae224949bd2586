// Copy, move and delete: the commands that work through the active pane's
// selection record, one remembered row at a time, and hand each row's entry
// to the pane's engines. A command takes the record as it is when its
// button is pressed and spends it at once: what is selected afterwards, in
// either pane, is the next command's. The source pane's highlight goes with
// the record, so that what is highlighted is what the next command acts on.
//
// Each command runs on a worker of its own, so that the window never waits
// on the disk; the worker takes the window's lock only to reach the panes.
// A row that has gone, or is no longer the entry that was selected, is
// skipped. At the end a command that failed on any entry, or was
// cancelled, says so in the notice line.
#include "VantoWindow.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ColumnListView.h>
#include <Directory.h>
#include <OS.h>
#include <TraceName.h>

#include "HelloColumn.h"
#include "MessageCodes.h"
#include "Rorivav.h"
#include "VantoOutcome.h"
#include "VantoView.h"

namespace {

const int32 kCopyPriority = 10;
const int32 kLeftDeleteMaximum = 1000;

std::atomic<int32> sRunningCommands{0};
std::mutex sHookLock;
VantoWindow::EntryHook sEntryHook;

void before_entry(uint32 command, int32 i)
{
	VantoWindow::EntryHook hook;
	{
		std::lock_guard<std::mutex> guard(sHookLock);
		hook = sEntryHook;
	}
	if (hook)
		hook(command, i);
}

}   // namespace

// What one command works through: the source pane's remembered rows as they
// were when it started.
struct VantoWindow::Batch {
	VantoWindow* window;
	uint32 command;   // MCDE, MMFE or MDFD
	int32 source;
	int32 target;
	struct Row {
		entry_ref ref;
		bool present;   // the row was still the entry that was selected
	};
	std::vector<Row> rows;

	// Whether any row is there to act on: a batch with none opens no
	// progress window.
	bool AnyPresent() const
	{
		for (const Row& row : rows)
			if (row.present)
				return true;
		return false;
	}

	// The worker ends with it, whether or not it got through.
	// (It may outlive the window, which quits with the application.)
	~Batch() { sRunningCommands--; }
};

int32 VantoWindow::RunningCommands() { return sRunningCommands.load(); }

void VantoWindow::SetEntryHook(EntryHook hook)
{
	std::lock_guard<std::mutex> guard(sHookLock);
	sEntryHook = std::move(hook);
}

// Window locked. Takes the active pane's record and spends it.
VantoWindow::Batch* VantoWindow::_TakeBatch(uint32 command)
{
	Batch* batch = new Batch;
	sRunningCommands++;
	batch->window = this;
	batch->command = command;
	batch->source = activePane;
	batch->target = activePane == 1 ? 2 : 1;
	PaneSide& side = Side(batch->source);
	for (int32 i = 0; i < side.count && i < side.size; i++) {
		Batch::Row row;
		row.present = RememberedEntry(batch->source, i, &row.ref);
		if (!row.present)
			printf("Vanto: remembered row %d is not there any more\n", (int)i);
		batch->rows.push_back(row);
	}
	side.count = 0;
	_ClearHighlight(batch->source);
	return batch;
}

// Window locked. The pane's rows are no longer what a command acts on, so
// they show unselected; the selection message the list sends for that
// changes neither the record (its indices stay, for "Rename") nor the
// active pane.
void VantoWindow::_ClearHighlight(int32 pane)
{
	Rorivav* shown = _Pane(pane);
	if (shown->fileList->CurrentSelection(0) < 0)
		return;
	Side(pane).clearing = true;
	shown->DeSelectAll();
}

// On the worker, window locked: what the notice line and the trace say at
// the end of a command.
void VantoWindow::_Finished(const Batch& batch, const VantoOutcome& outcome, int32 handled)
{
	const char* command = "DELETE";
	if (batch.command == MCDE)
		command = "Copy";
	else if (batch.command == MMFE)
		command = "Move";
	int32 total = (int32)batch.rows.size();
	std::string line;
	if (outcome.cancelled) {
		char text[96];
		snprintf(text, sizeof(text), "%s: cancelled after %d of %d", command, (int)handled,
			(int)total);
		line = text;
		if (outcome.failed > 0) {
			line += ", ";
			line += FailureText(command, outcome.failed, total, outcome.firstError,
				outcome.firstName.c_str());
		}
	} else if (outcome.failed > 0) {
		line = std::string(command) + ": "
			+ FailureText(command, outcome.failed, total, outcome.firstError,
				outcome.firstName.c_str());
	}
	if (line.empty())
		return;
	printf("Vanto: %s\n", TraceName(line.c_str()).c_str());
	background->ShowNotice(line.c_str());
}

// #pragma mark - copy

// Takes the active pane's record for command and hands it to a worker of
// its own, which owns the batch from then on.
void VantoWindow::_StartBatch(uint32 command, thread_func worker, const char* name,
	const char* what)
{
	Batch* batch = _TakeBatch(command);
	thread_id thread = spawn_thread(worker, name, kCopyPriority, batch);
	if (thread < 0 || resume_thread(thread) != B_OK) {
		printf("Vanto: the %s does not start\n", what);
		delete batch;
	}
}

void VantoWindow::NewCopy() { _StartBatch(MCDE, Copy_Thread, "Copy_Thread", "copy"); }

status_t VantoWindow::Copy_Thread(void* batch)
{
	std::unique_ptr<Batch> owned((Batch*)batch);
	owned->window->_CopyBatch(*owned);
	return 0;
}

// The copy of the active pane's record, on the calling thread.
void VantoWindow::CopyEntry()
{
	if (!Lock())
		return;
	std::unique_ptr<Batch> batch(_TakeBatch(MCDE));
	Unlock();
	_CopyBatch(*batch);
}

// On the copy worker. The window's lock is held only to reach the panes,
// never while an entry is copied. Every Lock() may fail: the window quits
// with the application, and the copy then ends where it is.
void VantoWindow::_CopyBatch(const Batch& batch)
{
	if (!Lock())
		return;
	Rorivav* from = _Pane(batch.source);
	Rorivav* to = _Pane(batch.target);
	// The batch's own window: another command of this pane has another.
	Rorivav::StatusHandle status;
	if (batch.AnyPresent())
		status = from->Status_Window();
	Unlock();

	VantoOutcome outcome;
	int32 handled = 0;
	int32 total = (int32)batch.rows.size();
	for (int32 i = 0; i < total && !outcome.cancelled; i++) {
		const Batch::Row& row = batch.rows[i];
		if (!row.present) {
			handled++;
			continue;
		}
		before_entry(MCDE, i);
		// The directory the other pane shows now: it may have moved since the
		// last row. The pane re-points its own object under this lock, so the
		// worker works on a copy opened on the same directory.
		if (!Lock())
			return;
		BDirectory destination = *Side(batch.target).dir;
		to->StopWatchThis();
		Unlock();

		VantoOutcome entry;
		entry_ref ref = row.ref;
		if (destination.InitCheck() == B_OK)
			from->CopyEntry(&ref, &destination, total - i, &entry, &status);
		else
			entry.Failed(ref.name, errno_from_status(destination.InitCheck()));
		outcome.Add(entry);
		if (!entry.cancelled)
			handled++;

		if (!Lock())
			return;
		to->WatchThis();
		Unlock();
	}

	if (!Lock())
		return;
	to->UpdateFileList();
	from->CloseStatusWindow(status);
	_Finished(batch, outcome, handled);
	Unlock();
}

// #pragma mark - move

void VantoWindow::MoveEntry() { _StartBatch(MMFE, Move_Thread, "Move_Thread", "move"); }

status_t VantoWindow::Move_Thread(void* batch)
{
	std::unique_ptr<Batch> owned((Batch*)batch);
	owned->window->_MoveBatch(*owned);
	return 0;
}

// On the move worker: no progress window, and neither pane stops watching;
// their node monitoring shows each move as it happens.
void VantoWindow::_MoveBatch(const Batch& batch)
{
	VantoOutcome outcome;
	int32 total = (int32)batch.rows.size();
	for (int32 i = 0; i < total; i++) {
		const Batch::Row& row = batch.rows[i];
		if (!row.present)
			continue;
		before_entry(MMFE, i);
		if (!Lock())
			return;
		BDirectory destination = *Side(batch.target).dir;
		Rorivav* from = _Pane(batch.source);
		Unlock();
		entry_ref ref = row.ref;
		VantoOutcome entry;
		from->MoveEntry(&ref, &destination, &entry);
		outcome.Add(entry);
	}

	if (!Lock())
		return;
	FileWindow->UpdateFileList();
	FileWindow2->UpdateFileList();
	_Finished(batch, outcome, total);
	Unlock();
}

// #pragma mark - delete

void VantoWindow::DeleteEntry() { NewDelete(); }

void VantoWindow::NewDelete() { _StartBatch(MDFD, Delete_Thread, "Delete_Thread", "delete"); }

status_t VantoWindow::Delete_Thread(void* batch)
{
	std::unique_ptr<Batch> owned((Batch*)batch);
	owned->window->_DeleteBatch(*owned);
	return 0;
}

// On the delete worker; only the source pane's record was taken. The
// engine asks before emptying a directory, and the batch waits for the
// answer while the window goes on.
void VantoWindow::_DeleteBatch(const Batch& batch)
{
	if (!Lock())
		return;
	Rorivav* from = _Pane(batch.source);
	Rorivav::StatusHandle status;
	if (batch.AnyPresent())
		status = from->Status_Window();
	Unlock();

	VantoOutcome outcome;
	int32 handled = 0;
	int32 total = (int32)batch.rows.size();
	for (int32 i = 0; i < total && !outcome.cancelled; i++) {
		const Batch::Row& row = batch.rows[i];
		if (!row.present) {
			handled++;
			continue;
		}
		before_entry(MDFD, i);
		if (!Lock())
			return;
		from->StopWatchThis();
		Unlock();

		// The right pane's bar counts the rows still to delete.
		int32 maximum = batch.source == 1 ? kLeftDeleteMaximum : total - i;
		entry_ref ref = row.ref;
		VantoOutcome entry;
		from->DeleteEntry(&ref, maximum, 1, (float)i, &entry, &status);
		outcome.Add(entry);
		if (!entry.cancelled)
			handled++;

		if (!Lock())
			return;
		from->WatchThis();
		Unlock();
	}

	if (!Lock())
		return;
	from->CloseStatusWindow(status);
	from->UpdateFileList();
	_Finished(batch, outcome, handled);
	Unlock();
}
