// What SDL's events become for the kit's windows, with no display: keys
// with their bytes, key codes, unshifted characters and modifiers (Alt the
// command key), the text SDL sends after a key, mouse buttons and wheels,
// window events. Each case is a sequence of events, since a key's
// character comes as text after it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "SdlInput.h"

namespace {

using kit_private::SdlInput;
using kit_private::SdlInputState;
using kit_private::TranslateSdlEvent;

// Builds SDL events by hand, feeds them to TranslateSdlEvent and compares what comes out, written
// as text, with the lines expected. The small builders each make one event for the same window; a
// Case strings such events together with SDL's modifier state and the expected lines. Check passes
// the events in order through one SdlInputState, so what a key press leaves there is found by the
// text or release that follows. Describe and Modifiers turn each SdlInput into a line, so a
// failure shows readable text. The X window case works on the translator directly, because its
// event points to a separate message.
const Uint32 kWindow = 7;

// The modifiers given here travel inside the key event itself, apart from Case::modState, which
// the key cases leave at 0. Keycode and scancode are given separately because they end in
// different places: 'a' becomes raw 97, SDL_SCANCODE_A becomes key 4.
SDL_Event Key(bool down, SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE)
{
	SDL_Event event;
	// SDL_Event is a union, so clearing all of it gives the fields not set below a known zero,
	// whichever event type is read.
	memset(&event, 0, sizeof(event));
	event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	event.key.windowID = kWindow;
	event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
	event.key.keysym.sym = sym;
	event.key.keysym.scancode = code;
	event.key.keysym.mod = mod;
	return event;
}

SDL_Event Text(const char* text)
{
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_TEXTINPUT;
	event.text.windowID = kWindow;
	// Copies at most one byte less than the array holds; the last byte stays zero from the memset,
	// so the text is terminated even when it is cut.
	strncpy(event.text.text, text, sizeof(event.text.text) - 1);
	return event;
}

SDL_Event Button(bool down, Uint8 button, int x, int y)
{
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.windowID = kWindow;
	event.button.button = button;
	event.button.x = x;
	event.button.y = y;
	return event;
}

SDL_Event Motion(int x, int y)
{
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEMOTION;
	event.motion.windowID = kWindow;
	event.motion.x = x;
	event.motion.y = y;
	return event;
}

// The amounts go in unchanged even when flipped is true; only the direction field differs, and
// turning the sign is left to the translator.
SDL_Event Wheel(int x, int y, bool flipped)
{
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEWHEEL;
	event.wheel.windowID = kWindow;
	event.wheel.x = x;
	event.wheel.y = y;
	event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
	return event;
}

// What data1 and data2 mean depends on the event: a position for SDL_WINDOWEVENT_MOVED, a size for
// SDL_WINDOWEVENT_SIZE_CHANGED.
SDL_Event WindowEvent(Uint8 what, int data1 = 0, int data2 = 0)
{
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_WINDOWEVENT;
	event.window.windowID = kWindow;
	event.window.event = what;
	event.window.data1 = data1;
	event.window.data2 = data2;
	return event;
}

// Names come out in the order of the table, not in the order the keys went down, so expected lines
// must follow it: left Alt with left Shift gives "shift+lshift+command+lcommand". A bit missing
// from the table is dropped without a trace.
std::string Modifiers(uint32 mods)
{
	const struct {
		uint32 bit;
		const char* name;
	} names[] = {
		{B_SHIFT_KEY, "shift"}, {B_LEFT_SHIFT_KEY, "lshift"}, {B_RIGHT_SHIFT_KEY, "rshift"},
		{B_COMMAND_KEY, "command"}, {B_LEFT_COMMAND_KEY, "lcommand"},
		{B_RIGHT_COMMAND_KEY, "rcommand"}, {B_CONTROL_KEY, "control"},
		{B_LEFT_CONTROL_KEY, "lcontrol"}, {B_RIGHT_CONTROL_KEY, "rcontrol"},
		{B_OPTION_KEY, "option"}, {B_LEFT_OPTION_KEY, "loption"},
		{B_RIGHT_OPTION_KEY, "roption"}, {B_CAPS_LOCK, "caps"}, {B_NUM_LOCK, "num"},
	};
	std::string text;
	for (const auto& n : names) {
		if (mods & n.bit) {
			text += text.empty() ? "" : "+";
			text += n.name;
		}
	}
	return text.empty() ? "-" : text;
}

// One line per input: its kind and what it carries.
std::string Describe(const SdlInput& input)
{
	char line[200];
	std::string where = std::to_string((int)input.point.x) + "," + std::to_string((int)input.point.y);
	// Shown only when the ID is not the one the builders set, so a lost or wrong window ID makes
	// the comparison fail without every expected line having to name the window.
	std::string window = input.windowID == kWindow ? "" : " window " + std::to_string(input.windowID);
	switch (input.kind) {
		case SdlInput::kKeyDown:
		case SdlInput::kKeyUp: {
			std::string bytes;
			// The bytes are taken as unsigned: with a signed char, UTF-8 bytes such as 0xc3 would
			// be negative, count as below 0x20 and be escaped.
			for (unsigned char c : input.bytes) {
				if (c < 0x20 || c == 0x7f) {
					// Borrows the line buffer for one escaped byte, which is copied into bytes
					// before the buffer is used for the whole line.
					snprintf(line, sizeof(line), "\\x%02x", c);
					bytes += line;
				} else {
					bytes += (char)c;
				}
			}
			snprintf(line, sizeof(line), "%s \"%s\" key %d raw %d %s",
				input.kind == SdlInput::kKeyDown ? "key-down" : "key-up", bytes.c_str(), input.key,
				input.rawChar, Modifiers(input.modifiers).c_str());
			return line + window;
		}
		case SdlInput::kMouseDown:
		case SdlInput::kMouseUp:
			snprintf(line, sizeof(line), "%s %u at %s %s",
				input.kind == SdlInput::kMouseDown ? "mouse-down" : "mouse-up", input.button,
				where.c_str(), Modifiers(input.modifiers).c_str());
			return line + window;
		case SdlInput::kMouseMoved:
			return "mouse-moved at " + where + " " + Modifiers(input.modifiers) + window;
		case SdlInput::kWheel:
			// + 0: no minus sign on a zero
			snprintf(line, sizeof(line), "wheel %g,%g", input.wheelX + 0.0f, input.wheelY + 0.0f);
			return line + window;
		case SdlInput::kCloseRequested: return "close" + window;
		case SdlInput::kMoved: return "moved to " + where + window;
		case SdlInput::kResized:
			return "resized " + std::to_string(input.width) + "x" + std::to_string(input.height)
				+ window;
		case SdlInput::kRedraw: return "redraw" + window;
		case SdlInput::kActivated: return "activated" + window;
		case SdlInput::kDeactivated: return "deactivated" + window;
		case SdlInput::kLeft: return "left" + window;
		// Identified by the X window's number alone; the window ID is not shown here, so it is not
		// compared either.
		case SdlInput::kDestroyed: return "destroyed x window " + std::to_string(input.xWindow);
	}
	// Reached by a kind that has no case above; no expected line is "?", so such an input fails
	// its test.
	return "?";
}

// The expected inputs belong to the whole sequence, not to single events: an event that yields
// nothing leaves no gap. Shift down, 1 down, the text "!" and Shift up are four events but one
// line.
struct Case {
	const char* name;
	std::vector<SDL_Event> events;
	Uint16 modState;   // SDL's, as mouse events are handled
	std::vector<std::string> inputs;
};

void Check(const Case& c)
{
	SCOPED_TRACE(c.name);
	// Fresh for each case, so a key remembered from one case cannot change the next, and shared by
	// all events within the case.
	SdlInputState state;
	std::vector<std::string> got;
	for (const SDL_Event& event : c.events) {
		// One event can give no input, one or several: the text of three characters in the input
		// method case gives three key-downs, all with key 8 of the E pressed before it.
		for (const SdlInput& input : TranslateSdlEvent(event, c.modState, &state))
			got.push_back(Describe(input));
	}
	// Compares the complete lists, so an extra, missing or misplaced input fails as well as a
	// wrong one.
	EXPECT_EQ(got, c.inputs);
}

TEST(SdlInput, KeysBecomeTheKitsKeyMessages)
{
	// Most key codes expected here equal SDL's scancode, such as 20 for Q. Function keys differ:
	// all send byte 0x10, and the code is the key's number plus one, so F1 gives 2 and F12 gives
	// 13. A release carries no text in SDL, yet the key-up is expected to repeat the key's
	// character. For a key outside ASCII, keycode 0xe9 stays raw 233 while its bytes are the UTF-8
	// pair c3 a9.
	const Case cases[] = {
		{"a letter: its character comes with the text after it, with the key's code",
			{Key(true, 'a', SDL_SCANCODE_A), Text("a"), Key(false, 'a', SDL_SCANCODE_A)}, 0,
			{"key-down \"a\" key 4 raw 97 -", "key-up \"a\" key 4 raw 97 -"}},
		{"shift: the text is shifted, the unshifted character stays raw",
			{Key(true, 'a', SDL_SCANCODE_A, KMOD_LSHIFT), Text("A")}, 0,
			{"key-down \"A\" key 4 raw 97 shift+lshift"}},
		{"Alt+Q, a shortcut: the key's character at once, the text after it dropped",
			{Key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
				Key(true, 'q', SDL_SCANCODE_Q, KMOD_LALT), Text("q")}, 0,
			{"key-down \"q\" key 20 raw 113 command+lcommand"}},
		{"Ctrl+C on the right",
			{Key(true, 'c', SDL_SCANCODE_C, KMOD_RCTRL), Text("c")}, 0,
			{"key-down \"c\" key 6 raw 99 control+rcontrol"}},
		{"the Super key is the option key; caps and num lock",
			{Key(true, 'x', SDL_SCANCODE_X, KMOD_RGUI | KMOD_CAPS | KMOD_NUM), Text("X")}, 0,
			{"key-down \"X\" key 27 raw 120 option+roption+caps+num"}},
		{"keys without a character send their byte, and no text",
			{Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN), Text("\r"),
				Key(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER),
				Key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
				Key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE),
				Key(true, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LSHIFT),
				Key(true, SDLK_DELETE, SDL_SCANCODE_DELETE),
				Key(true, SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN),
				Key(false, SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN)}, 0,
			{"key-down \"\\x0a\" key 40 raw 10 -", "key-down \"\\x0a\" key 88 raw 10 -",
				"key-down \"\\x08\" key 42 raw 8 -", "key-down \"\\x1b\" key 41 raw 27 -",
				"key-down \"\\x1c\" key 80 raw 28 shift+lshift",
				"key-down \"\\x7f\" key 76 raw 127 -", "key-down \"\\x0c\" key 78 raw 12 -",
				"key-up \"\\x0c\" key 78 raw 12 -"}},
		{"function keys: B_FUNCTION_KEY, and which one in the key code",
			{Key(true, SDLK_F1, SDL_SCANCODE_F1), Key(true, SDLK_F5, SDL_SCANCODE_F5),
				Key(true, SDLK_F12, SDL_SCANCODE_F12)}, 0,
			{"key-down \"\\x10\" key 2 raw 16 -", "key-down \"\\x10\" key 6 raw 16 -",
				"key-down \"\\x10\" key 13 raw 16 -"}},
		{"a modifier alone sends nothing but is kept for the text after it",
			{Key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT),
				Key(true, '1', SDL_SCANCODE_1, KMOD_LSHIFT), Text("!"),
				Key(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_NONE)}, 0,
			{"key-down \"!\" key 30 raw 49 shift+lshift"}},
		{"an input method's text: one message a character, UTF-8 kept whole",
			{Key(true, 'e', SDL_SCANCODE_E), Text("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")}, 0,
			{"key-down \"\xc3\xa9\" key 8 raw 101 -", "key-down \"\xe2\x82\xac\" key 8 raw 101 -",
				"key-down \"\xf0\x9f\x98\x80\" key 8 raw 101 -"}},
		{"a non-ASCII key: its character encoded",
			{Key(true, 0xe9, SDL_SCANCODE_2, KMOD_LCTRL), Key(false, 0xe9, SDL_SCANCODE_2)}, 0,
			{"key-down \"\xc3\xa9\" key 31 raw 233 control+lcontrol",
				"key-up \"\xc3\xa9\" key 31 raw 233 -"}},
		{"text after a shortcut's release and a new plain key comes again",
			{Key(true, 'v', SDL_SCANCODE_V, KMOD_LCTRL), Key(false, 'v', SDL_SCANCODE_V, KMOD_LCTRL),
				Key(true, 'b', SDL_SCANCODE_B), Text("b")}, 0,
			{"key-down \"v\" key 25 raw 118 control+lcontrol",
				"key-up \"v\" key 25 raw 118 control+lcontrol", "key-down \"b\" key 5 raw 98 -"}},
	};
	// Check uses EXPECT, so a failing case does not keep the later ones from running; the trace
	// names the one that failed.
	for (const Case& c : cases)
		Check(c);
}

