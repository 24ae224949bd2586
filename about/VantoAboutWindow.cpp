/*
 * Fixes the about window's title, look and behaviour; the constructor adds no view.
 */
#include "VantoAboutWindow.h"

VantoAboutWindow::VantoAboutWindow(BRect frame)
	:
	BWindow(frame, "Vanto - About Window", B_FLOATING_WINDOW,
		B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE)
{
}

VantoAboutWindow::~VantoAboutWindow()
{
}
