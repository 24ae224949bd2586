// The pane's file operations: copy, move and delete one entry, and the
// pane's progress window. The engines work relative to directory
// descriptors (VantoCopyEngine, VantoDeleteEngine); the progress window is
// reached only through a messenger, so it may quit at any time.
#include "Rorivav.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

#include <Alert.h>
#include <Directory.h>
#include <Entry.h>
#include <Messenger.h>

#include "VantoCopyEngine.h"
#include "VantoDeleteEngine.h"
#include "VantoOutcome.h"
#include "VantoStatusLink.h"
#include "VantoStatusView.h"
#include "VantoStatusWindow.h"

namespace {

// Guards the panes' statusMessenger: workers and the window's thread may
// open, read and close progress windows of one pane at the same time.
std::mutex sStatusLock;

bool ask_before_emptying()
{
	BAlert* alert = new BAlert("Delete",
		"You are about to delete a directory containing one or more files!\n\n"
		"Are you sure you want to do this?",
		"Okay", "Cancel", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->SetShortcut(1, B_ESCAPE);
	// Only "Okay" empties the directory; "Cancel", Enter, Escape, the close
	// box and an alert closed any other way keep it.
	return alert->Go() == 0;
}

}  // namespace

BMessenger Rorivav::_StatusMessenger()
{
	std::lock_guard<std::mutex> guard(sStatusLock);
	return statusMessenger;
}

namespace {

// The link to the command's progress window, with that window's "Cancel"
// flag; without a handle, to the window the pane opened last.
VantoStatusLink link_to_status(Rorivav* pane, const Rorivav::StatusHandle* status)
{
	if (status != nullptr)
		return VantoStatusLink(status->window, status->cancelled);
	std::lock_guard<std::mutex> guard(sStatusLock);
	return VantoStatusLink(pane->statusMessenger, pane->statusCancelled);
}

}   // namespace

void Rorivav::CopyEntry(entry_ref* ref, BDirectory* destination, int remaining,
	VantoOutcome* outcome, const StatusHandle* window)
{
	VantoStatusLink status = link_to_status(this, window);
	VantoCopyEngine engine(&status);
	int sourceDir = -1;
	int targetDir = -1;
	char name[B_FILE_NAME_LENGTH] = "";
	if (ref != nullptr && destination != nullptr) {
		BEntry source(ref);
		if (source.InitCheck() == B_OK && source.GetName(name) == B_OK)
			sourceDir = source.DupDirFd();
		// The destination is the other pane's own directory object, which
		// that pane re-points under the window's lock.
		bool locked = _LockList();
		targetDir = destination->DupFd();
		if (locked)
			_UnlockList();
	}
	if (ref != nullptr && destination != nullptr && targetDir < 0) {
		printf("CopyEntry: the destination is gone: %s\n", strerror(ENOENT));
		if (outcome != nullptr)
			outcome->Failed(ref->name, ENOENT);
	} else
		engine.Copy(sourceDir, name, targetDir, ref != nullptr ? outcome : nullptr);
	if (sourceDir >= 0)
		close(sourceDir);
	if (targetDir >= 0)
		close(targetDir);
}

void Rorivav::MoveEntry(entry_ref* ref, BDirectory* destination, VantoOutcome* outcome)
{
	BEntry moved(ref);
	status_t status = B_BAD_VALUE;
	if (destination != nullptr)
		status = moved.MoveTo(destination, nullptr, false);
	if (status != B_OK)
		printf("MoveEntry: the entry stays where it is: %s\n", strerror(errno_from_status(status)));
	if (outcome == nullptr)
		return;
	if (status == B_OK)
		outcome->done++;
	else
		outcome->Failed(ref != nullptr ? ref->name : nullptr, errno_from_status(status));
}

void Rorivav::DeleteEntry(entry_ref* ref, int maximum, int ask, float progress,
	VantoOutcome* outcome, const StatusHandle* window)
{
	VantoStatusLink status = link_to_status(this, window);
	VantoDeleteEngine engine(&status, ask_before_emptying);
	int dir = -1;
	if (ref != nullptr) {
		BEntry doomed(ref);
		if (doomed.InitCheck() == B_OK)
			dir = doomed.DupDirFd();
	}
	engine.Delete(dir, ref != nullptr ? ref->name : nullptr, maximum, ask == 1, progress, outcome);
	if (dir >= 0)
		close(dir);
}

Rorivav::StatusHandle Rorivav::Status_Window()
{
	BRect frame = VantoStatusWindow::PlacedFrame();
	VantoStatusWindow* window = new VantoStatusWindow(frame);
	window->AddChild(new VantoStatusView(frame.OffsetToCopy(0, 0), "Status View"));
	std::shared_ptr<std::atomic<bool>> cancelled = window->CancelFlag();   // before it may quit
	window->Lock();
	window->Show();
	window->Unlock();
	StatusHandle handle{BMessenger(window), cancelled};
	std::lock_guard<std::mutex> guard(sStatusLock);
	statusMessenger = handle.window;
	statusCancelled = cancelled;
	return handle;
}

void Rorivav::CloseStatusWindow()
{
	_StatusMessenger().SendMessage(B_QUIT_REQUESTED);
}

void Rorivav::CloseStatusWindow(const StatusHandle& status)
{
	status.window.SendMessage(B_QUIT_REQUESTED);
}
