/*
 * Fixes the preferences window's title, look and behaviour; the constructor adds no views.
 */
#include "VantoPreferencesWindow.h"

VantoPreferencesWindow::VantoPreferencesWindow(BRect frame)
	:
	BWindow(frame, "Vanto - Preferences Window", B_FLOATING_WINDOW,
		B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE)
{
}

VantoPreferencesWindow::~VantoPreferencesWindow()
{
}
