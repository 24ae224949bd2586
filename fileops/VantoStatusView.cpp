#include "VantoStatusView.h"

#include <Button.h>
#include <Font.h>
#include <Message.h>
#include <Region.h>
#include <Window.h>

#include "OperationDecoration.h"

VantoStatusView::VantoStatusView(BRect frame, const char* name)
	: BView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE)
{
	// The status bar lies beside this view, under it in the window: this
	// view paints only its bands, icon and notice and lets the bar show.
	SetViewColor(B_TRANSPARENT_COLOR);
	AddChild(new BButton(BRect(320, 45, 370, 65), "Cancel Button", "Cancel",
		new BMessage(B_QUIT_REQUESTED)));
}

VantoStatusView::~VantoStatusView()
{
}

void VantoStatusView::AttachedToWindow()
{
	SetFont(be_bold_font);
}

void VantoStatusView::Draw(BRect updateRect)
{
	// A view's own colour, as the dialogs' views show it (they keep the
	// kit's default), everywhere but where the status bar lies: the three
	// windows' decorations lie on the same ground.
	BRegion background(Bounds());
	if (BView* bar = Window() != nullptr ? Window()->FindView("StatusBar") : nullptr)
		background.Exclude(bar->Frame());
	SetDrawingMode(B_OP_COPY);
	SetHighColor(kDecorationGround);
	FillRegion(&background);
	DrawOperationDecoration(this, "Vanto (C) 1999-2026 Team Vanto");
}
