/*
 * Adds the dialog buttons and sets the bold font once the view is attached to its window, and
 * paints the decoration with the dialog notice.
 */
#include "VantoMakeDirView.h"

#include <Font.h>

#include "DialogParts.h"
#include "OperationDecoration.h"

VantoMakeDirView::VantoMakeDirView(BRect frame, const char* name)
	:
	BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE)
{
}

VantoMakeDirView::~VantoMakeDirView()
{
}

void VantoMakeDirView::AttachedToWindow()
{
	AddDialogButtons(this);
	SetFont(be_bold_font);
}

void VantoMakeDirView::Draw(BRect updateRect)
{
	DrawOperationDecoration(this, kDialogNotice);
}
