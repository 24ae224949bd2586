/*
 * Sets up a floating window that cannot be moved or resized, and checks key presses before the
 * normal dispatch sees them.
 */
#include "VantoAboutWindow.h"

#include <Message.h>

VantoAboutWindow::VantoAboutWindow(BRect frame)
	:
	BWindow(frame, "Vanto - About Window", B_FLOATING_WINDOW,
		B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE)
{
}

VantoAboutWindow::~VantoAboutWindow()
{
}

void VantoAboutWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message != nullptr && message->what == B_KEY_DOWN && handler == this) {
		const char* bytes = message->GetString("bytes", "");
		// Only Shift, Control and Command are masked, so Escape with Caps Lock on still matches.
		if (bytes[0] == B_ESCAPE && bytes[1] == '\0'
			&& (message->GetInt32("modifiers", 0) & (B_SHIFT_KEY | B_CONTROL_KEY | B_COMMAND_KEY))
				== 0) {
			PostMessage(B_QUIT_REQUESTED);
			return;
		}
	}
	BWindow::DispatchMessage(message, handler);
}