TEST(SdlInput, MouseAndWindowEventsBecomeTheKitsInput)
{
	// SDL numbers the buttons left 1, middle 2, right 3; the kit's values are 1, 4 and 2. For the
	// wheel only the vertical amount changes sign: 0,1 becomes 0,-1 while 1,0 stays. A flipped
	// event negates both once more, so 0,1 stays 0,1 and -1,0 becomes 1,0. The twelve window
	// events give nine lines: exposed, shown and restored each ask for a redraw, and enter, hidden
	// and take-focus give nothing.
	const Case cases[] = {
		{"buttons: left, right, middle; others are not the kit's",
			{Button(true, SDL_BUTTON_LEFT, 30, 40), Button(false, SDL_BUTTON_LEFT, 31, 40),
				Button(true, SDL_BUTTON_RIGHT, 5, 6), Button(true, SDL_BUTTON_MIDDLE, 7, 8),
				Button(true, SDL_BUTTON_X1, 9, 9)}, 0,
			{"mouse-down 1 at 30,40 -", "mouse-up 1 at 31,40 -", "mouse-down 2 at 5,6 -",
				"mouse-down 4 at 7,8 -"}},
		{"mouse events take SDL's modifier state as they come",
			{Motion(3, 4), Button(true, SDL_BUTTON_LEFT, 3, 4)}, KMOD_LALT | KMOD_LSHIFT,
			{"mouse-moved at 3,4 shift+lshift+command+lcommand",
				"mouse-down 1 at 3,4 shift+lshift+command+lcommand"}},
		{"the wheel: up is negative, as the kit counts; flipped turns both",
			{Wheel(0, 1, false), Wheel(0, -2, false), Wheel(1, 0, false), Wheel(0, 1, true),
				Wheel(-1, 0, true)}, 0,
			{"wheel 0,-1", "wheel 0,2", "wheel 1,0", "wheel 0,1", "wheel 1,0"}},
		{"window events",
			{WindowEvent(SDL_WINDOWEVENT_CLOSE), WindowEvent(SDL_WINDOWEVENT_MOVED, 6, 44),
				WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 200, 100),
				WindowEvent(SDL_WINDOWEVENT_EXPOSED), WindowEvent(SDL_WINDOWEVENT_SHOWN),
				WindowEvent(SDL_WINDOWEVENT_RESTORED), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
				WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_LEAVE),
				WindowEvent(SDL_WINDOWEVENT_ENTER), WindowEvent(SDL_WINDOWEVENT_HIDDEN),
				WindowEvent(SDL_WINDOWEVENT_TAKE_FOCUS)}, 0,
			{"close", "moved to 6,44", "resized 200x100", "redraw", "redraw", "redraw",
				"activated", "deactivated", "left"}},
	};
	for (const Case& c : cases)
		Check(c);
}

