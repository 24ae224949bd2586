/*
 * Answers queries about held modifier keys, system colours and the double-click time, tints
 * colours and rings the terminal bell. Nothing here keeps state: modifiers come from the current
 * display, the click time from a kit constant, and the palette is fixed in the switch. A
 * ui_color() result can go straight into tint_color() for lighter or darker shades.
 */
#include "InterfaceDefs.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "Display.h"

uint32 modifiers()
{
	kit_private::Display* display = kit_private::Display::Current();
	return display != nullptr ? display->Modifiers() : 0;
}

rgb_color ui_color(color_which which)
{
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR: return make_color(216, 216, 216);
		case B_MENU_BACKGROUND_COLOR: return make_color(219, 219, 219);
		case B_WINDOW_TAB_COLOR: return make_color(255, 203, 0);
		case B_KEYBOARD_NAVIGATION_COLOR: return make_color(0, 0, 229);
		case B_DESKTOP_COLOR: return make_color(51, 102, 152);
		case B_MENU_SELECTION_BACKGROUND_COLOR: return make_color(150, 150, 150);
		case B_MENU_ITEM_TEXT_COLOR: return make_color(0, 0, 0);
		case B_MENU_SELECTED_ITEM_TEXT_COLOR: return make_color(255, 255, 255);
		case B_MENU_SELECTED_BORDER_COLOR: return make_color(0, 0, 0);
		case B_PANEL_TEXT_COLOR: return make_color(0, 0, 0);
		case B_DOCUMENT_BACKGROUND_COLOR: return make_color(255, 255, 255);
		case B_DOCUMENT_TEXT_COLOR: return make_color(0, 0, 0);
		case B_CONTROL_BACKGROUND_COLOR: return make_color(245, 245, 245);
		case B_CONTROL_TEXT_COLOR: return make_color(0, 0, 0);
		case B_CONTROL_BORDER_COLOR: return make_color(172, 172, 172);
		case B_CONTROL_HIGHLIGHT_COLOR: return make_color(102, 152, 203);
		case B_NAVIGATION_BASE_COLOR: return make_color(0, 0, 229);
		case B_SHINE_COLOR: return make_color(255, 255, 255);
		case B_SHADOW_COLOR: return make_color(0, 0, 0);
		case B_TOOL_TIP_BACKGROUND_COLOR: return make_color(255, 255, 204);
		case B_TOOL_TIP_TEXT_COLOR: return make_color(0, 0, 0);
		case B_SUCCESS_COLOR: return make_color(0, 255, 0);
		case B_FAILURE_COLOR: return make_color(255, 0, 0);
		case B_STATUS_BAR_COLOR: return make_color(50, 150, 255);
	}
	// Reached for a value with no case above; the grey equals the panel background.
	return make_color(216, 216, 216);
}

rgb_color tint_color(rgb_color color, float tint)
{
	auto channel = [tint](uint8 c) -> uint8 {
		float v;
		// Below 1 the channel moves towards 255, otherwise towards 0. For 216, tint 0.59 gives 216
		// + 39 * 0.41 = 231.99, stored as 232; tint 1.147 gives 216 * 0.853 = 184.25, stored as
		// 184.
		if (tint < 1.0f)
			v = c + (255 - c) * (1.0f - tint);
		else
			v = c * (2.0f - tint);
		// Adding 0.5 makes the cast round to nearest; the clamp keeps tints outside 0 to 2 from
		// overflowing the byte.
		return (uint8)std::max(0.0f, std::min(255.0f, v + 0.5f));
	};
	return make_color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}

status_t beep()
{
	// With stderr redirected, no bell byte ends up in the log or pipe.
	if (isatty(STDERR_FILENO))
		(void)!write(STDERR_FILENO, "\a", 1);
	return B_OK;
}

status_t get_click_speed(bigtime_t* speed)
{
	if (speed == nullptr)
		return B_BAD_VALUE;
	*speed = kit_private::kDoubleClickTime;
	return B_OK;
}
