#include "VantoMakeDirWindow.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <Directory.h>
#include <Looper.h>
#include <Message.h>
#include <TextControl.h>
#include <TraceName.h>

#include "DialogParts.h"
#include "MessageCodes.h"

VantoMakeDirWindow::VantoMakeDirWindow(BRect frame, BDirectory* shown, BLooper* guard)
	: BWindow(frame, "Enter new name Directory", B_FLOATING_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE),
	  directory(shown),
	  textControl(nullptr),
	  fGuard(guard),
	  fHasGuard(guard != nullptr),
	  fDone(false),
	  fClosed(std::make_shared<std::atomic<bool>>(false))
{
	SetUp();
}

VantoMakeDirWindow::~VantoMakeDirWindow() { fClosed->store(true); }

void VantoMakeDirWindow::SetUp()
{
	textControl = AddDialogField(this, "", "Enter NewName");
}

void VantoMakeDirWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (!CancelOnEscape(this, message, handler))
		BWindow::DispatchMessage(message, handler);
}

void VantoMakeDirWindow::MessageReceived(BMessage* message)
{
	if (message->what == Okey) {
		Okey_Button_Pressed();
		return;
	}
	printf("Makedir dialog: message %s ignored\n", CodeText(message->what).c_str());
}

void VantoMakeDirWindow::Okey_Button_Pressed()
{
	// A second press that arrives before the window has closed.
	if (fDone)
		return;
	fDone = true;

	// The pane's directory is read under the main window's lock, which a
	// version alert or a long command may hold for a while, and the
	// directory is made on the file system's time: both on a thread of
	// their own. The dialog closes once the attempt is over.
	std::string name = textControl->Text();
	BDirectory* shown = directory;
	BMessenger guard = fGuard;
	bool hasGuard = fHasGuard;
	BMessenger dialog(this);
	std::shared_ptr<std::atomic<bool>> closed = fClosed;
	bool started = RunDialogWork("MakeDir_Thread", [=] {
		// A dup of the pane's descriptor: the pane may move on at once,
		// and the lock is never held over a call that reaches the disk.
		int fd = -1;
		bool withdrawn = false;
		if (!hasGuard) {
			withdrawn = closed->load();
			if (!withdrawn)
				fd = shown->DupFd();
		} else if (guard.LockTarget()) {
			BLooper* looper = nullptr;
			guard.Target(&looper);
			// "Cancel" or the close box while the main window was busy.
			withdrawn = closed->load();
			if (!withdrawn)
				fd = shown->DupFd();
			looper->Unlock();
		} else {
			printf("Makedir %s: the main window has gone, nothing made\n",
				TraceName(name.c_str()).c_str());
			dialog.SendMessage(B_QUIT_REQUESTED);
			return;
		}
		if (withdrawn) {
			printf("Makedir %s: the dialog closed first, nothing made\n",
				TraceName(name.c_str()).c_str());
			return;
		}
		status_t status = B_NO_INIT;
		if (fd >= 0) {
			status = mkdirat(fd, name.c_str(), 0777) == 0 ? B_OK : status_from_errno();
			close(fd);
		}
		if (status != B_OK) {
			printf("Makedir %s failed (%s)\n", TraceName(name.c_str()).c_str(),
				StatusText(status).c_str());
		}
		dialog.SendMessage(B_QUIT_REQUESTED);
		if (status != B_OK)
			ReportDialogFailure(guard, "MakeDir", name.c_str(), status);
	});
	if (!started) {
		printf("Makedir %s: no thread to make it on\n", TraceName(name.c_str()).c_str());
		PostMessage(B_QUIT_REQUESTED);
	}
}
