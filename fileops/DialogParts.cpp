/*
 * Builds the controls of a small input dialog: a text field added to the window itself and two
 * buttons added to a view, whose messages go to the window that view is attached to.
 */
#include "DialogParts.h"

#include <Button.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include "MessageCodes.h"

const char* const kDialogNotice = "Vanto (C) 1999-2026 Team Vanto";

BTextControl* AddDialogField(BWindow* window, const char* label, const char* text)
{
	BTextControl* field = new BTextControl(BRect(70, 20, 370, 70), nullptr, label, label, nullptr,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	field->SetDivider(0);
	window->AddChild(field);
	window->Lock();
	// One line high: the full frame would lie over the buttons and take
	// their clicks.
	float width, height;
	field->GetPreferredSize(&width, &height);
	// Only the height shrinks; the width stays the 300 of the frame (370 - 70).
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
