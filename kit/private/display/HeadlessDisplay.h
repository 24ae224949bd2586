// The headless display: a virtual screen with no thread of its own. Windows'
// frames are kept in memory; input comes from tests (TestDisplay.h) and is
// routed like a desktop routes it. Only the test support reaches this type:
// the application sees the display interface alone.
#pragma once

#include "Display.h"

namespace kit_private {

class HeadlessDisplay : public Display {
public:
	HeadlessDisplay(int32 width, int32 height) : Display(width, height) {}

	bool IsHeadless() const override { return true; }

	// Input in screen coordinates (defined with the test support).
	void InjectMouse(uint32 what, BPoint screen, uint32 buttons, uint32 modifiers, int32 clicks,
		float wheelX, float wheelY);
	void InjectKey(uint32 what, const char* bytes, int32 key, int32 rawChar, uint32 modifiers);
	void SetModifiers(uint32 modifiers) { fModifiers.store(modifiers); }
};

} // namespace kit_private
