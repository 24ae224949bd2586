// The headless display's input: what tests inject is routed as a desktop
// routes it (grab, hover, focus on click, keys to the active window). Kept
// with the test support so that the program carries no way to inject input.
#include <algorithm>

#include "HeadlessDisplay.h"
#include "Message.h"

namespace kit_private {

void HeadlessDisplay::InjectMouse(uint32 what, BPoint screen, uint32 buttons, uint32 mods,
	int32 clicks, float wheelX, float wheelY)
{
	// Messages are gathered under the lock and posted after it is released; _SetActive() may add
	// its own ahead of the mouse message.
	std::vector<std::pair<BMessenger, BMessage*>> out;
	{
		std::lock_guard<std::mutex> guard(fLock);
		mods |= fModifiers.load();
		fPointer = screen;
		// A grabbed window gets the input even when the pointer is outside it. If it can no longer
		// be found, the window under the point is used.
		WindowRecord* grab = fGrabID != 0 ? _Find(fGrabID) : nullptr;
		WindowRecord* target = grab != nullptr ? grab : _WindowAt(screen);
		switch (what) {
			case B_MOUSE_DOWN:
				if (buttons == 0)
					buttons = B_PRIMARY_MOUSE_BUTTON;
				if (clicks <= 0)
					clicks = _CountClicks(buttons, screen);
				else {
					_CountClicks(buttons, screen);
					fLastClickCount = clicks;
				}
				fButtons |= buttons;
				// Only the press that starts a grab raises and activates; further buttons pressed
				// during it leave the stacking alone.
				if (target != nullptr && grab == nullptr) {
					fGrabID = target->id;
					_Raise(target);
					if (!(target->desc.flags & B_AVOID_FOCUS) && !target->active)
						_SetActive(target, &out);
				}
				break;
			case B_MOUSE_UP:
				// One release clears all held buttons. The target was chosen above, so the grabbed
				// window still receives this last message.
				fButtons = 0;
				fGrabID = 0;
				break;
			case B_MOUSE_MOVED:
				// The window being left gets a final move, flagged by the last argument, before
				// the new one hears of the pointer.
				if (fHoverID != 0 && (target == nullptr || target->id != fHoverID)) {
					if (WindowRecord* old = _Find(fHoverID)) {
						out.push_back({old->messenger,
							_MouseMessage(old, B_MOUSE_MOVED, screen, fButtons, mods, 0, 0, 0, true)});
					}
				}
				fHoverID = target != nullptr ? target->id : 0;
				break;
			case B_MOUSE_WHEEL_CHANGED:
				// The wheel ignores a grab and goes to the window under the point.
				target = _WindowAt(screen);
				break;
		}
		if (target != nullptr) {
			uint32 held = what == B_MOUSE_UP ? 0 : fButtons;
			out.push_back({target->messenger,
				_MouseMessage(target, what, screen, held, mods, clicks, wheelX, wheelY, false)});
			if (what == B_MOUSE_MOVED)
				target->link->movePending.store(true);
		}
	}
	_Post(&out);
}

void HeadlessDisplay::InjectKey(uint32 what, const char* bytes, int32 key, int32 rawChar, uint32 mods)
{
	std::vector<std::pair<BMessenger, BMessage*>> out;
	{
		std::lock_guard<std::mutex> guard(fLock);
		mods |= fModifiers.load();
		// Without a window both active and shown, the key is dropped.
		for (auto& entry : fWindows) {
			WindowRecord* r = entry.second.get();
			if (r->active && r->shown) {
				out.push_back({r->messenger, _KeyMessage(what, bytes, key, rawChar, mods)});
				break;
			}
		}
	}
	_Post(&out);
}

} // namespace kit_private
