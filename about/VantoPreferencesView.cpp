/*
 * Draws one line of text in black: AttachedToWindow picks the bold face, Draw sets size 12 and
 * starts the baseline at (70, 177).
 */
#include "VantoPreferencesView.h"

#include <Font.h>

VantoPreferencesView::VantoPreferencesView(BRect frame, const char* name)
	:
	BView(frame, name, B_FOLLOW_ALL_SIDES, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW)
{
}

VantoPreferencesView::~VantoPreferencesView()
{
}

void VantoPreferencesView::AttachedToWindow()
{
	SetFont(be_bold_font, B_FONT_ALL);
}

void VantoPreferencesView::Draw(BRect updateRect)
{
	SetHighColor(0, 0, 0);
	SetFontSize(12);
	MovePenTo(70, 177);
	DrawString("Preferences Window - Not Ready Yet !!!!!!");
}
