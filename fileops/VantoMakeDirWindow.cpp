#include "VantoMakeDirWindow.h"

#include <stdio.h>
#include <string.h>

#include <Directory.h>
#include <Message.h>
#include <TextControl.h>
#include <TraceName.h>

#include "DialogParts.h"
#include "MessageCodes.h"

VantoMakeDirWindow::VantoMakeDirWindow(BRect frame, BDirectory* directory, BLooper* guard)
	:
	BWindow(frame, "Enter new name Directory", B_FLOATING_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE),
	directory(directory),
	textControl(nullptr),
	fGuard(guard),
	fHasGuard(guard != nullptr),
	fDone(false)
{
	SetUp();
}

VantoMakeDirWindow::~VantoMakeDirWindow()
{
}

void VantoMakeDirWindow::SetUp()
{
	textControl = AddDialogField(this, "", "Enter NewName");
}

void VantoMakeDirWindow::MessageReceived(BMessage* message)
{
	if (message->what == Okey) {
		Okey_Button_Pressed();
		return;
	}
	printf("Makedir dialog: message %.4s ignored\n", (const char*)&message->what);
}

void VantoMakeDirWindow::Okey_Button_Pressed()
{
	// A second press that arrives before the window has closed.
	if (fDone)
		return;
	fDone = true;

	const char* text = textControl->Text();
	size_t length = strlen(text);
	char* name = new char[length + 1];
	memcpy(name, text, length + 1);

	// The pane re-points its directory object under the guard's lock, so the
	// object is read only under it: a copy opened on the same directory.
	BDirectory here;
	if (!fHasGuard) {
		here = *directory;
	} else if (fGuard.LockTarget()) {
		BLooper* looper = nullptr;
		fGuard.Target(&looper);
		here = *directory;
		looper->Unlock();
	}
	status_t status = here.InitCheck();
	if (status == B_OK)
		status = here.CreateDirectory(name, nullptr);
	if (status != B_OK)
		printf("Makedir %s failed (%d)\n", TraceName(name).c_str(), (int)status);
	delete[] name;

	PostMessage(B_QUIT_REQUESTED);
}
