// Test access to the headless display: list windows, read what they show,
// save PNGs and inject input at screen coordinates, routed like a desktop
// routes it (the topmost shown window under the point gets mouse input;
// floating windows lie above normal ones; keys go to the active window).
//
// Call kit_test::UseHeadless() before anything starts the display (first
// BScreen or BWindow), e.g. at the start of main or in a global test
// environment. Everything here is safe from any thread except the windows'
// own (the waits would wait on themselves). Pixel reads see what windows
// have presented, never their unfinished drawing.
#pragma once

#include <string>
#include <vector>

#include "GraphicsDefs.h"
#include "InterfaceDefs.h"
#include "Rect.h"
#include "SupportDefs.h"

class BWindow;

namespace kit_test {

struct WindowInfo {
	int32 id;                  // the display's id, stable while the window lives
	std::string title;
	BRect frame;               // content area, screen coordinates
	bool active;
	bool floating;             // floating or modal: stacked above normal windows
	BWindow* window;           // for comparison only: may be gone by the time it is read
};

// Sets KIT_DISPLAY=headless and KIT_SCREEN (when width and height are > 0)
// for the display that starts next. False if a display has already started
// and it is not headless of that size.
bool UseHeadless(int32 width = 1024, int32 height = 768);
bool IsHeadless();             // the display in use is the headless one

// Shown windows, front to back.
std::vector<WindowInfo> Windows();
bool FindWindow(const char* title, WindowInfo* info = nullptr);
bool FindWindow(const BWindow* window, WindowInfo* info = nullptr);
// Polls until a shown window with this title exists (or is gone).
bool WaitForWindow(const char* title, bigtime_t timeout = 10000000, WindowInfo* info = nullptr);
bool WaitForWindowGone(const char* title, bigtime_t timeout = 10000000);

// Until every window has handled the messages queued for it, redrawn what
// was invalidated and presented its latest frame, and the application's
// queue is empty; repeats while handling makes new work. False on timeout.
// Called from a window's thread, that window is left out.
bool WaitForIdle(bigtime_t timeout = 10000000);

// Pixels. Outside the screen / window: {0, 0, 0, 0}. The screen shows the
// desktop colour where no window is.
rgb_color PixelAt(int32 x, int32 y);                       // screen coordinates
rgb_color WindowPixel(const BWindow* window, int32 x, int32 y);   // window coordinates
rgb_color WindowPixel(int32 windowID, int32 x, int32 y);
// A rectangle of a window's pixels, row by row, as 0xAARRGGBB.
std::vector<uint32> WindowPixels(const BWindow* window, BRect rect);
status_t SaveScreenPNG(const char* path);
status_t SaveWindowPNG(const BWindow* window, const char* path);

// Mouse, at screen coordinates. A button press raises and activates the
// window it hits; until all buttons are up, the pointer stays with that
// window (like a desktop's pointer grab). clicks 0 counts like a desktop
// (same button within 500 ms and 4 pixels of the last press: 2, 3 ...).
void MouseMove(float x, float y);
void MouseDown(float x, float y, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, uint32 modifiers = 0,
	int32 clicks = 0);
void MouseUp(float x, float y, uint32 modifiers = 0);
// Moves there, then clicks times down and up, counted 1, 2, ... clicks.
void Click(float x, float y, int32 clicks = 1, uint32 buttons = B_PRIMARY_MOUSE_BUTTON,
	uint32 modifiers = 0);
void DoubleClick(float x, float y, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, uint32 modifiers = 0);
// dy > 0 scrolls down (toward the end), in wheel steps.
void Wheel(float x, float y, float dy, float dx = 0);

// Keys, to the active window. bytes is the character's UTF-8 or a key code
// (B_RETURN ...); key is the keyboard code ("key" field, 0: derived).
void KeyDown(const char* bytes, uint32 modifiers = 0, int32 key = 0);
void KeyUp(const char* bytes, uint32 modifiers = 0, int32 key = 0);
// KeyDown + KeyUp of a key code (B_RETURN, B_TAB, B_LEFT_ARROW, ...), or of
// B_FUNCTION_KEY with functionKey (B_F1_KEY ...).
void Key(char code, uint32 modifiers = 0, int32 functionKey = 0);
// One down/up per character (UTF-8 aware).
void TypeText(const char* text);
// A shortcut: the command key held with key (e.g. Shortcut('q')).
void Shortcut(char key, uint32 modifiers = B_COMMAND_KEY);

// The modifiers the display reports (modifiers(), "modifiers" of moves).
void SetModifiers(uint32 modifiers);

} // namespace kit_test
