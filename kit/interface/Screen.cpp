/*
 * Answers questions about the single screen. Both constructors call Display::Get() before anything
 * else, and Frame() later asks that same display for its size, but only when the stored id is the
 * main one.
 */
#include "Screen.h"

#include "Display.h"
#include "InterfaceDefs.h"

BScreen::BScreen(screen_id id) : fID(id)
{
	kit_private::Display::Get();
}

BScreen::BScreen(BWindow* window) : fID(B_MAIN_SCREEN_ID)
{
	kit_private::Display::Get();
}

BScreen::~BScreen() = default;

bool BScreen::IsValid() const { return fID == B_MAIN_SCREEN_ID; }

status_t BScreen::SetToNext() { return B_ERROR; }

BRect BScreen::Frame() const
{
	if (!IsValid())
		return BRect();
	return kit_private::Display::Get()->ScreenFrame();
}

color_space BScreen::ColorSpace() const { return B_RGB32; }

status_t BScreen::WaitForRetrace() { return B_OK; }

rgb_color BScreen::DesktopColor() const { return ui_color(B_DESKTOP_COLOR); }
