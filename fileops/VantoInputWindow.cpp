#include "VantoInputWindow.h"

#include <stdio.h>

#include <string>

#include <Application.h>
#include <Entry.h>
#include <Message.h>
#include <TextControl.h>
#include <TraceName.h>

#include "DialogParts.h"
#include "MessageCodes.h"

VantoInputWindow::VantoInputWindow(BRect frame, entry_ref* ref, BLooper* report)
	: BWindow(frame, "Enter new name for File or Directory", B_FLOATING_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE),
	  entry(new BEntry(ref, false)),
	  textControl(nullptr),
	  fApplication(be_app),
	  fReport(report)
{
	entryName[0] = '\0';
	entry->GetName(entryName);
	printf("Rename: %s\n", TraceName(entryName).c_str());
	SetUp();
}

VantoInputWindow::~VantoInputWindow()
{
	delete entry;
}

void VantoInputWindow::SetUp()
{
	textControl = AddDialogField(this, " ", entryName);
}

void VantoInputWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (!CancelOnEscape(this, message, handler))
		BWindow::DispatchMessage(message, handler);
}

void VantoInputWindow::MessageReceived(BMessage* message)
{
	if (message->what == Okey) {
		Okey_Button_Pressed();
		return;
	}
	printf("Rename dialog: message %s ignored\n", CodeText(message->what).c_str());
}

void VantoInputWindow::Okey_Button_Pressed()
{
	// A second press that arrives before the window has closed.
	if (entry == nullptr)
		return;

	// The rename waits on the file system: on a thread of its own, which
	// closes the dialog once it is over. The entry goes with it.
	std::string name = textControl->Text();
	BEntry* moving = entry;
	entry = nullptr;
	BMessenger dialog(this);
	BMessenger application = fApplication;
	BMessenger report = fReport;
	bool started = RunDialogWork("Rename_Thread", [=] {
		// Relative to the entry's directory; never over an existing entry.
		status_t status = moving->Rename(name.c_str(), false);
		if (status != B_OK) {
			printf("Rename to %s failed (%s)\n", TraceName(name.c_str()).c_str(),
				StatusText(status).c_str());
		}
		dialog.SendMessage(B_QUIT_REQUESTED);
		delete moving;
		application.SendMessage(MUDD);
		if (status != B_OK)
			ReportDialogFailure(report, "Rename", name.c_str(), status);
	});
	if (!started) {
		printf("Rename to %s: no thread to rename on\n", TraceName(name.c_str()).c_str());
		delete moving;
		PostMessage(B_QUIT_REQUESTED);
	}
}
