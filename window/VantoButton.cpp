/*
 * Passes its code to BButton in a new BMessage, which the button then owns.
 */
#include "VantoButton.h"

#include <Font.h>
#include <Message.h>

VantoButton::VantoButton(BRect frame, const char* label, uint32 code)
	:
	BButton(frame, "Button 1a", label, new BMessage(code), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW)
{
	SetFont(be_bold_font, B_FONT_ALL);
}

VantoButton::~VantoButton()
{
}
