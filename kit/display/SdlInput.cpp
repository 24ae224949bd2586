/*
 * Turns one SDL event into a list of SdlInput records, empty when the event means nothing here.
 * TranslateSdlEvent switches on the event type and hands window and key events to helpers that
 * append to the same list. The SdlInputState passed in links one call to the next: pressing a
 * plain character key stores its codes and emits nothing, and the text event that follows reads
 * them back to build the key-down. Events must therefore come through in SDL's order and with the
 * same state object.
 */
#include "SdlInput.h"

#include <SDL_syswm.h>

#include "InterfaceDefs.h"
#include "UTF8.h"

namespace kit_private {

namespace {

// Gives 0 for buttons other than these three; TranslateSdlEvent drops the event on 0, so extra
// side buttons produce no record.
uint32 MapButton(Uint8 button)
{
	switch (button) {
		case SDL_BUTTON_LEFT: return B_PRIMARY_MOUSE_BUTTON;
		case SDL_BUTTON_RIGHT: return B_SECONDARY_MOUSE_BUTTON;
		case SDL_BUTTON_MIDDLE: return B_TERTIARY_MOUSE_BUTTON;
		default: return 0;
	}
}

// Keys without a character of their own: the byte they send, and for
// function keys the "key" code.
bool SpecialKey(SDL_Keycode sym, char* byte, int32* key)
{
	switch (sym) {
		case SDLK_RETURN:
		case SDLK_KP_ENTER: *byte = B_RETURN; return true;
		case SDLK_BACKSPACE: *byte = B_BACKSPACE; return true;
		case SDLK_TAB: *byte = B_TAB; return true;
		case SDLK_ESCAPE: *byte = B_ESCAPE; return true;
		case SDLK_LEFT: *byte = B_LEFT_ARROW; return true;
		case SDLK_RIGHT: *byte = B_RIGHT_ARROW; return true;
		case SDLK_UP: *byte = B_UP_ARROW; return true;
		case SDLK_DOWN: *byte = B_DOWN_ARROW; return true;
		case SDLK_INSERT: *byte = B_INSERT; return true;
		case SDLK_DELETE: *byte = B_DELETE; return true;
		case SDLK_HOME: *byte = B_HOME; return true;
		case SDLK_END: *byte = B_END; return true;
		case SDLK_PAGEUP: *byte = B_PAGE_UP; return true;
		case SDLK_PAGEDOWN: *byte = B_PAGE_DOWN; return true;
		default: break;
	}
	// SDL numbers F1 to F12 consecutively. They all send the same byte, so the key code tells them
	// apart: F3 gives B_F1_KEY + 2. The other special keys leave *key as the caller filled it,
	// with the scancode.
	if (sym >= SDLK_F1 && sym <= SDLK_F12) {
		*byte = B_FUNCTION_KEY;
		*key = B_F1_KEY + (sym - SDLK_F1);
		return true;
	}
	return false;
}

SdlInput Input(SdlInput::Kind kind, uint32 windowID)
{
	SdlInput input;
	input.kind = kind;
	input.windowID = windowID;
	return input;
}

SdlInput Key(SdlInput::Kind kind, uint32 windowID, const std::string& bytes, int32 key,
	int32 rawChar, uint32 modifiers)
{
	SdlInput input = Input(kind, windowID);
	input.bytes = bytes;
	input.key = key;
	input.rawChar = rawChar;
	input.modifiers = modifiers;
	return input;
}

void TranslateWindowEvent(const SDL_WindowEvent& event, std::vector<SdlInput>* out)
{
	switch (event.event) {
		case SDL_WINDOWEVENT_CLOSE:
			out->push_back(Input(SdlInput::kCloseRequested, event.windowID));
			break;
		case SDL_WINDOWEVENT_MOVED: {
			SdlInput input = Input(SdlInput::kMoved, event.windowID);
			input.point = BPoint(event.data1, event.data2);
			out->push_back(input);
			break;
		}
		// SDL sends this for each size change, whether made by the program or the user.
		// SDL_WINDOWEVENT_RESIZED comes in addition for some of them, so handling it too would
		// report those twice.
		case SDL_WINDOWEVENT_SIZE_CHANGED: {
			SdlInput input = Input(SdlInput::kResized, event.windowID);
			input.width = event.data1;
			input.height = event.data2;
			out->push_back(input);
			break;
		}
		case SDL_WINDOWEVENT_EXPOSED:
		case SDL_WINDOWEVENT_SHOWN:
		case SDL_WINDOWEVENT_RESTORED:
			out->push_back(Input(SdlInput::kRedraw, event.windowID));
			break;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			out->push_back(Input(SdlInput::kActivated, event.windowID));
			break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
			out->push_back(Input(SdlInput::kDeactivated, event.windowID));
			break;
		case SDL_WINDOWEVENT_LEAVE:
			out->push_back(Input(SdlInput::kLeft, event.windowID));
			break;
		default:
			break;
	}
}

// Special keys, shortcuts and releases emit their record here. Pressing a plain character key only
// fills the state and leaves the key-down to SDL_TEXTINPUT.
void TranslateKey(const SDL_KeyboardEvent& event, SdlInputState* state, std::vector<SdlInput>* out)
{
	// Stored before any return, so pressing Shift alone, which emits nothing, still updates the
	// modifiers that later wheel and text events use.
	state->modifiers = SdlModifiers(event.keysym.mod);
	bool down = event.type == SDL_KEYDOWN;
	SdlInput::Kind kind = down ? SdlInput::kKeyDown : SdlInput::kKeyUp;
	uint32 mods = state->modifiers;
	SDL_Keycode sym = event.keysym.sym;
	int32 key = event.keysym.scancode;
	char byte = 0;
	if (SpecialKey(sym, &byte, &key)) {
		// Text follows a press, not a release, so only a press changes the flag.
		if (down)
			state->suppressText = true;
		out->push_back(Key(kind, event.windowID, std::string(1, byte), key, byte, mods));
		return;
	}
	// SDL marks keys without a character by setting bit 30 in the keycode, which puts them far
	// above 0x10FFFF, the last Unicode code point.
	if (sym <= 0 || sym >= 0x110000)
		return;   // a modifier or a key with no character
	// UTF-8 needs at most four bytes, so the zero fill leaves a terminator for the conversion to
	// std::string.
	char bytes[8] = {};
	utf8_encode((uint32)sym, bytes);
	// A release sends the key's unshifted character: on a US layout, Shift+A goes down as "A" from
	// the text event and comes up as "a".
	if (!down) {
		out->push_back(Key(kind, event.windowID, bytes, key, sym, mods));
		return;
	}
	if (mods & (B_COMMAND_KEY | B_CONTROL_KEY)) {
		// Shortcuts: no text comes (or it is not wanted); the key's own
		// character goes now.
		state->suppressText = true;
		out->push_back(Key(kind, event.windowID, bytes, key, sym, mods));
	} else {
		// The character (with shift, dead keys, layouts) arrives as text
		// input right after.
		state->suppressText = false;
		// Kept until the text event, which carries characters but neither a scancode nor a
		// keycode.
		state->textKey = key;
		state->textRaw = sym;
	}
}

} // namespace

// Each held key sets a general bit and a bit for its side. Alt becomes the command key and the GUI
// key becomes option: left Alt with Caps Lock gives B_COMMAND_KEY | B_LEFT_COMMAND_KEY |
// B_CAPS_LOCK.
uint32 SdlModifiers(Uint16 mod)
{
	uint32 result = 0;
	if (mod & KMOD_LSHIFT)
		result |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
	if (mod & KMOD_RSHIFT)
		result |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
	if (mod & KMOD_LALT)
		result |= B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
	if (mod & KMOD_RALT)
		result |= B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
	if (mod & KMOD_LCTRL)
		result |= B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
	if (mod & KMOD_RCTRL)
		result |= B_CONTROL_KEY | B_RIGHT_CONTROL_KEY;
	if (mod & KMOD_LGUI)
		result |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
	if (mod & KMOD_RGUI)
		result |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
	if (mod & KMOD_CAPS)
		result |= B_CAPS_LOCK;
	if (mod & KMOD_NUM)
		result |= B_NUM_LOCK;
	return result;
}

// modState serves the mouse motion and button cases, because those SDL events carry no modifiers;
// key events bring their own.
std::vector<SdlInput> TranslateSdlEvent(const SDL_Event& event, Uint16 modState,
	SdlInputState* state)
{
	std::vector<SdlInput> out;
	switch (event.type) {
		case SDL_WINDOWEVENT:
			TranslateWindowEvent(event.window, &out);
			break;
		case SDL_SYSWMEVENT: {
			const SDL_SysWMmsg* message = event.syswm.msg;
			// The x11 member of the message union is meaningful only once the subsystem is known
			// to be X11, so the order of these tests matters.
			if (message == nullptr || message->subsystem != SDL_SYSWM_X11
				|| message->msg.x11.event.type != DestroyNotify)
				break;
			const XDestroyWindowEvent& destroyed = message->msg.x11.event.xdestroywindow;
			if (destroyed.window != destroyed.event)
				break;   // a child's
			// The record is matched by X window rather than by SDL id, hence the 0.
			SdlInput input = Input(SdlInput::kDestroyed, 0);
			input.xWindow = destroyed.window;
			out.push_back(input);
			break;
		}
		case SDL_MOUSEMOTION: {
			state->modifiers = SdlModifiers(modState);
			SdlInput input = Input(SdlInput::kMouseMoved, event.motion.windowID);
			input.point = BPoint(event.motion.x, event.motion.y);
			input.modifiers = state->modifiers;
			out.push_back(input);
			break;
		}
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: {
			uint32 button = MapButton(event.button.button);
			if (button == 0)
				break;
			state->modifiers = SdlModifiers(modState);
			SdlInput input = Input(event.type == SDL_MOUSEBUTTONDOWN ? SdlInput::kMouseDown
				: SdlInput::kMouseUp, event.button.windowID);
			input.point = BPoint(event.button.x, event.button.y);
			input.button = button;
			input.modifiers = state->modifiers;
			out.push_back(input);
			break;
		}
		case SDL_MOUSEWHEEL: {
			SdlInput input = Input(SdlInput::kWheel, event.wheel.windowID);
			// SDL counts scrolling away from the user as positive; here it is negative. One notch
			// up, y = 1, gives wheelY -1. With a flipped direction SDL reports the same turn as y
			// = -1, and the second negation below brings it back to -1.
			input.wheelY = -(float)event.wheel.y;
			input.wheelX = (float)event.wheel.x;
			if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
				input.wheelY = -input.wheelY;
				input.wheelX = -input.wheelX;
			}
			// Takes the modifiers left by the last key, motion or button event, not modState.
			input.modifiers = state->modifiers;
			out.push_back(input);
			break;
		}
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			TranslateKey(event.key, state, &out);
			break;
		case SDL_TEXTINPUT: {
			// The flag is not cleared here: all text is dropped until a plain character key is
			// pressed.
			if (state->suppressText)
				break;
			// Several characters (an input method) become one message each.
			const char* text = event.text.text;
			// For the three bytes of "éa" this emits two key-downs, of two bytes and one byte,
			// both with the key and raw character of the last plain press.
			while (*text != 0) {
				int len = (int)utf8_char_length(text);
				out.push_back(Key(SdlInput::kKeyDown, event.text.windowID, std::string(text, len),
					state->textKey, state->textRaw, state->modifiers));
				text += len;
			}
			break;
		}
		default:
			break;
	}
	return out;
}

} // namespace kit_private
