/*
 * Copies window records and pixels out of a running display for test code. Each method holds the
 * display's fLock for its whole run, so one result is a consistent snapshot, though two calls in a
 * row may see different states. The lock is a plain std::mutex, so a caller must not already hold
 * it. Screen reads walk the stacking order from the front and stop at the first hit, while
 * composing walks it backwards and paints over.
 */
#include "DisplayReader.h"

#include <cmath>

#include "Region.h"

namespace kit_private {

std::vector<ShownWindow> DisplayReader::ShownWindows(Display* display)
{
	std::lock_guard<std::mutex> guard(display->fLock);
	std::vector<ShownWindow> list;
	for (Display::WindowRecord* r : display->_Stacking()) {
		if (!r->shown)
			continue;
		ShownWindow info;
		info.id = r->id;
		info.title = r->desc.title;
		info.frame = r->desc.frame;
		info.active = r->active;
		info.floating = display->IsFloating(*r);
		info.window = r->window;
		list.push_back(info);
	}
	return list;
}

// Hidden windows are included, unlike in ShownWindows(). The shared link stays usable after the
// window's record is gone.
std::vector<std::pair<BMessenger, std::shared_ptr<WindowLink>>> DisplayReader::AllWindows(
	Display* display)
{
	std::lock_guard<std::mutex> guard(display->fLock);
	std::vector<std::pair<BMessenger, std::shared_ptr<WindowLink>>> list;
	for (auto& entry : display->fWindows)
		list.push_back({entry.second->messenger, entry.second->link});
	return list;
}

bool DisplayReader::ReadWindowPixel(Display* display, int32 id, int32 x, int32 y, uint32* pixel)
{
	std::lock_guard<std::mutex> guard(display->fLock);
	Display::WindowRecord* r = display->_Find(id);
	// On failure *pixel is left unwritten, so callers must check the result first.
	if (r == nullptr || x < 0 || y < 0 || x >= r->width || y >= r->height)
		return false;
	*pixel = r->pixels[(size_t)y * r->width + x];
	return true;
}

// The rectangle's edges are inclusive: columns 0 to 9 give ten words per row. Pixels outside the
// window are still pushed, as 0, which keeps the rows at full length; those inside get alpha 0xff,
// so even black differs from outside. The vector is cleared first and stays empty on failure.
bool DisplayReader::ReadWindowPixels(Display* display, int32 id, BRect rect,
	std::vector<uint32>* pixels)
{
	std::lock_guard<std::mutex> guard(display->fLock);
	Display::WindowRecord* r = display->_Find(id);
	pixels->clear();
	clipping_rect c = BRegion::ToPixels(rect);
	if (r == nullptr || !c.IsValid())
		return false;
	for (int32 y = c.top; y <= c.bottom; y++) {
		for (int32 x = c.left; x <= c.right; x++) {
			if (x < 0 || y < 0 || x >= r->width || y >= r->height)
				pixels->push_back(0);
			else
				pixels->push_back(0xff000000u | r->pixels[(size_t)y * r->width + x]);
		}
	}
	return true;
}

uint32 DisplayReader::ScreenPixel(Display* display, int32 x, int32 y)
{
	std::lock_guard<std::mutex> guard(display->fLock);
	for (Display::WindowRecord* r : display->_Stacking()) {
		if (!r->shown || r->width == 0)
			continue;
		// Rounds to the nearest pixel; floorf keeps this right left of the screen too: -3.2
		// becomes floor(-2.7) = -3, where a bare cast would give -2.
		int32 left = (int32)floorf(r->desc.frame.left + 0.5f);
		int32 top = (int32)floorf(r->desc.frame.top + 0.5f);
		if (x >= left && y >= top && x < left + r->width && y < top + r->height)
			return r->pixels[(size_t)(y - top) * r->width + (x - left)];
	}
	rgb_color desktop = ui_color(B_DESKTOP_COLOR);
	return ((uint32)desktop.red << 16) | ((uint32)desktop.green << 8) | desktop.blue;
}

void DisplayReader::ComposeScreen(Display* display, std::vector<uint32>* pixels, int32* width,
	int32* height)
{
	std::lock_guard<std::mutex> guard(display->fLock);
	const int32 screenWidth = display->fWidth;
	const int32 screenHeight = display->fHeight;
	*width = screenWidth;
	*height = screenHeight;
	rgb_color desktop = ui_color(B_DESKTOP_COLOR);
	// The word is 0x00RRGGBB: red 1, green 2, blue 3 give 0x00010203.
	uint32 background = ((uint32)desktop.red << 16) | ((uint32)desktop.green << 8) | desktop.blue;
	pixels->assign((size_t)screenWidth * screenHeight, background);
	std::vector<Display::WindowRecord*> stack = display->_Stacking();
	// Back to front, so the front window ends on top.
	for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
		Display::WindowRecord* r = *it;
		if (!r->shown || r->width == 0)
			continue;
		int32 left = (int32)floorf(r->desc.frame.left + 0.5f);
		int32 top = (int32)floorf(r->desc.frame.top + 0.5f);
		for (int32 y = 0; y < r->height; y++) {
			// Windows may hang over a screen edge, so each row and column is clipped before it is
			// written.
			int32 sy = top + y;
			if (sy < 0 || sy >= screenHeight)
				continue;
			for (int32 x = 0; x < r->width; x++) {
				int32 sx = left + x;
				if (sx >= 0 && sx < screenWidth)
					(*pixels)[(size_t)sy * screenWidth + sx] = r->pixels[(size_t)y * r->width + x];
			}
		}
	}
}

// Hidden windows are found too. The pointer is only compared, never followed, and 0 means that no
// window matched.
int32 DisplayReader::IDOf(Display* display, const BWindow* window)
{
	std::lock_guard<std::mutex> guard(display->fLock);
	for (auto& entry : display->fWindows) {
		if (entry.second->window == window)
			return entry.first;
	}
	return 0;
}

} // namespace kit_private
