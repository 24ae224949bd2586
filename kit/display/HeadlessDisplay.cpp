// The headless display (HeadlessDisplay.h). Its input calls are the test
// support's (kit/testing/HeadlessInput.cpp), so the program carries none.
#include "HeadlessDisplay.h"

namespace kit_private {

Display* CreateHeadlessDisplay(int32 width, int32 height)
{
	return new HeadlessDisplay(width, height);
}

} // namespace kit_private
