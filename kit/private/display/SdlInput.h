// What an SDL event means to the kit's windows, worked out without the
// display's records: the desktop display then finds the window, places the
// pointer on the screen, counts clicks, holds back moves and posts the
// messages. No SDL call is made here.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "Point.h"
#include "SupportDefs.h"

namespace kit_private {

struct SdlInput {
	enum Kind {
		kCloseRequested,   // the close box, or the manager's WM_DELETE_WINDOW
		kMoved,            // point: the content's new left-top on the screen
		kResized,          // width, height: the content's new size in pixels
		kRedraw,           // the desktop lost what the window showed
		kActivated,
		kDeactivated,
		kLeft,             // the pointer left the window
		kMouseMoved,       // point: in the window
		kMouseDown,        // point, button
		kMouseUp,
		kWheel,            // wheelX, wheelY: positive to the right and down
		kKeyDown,          // bytes, key, rawChar
		kKeyUp,
		kDestroyed,        // by another program; xWindow says which
	};

	Kind kind;
	uint32 windowID = 0;   // SDL's
	BPoint point;
	int32 width = 0;
	int32 height = 0;
	uint32 button = 0;     // B_PRIMARY_MOUSE_BUTTON ...
	float wheelX = 0;
	float wheelY = 0;
	std::string bytes;
	int32 key = 0;
	int32 rawChar = 0;
	uint32 modifiers = 0;  // with every mouse and key input
	unsigned long xWindow = 0;
};

// Kept from one event to the next: the modifiers last known, and whether
// the text SDL sends after a key down is that key's character (with its
// key code and unshifted character) or is not wanted (a shortcut, a key
// without a character).
struct SdlInputState {
	uint32 modifiers = 0;
	bool suppressText = false;
	int32 textKey = 0;
	int32 textRaw = 0;
};

// The kit's modifier keys (B_SHIFT_KEY ...) for SDL's; Alt is the command
// key, the Windows/Super key the option key.
uint32 SdlModifiers(Uint16 mod);

// modState is SDL's modifier state as the event is handled: mouse events
// carry none of their own.
std::vector<SdlInput> TranslateSdlEvent(const SDL_Event& event, Uint16 modState,
	SdlInputState* state);

} // namespace kit_private