// X tells of a window destroyed by another program through SDL's
// window-manager events; a child window's destruction is not the window's.
TEST(SdlInput, AnXWindowDestroyedByAnotherProgram)
{
	SDL_SysWMmsg message;
	memset(&message, 0, sizeof(message));
	message.subsystem = SDL_SYSWM_X11;
	message.msg.x11.event.type = DestroyNotify;
	message.msg.x11.event.xdestroywindow.window = 0x600006;
	// In a DestroyNotify, window is the one destroyed and event is the one the notice was sent to.
	// Equal values mean the window heard of its own end.
	message.msg.x11.event.xdestroywindow.event = 0x600006;
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_SYSWMEVENT;
	// The event holds only a pointer, so the message must outlive it, and the changes made to the
	// message below reach the same event without rebuilding it.
	event.syswm.msg = &message;
	SdlInputState state;
	std::vector<SdlInput> inputs = TranslateSdlEvent(event, 0, &state);
	// Stops the test here unless there is exactly one input, since the next line reads the first
	// element.
	ASSERT_EQ(inputs.size(), 1u);
	EXPECT_EQ(Describe(inputs[0]), "destroyed x window " + std::to_string(0x600006));

	message.msg.x11.event.xdestroywindow.event = 0x600001;   // told to its parent
	EXPECT_TRUE(TranslateSdlEvent(event, 0, &state).empty());
	// Puts the matching window back, so that the event type alone can be the reason for the empty
	// result that follows.
	message.msg.x11.event.xdestroywindow.event = 0x600006;
	message.msg.x11.event.type = UnmapNotify;
	EXPECT_TRUE(TranslateSdlEvent(event, 0, &state).empty());
}

} // namespace
