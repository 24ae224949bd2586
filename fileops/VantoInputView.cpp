/*
 * Adds the dialog buttons and sets the bold font once the view is attached to its window, and
 * paints the decoration with the dialog notice.
 */
#include "VantoInputView.h"

#include <Font.h>

#include "DialogParts.h"
#include "OperationDecoration.h"

VantoInputView::VantoInputView(BRect frame, const char* name)
	:
	BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE)
{
}

VantoInputView::~VantoInputView()
{
}

void VantoInputView::AttachedToWindow()
{
	AddDialogButtons(this);
	SetFont(be_bold_font);
}

void VantoInputView::Draw(BRect updateRect)
{
	DrawOperationDecoration(this, kDialogNotice);
}
