/*
 * Helpers for a dialog that gathers a name, runs its operation off the window's thread and reports
 * back by message. Work passed to RunDialogWork runs on a spawned thread that then frees it. A
 * failure travels through ReportDialogFailure as a message, so the worker needs only a messenger
 * to the receiving window, not its lock.
 */
#include "DialogParts.h"

#include <stdio.h>
#include <string.h>

#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <TextControl.h>
#include <Window.h>

#include "MessageCodes.h"

const char* const kDialogNotice = "Vanto (C) 1999-2026 Team Vanto";

BTextControl* AddDialogField(BWindow* window, const char* label, const char* text)
{
	// Only the width of 300 is kept; the frame's bottom at 70 is provisional, since the buttons
	// start at 45.
	BTextControl* field = new BTextControl(BRect(70, 20, 370, 70), nullptr, label, label, nullptr,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	field->SetDivider(0);
	window->AddChild(field);
	window->Lock();
	// One line high: the full frame would lie over the buttons and take
	// their clicks.
	float width, height;
	field->GetPreferredSize(&width, &height);
	field->ResizeTo(field->Bounds().Width(), height);
	field->SetText(text);
	field->MakeFocus(true);
	window->Unlock();
	return field;
}

void AddDialogButtons(BView* view)
{
	view->AddChild(new BButton(BRect(265, 45, 315, 65), "Okey Button", "Okay",
		new BMessage(Okey)));
	view->AddChild(new BButton(BRect(320, 45, 370, 65), "Cancel Button", "Cancel",
		new BMessage(B_QUIT_REQUESTED)));
}

bool CancelOnEscape(BWindow* window, BMessage* message, BHandler* handler)
{
	if (message == nullptr || message->what != B_KEY_DOWN || handler != window)
		return false;
	const char* bytes = message->GetString("bytes", "");
	uint32 mods = (uint32)message->GetInt32("modifiers", 0);
	// The second byte must end the string, so a longer key sequence that begins with the escape
	// byte does not cancel. Lock keys such as Caps Lock are not in the mask and do not prevent it.
	if (bytes[0] != B_ESCAPE || bytes[1] != '\0'
		|| (mods & (B_SHIFT_KEY | B_CONTROL_KEY | B_COMMAND_KEY | B_OPTION_KEY)) != 0)
		return false;
	window->PostMessage(B_QUIT_REQUESTED);
	return true;
}

namespace {

status_t run_work(void* data)
{
	std::function<void()>* work = (std::function<void()>*)data;
	(*work)();
	delete work;
	return B_OK;
}

}   // namespace

bool RunDialogWork(const char* name, std::function<void()> work)
{
	// On the heap because this function returns while the thread may still be running; run_work
	// deletes it, or the failure branch below when no thread took it.
	std::function<void()>* job = new std::function<void()>(std::move(work));
	thread_id thread = spawn_thread(run_work, name, B_NORMAL_PRIORITY, job);
	if (thread < 0) {
		delete job;
		return false;
	}
	// A new thread waits, suspended, for this: resuming it cannot fail.
	resume_thread(thread);
	return true;
}

void ReportDialogFailure(const BMessenger& window, const char* command, const char* name,
	status_t status)
{
	// An entry or directory the kit could not set up is one it did not find.
	int32 error = status == B_NO_INIT ? ENOENT : errno_from_status(status);
	BMessage message(MDOF);
	message.AddString("command", command);
	message.AddString("name", name);
	message.AddInt32("error", error);
	message.AddInt32("status", status);
	window.SendMessage(&message);
}

std::string CodeText(uint32 code)
{
	char chars[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), '\0'};
	for (int i = 0; i < 4; i++) {
		// Where char is signed, a byte of 0x80 or more is negative and fails the first test; where
		// unsigned, the second. So 0x00000041 gives "0x00000041".
		if (chars[i] < 0x20 || chars[i] > 0x7e) {
			char hex[16];
			snprintf(hex, sizeof(hex), "0x%08x", (unsigned)code);
			return hex;
		}
	}
	return chars;
}

std::string StatusText(status_t status)
{
	// Values from -4095 to -1 are negated errnos: -2 gives the text for ENOENT.
	if (status < 0 && status > -4096)
		return strerror(-status);
	return "status " + std::to_string(status);
}
