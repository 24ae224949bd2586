/*
 * Shows the entry's current name in the field and turns an Okey message into a single rename
 * attempt. Whether that attempt works or not, the window then quits and the application is sent
 * MUDD.
 */
#include "VantoInputWindow.h"

#include <stdio.h>
#include <string.h>

#include <Application.h>
#include <Entry.h>
#include <Message.h>
#include <TextControl.h>
#include <TraceName.h>

#include "DialogParts.h"
#include "MessageCodes.h"

VantoInputWindow::VantoInputWindow(BRect frame, entry_ref* ref)
	:
	BWindow(frame, "Enter new name for File or Directory", B_FLOATING_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE),
	entry(new BEntry(ref, false)),
	textControl(nullptr),
	fApplication(be_app)
{
	// The field still gets a valid empty string if GetName() writes nothing.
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

void VantoInputWindow::MessageReceived(BMessage* message)
{
	if (message->what == Okey) {
		Okey_Button_Pressed();
		return;
	}
	// The command has no NUL after it, so the precision keeps printf within its four bytes.
	printf("Rename dialog: message %.4s ignored\n", (const char*)&message->what);
}

void VantoInputWindow::Okey_Button_Pressed()
{
	// A second press that arrives before the window has closed.
	if (entry == nullptr)
		return;

	const char* text = textControl->Text();
	size_t length = strlen(text);
	char* name = new char[length + 1];
	memcpy(name, text, length + 1);
	// Relative to the entry's directory; never over an existing entry.
	status_t status = entry->Rename(name, false);
	if (status != B_OK)
		printf("Rename to %s failed (%d)\n", TraceName(name).c_str(), (int)status);
	delete[] name;

	// This only queues the quit, so the members below are still there while this method finishes.
	PostMessage(B_QUIT_REQUESTED);
	delete entry;
	entry = nullptr;
	fApplication.SendMessage(MUDD);
}
