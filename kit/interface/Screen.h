// The screen of the display in use: the desktop's primary display, or the
// headless virtual screen (1024x768 unless KIT_SCREEN=WIDTHxHEIGHT).
// The first BScreen (or BWindow) starts the display; with no display
// available the process prints one line to stderr and exits with status 1.
#pragma once

#include "GraphicsDefs.h"
#include "InterfaceDefs.h"
#include "Rect.h"
#include "SupportDefs.h"

class BWindow;

class BScreen {
public:
	explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
	explicit BScreen(BWindow* window);   // the screen the window is on
	~BScreen();

	bool IsValid() const;                // only B_MAIN_SCREEN_ID exists
	status_t SetToNext();                // B_ERROR: there is one screen

	// (0, 0, width - 1, height - 1): right and bottom are the last pixel
	// column and row. Invalid rectangle for an invalid screen.
	BRect Frame() const;
	color_space ColorSpace() const;      // B_RGB32
	screen_id ID() const { return fID; }
	status_t WaitForRetrace();           // returns at once
	rgb_color DesktopColor() const;

private:
	screen_id fID;
};
