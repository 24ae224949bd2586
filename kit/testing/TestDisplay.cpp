/*
 * Lets tests drive and inspect the headless display. Window queries and pixel reads look at the
 * current display and give an empty or failing answer when none has started, while injected input
 * goes through Headless(), which starts one if needed. Clicks, wheel steps, typed text and
 * shortcuts all end in InjectMouse or InjectKey calls on that display. A test sends input, calls
 * WaitForIdle so that the windows work it off, then reads pixels or saves a PNG. UseHeadless acts
 * through environment variables, so it has an effect only before the display starts.
 */
#include "TestDisplay.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Display.h"
#include "DisplayReader.h"
#include "HeadlessDisplay.h"
#include "LooperCore.h"
#include "Message.h"
#include "OS.h"
#include "UTF8.h"
#include "Window.h"

using kit_private::Display;
using kit_private::DisplayReader;
using kit_private::HeadlessDisplay;

namespace kit_test {

namespace {

// Drops the top byte and sets alpha to 255, so a pixel that was read always differs from the {0,
// 0, 0, 0} that stands for no pixel. 0x00ff8000 becomes {255, 128, 0, 255}.
rgb_color ColorOf(uint32 word)
{
	return make_color((word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff, 255);
}

// The display to inject into, or null when the one in use is not headless; the callers then drop
// the input without a word.
HeadlessDisplay* Headless()
{
	Display* display = Display::Current();
	if (display == nullptr) {
		// The environment has to be set before Get(). The zero sizes leave KIT_SCREEN as it was.
		UseHeadless(0, 0);
		display = Display::Get();
	}
	return display->IsHeadless() ? static_cast<HeadlessDisplay*>(display) : nullptr;
}

// pixels holds the rows back to back without padding and must have at least width * height words.
status_t SavePNG(const std::vector<uint32>& pixels, int32 width, int32 height, const char* path)
{
	if (path == nullptr || width <= 0 || height <= 0)
		return B_BAD_VALUE;
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
	uint8* data = cairo_image_surface_get_data(surface);
	int32 stride = cairo_image_surface_get_stride(surface);
	// Cairo chooses its own stride, which may exceed width * 4, so each row is copied on its own:
	// the target advances by stride bytes, the source by width words.
	for (int32 y = 0; y < height; y++)
		memcpy(data + (size_t)y * stride, &pixels[(size_t)y * width], (size_t)width * 4);
	// Cairo has to be told of pixels written behind its back before it reads the surface again.
	cairo_surface_mark_dirty(surface);
	cairo_status_t status = cairo_surface_write_to_png(surface, path);
	cairo_surface_destroy(surface);
	return status == CAIRO_STATUS_SUCCESS ? B_OK : B_ERROR;
}

// A one-byte key's text, with room for the longest character RawChar may
// read (GCC 12 at -O2 warns of reads past a two-byte array on paths that
// cannot run).
constexpr size_t kKeyTextSize = 5;

// The code point of the first character, lower case for ASCII letters.
int32 RawChar(const char* bytes)
{
	// Only values below 0x80 reach tolower, which is not defined for arbitrary code points: "A"
	// gives 0x61, while U+00C9 stays 0xC9.
	uint32 c = utf8_decode(bytes);
	return c < 0x80 ? tolower((int)c) : (int32)c;
}

// The application's queue, read through its core: be_app may be cleared and
// the application deleted on its own thread while this runs.
bool ApplicationIdle()
{
	std::shared_ptr<kit_private::LooperCore> app = kit_private::LooperRegistry::Get().Application();
	if (!app || app->thread.load() < 0)
		return true;   // none, or not running yet
	std::lock_guard<std::mutex> guard(app->queueMutex);
	// An empty queue is not enough: a message being dispatched may still make new work.
	return app->queue.empty() && !app->dispatching;
}

} // namespace

bool UseHeadless(int32 width, int32 height)
{
	// With a display already running the variables would come too late, so this only answers
	// whether that display fits the request.
	if (Display* display = Display::Current()) {
		if (!display->IsHeadless())
			return false;
		BRect frame = display->ScreenFrame();
		// A BRect's Width() is right minus left, one less than the pixels it covers: a screen 1024
		// wide reports 1023. A width or height of 0 or less accepts whatever size there is.
		return width <= 0 || height <= 0 || (frame.Width() + 1 == width && frame.Height() + 1 == height);
	}
	setenv("KIT_DISPLAY", "headless", 1);
	if (width > 0 && height > 0) {
		char size[32];
		snprintf(size, sizeof(size), "%dx%d", (int)width, (int)height);
		setenv("KIT_SCREEN", size, 1);
	}
	return true;
}

bool IsHeadless()
{
	Display* display = Display::Current();
	return display != nullptr && display->IsHeadless();
}

std::vector<WindowInfo> Windows()
{
	Display* display = Display::Current();
	std::vector<WindowInfo> list;
	if (display == nullptr)
		return list;
	for (const kit_private::ShownWindow& w : DisplayReader::ShownWindows(display))
		list.push_back({w.id, w.title, w.frame, w.active, w.floating, w.window});
	return list;
}

bool FindWindow(const char* title, WindowInfo* info)
{
	for (const WindowInfo& w : Windows()) {
		// A null title matches no window. Of several windows with the same title, the frontmost is
		// taken.
		if (title != nullptr && w.title == title) {
			if (info != nullptr)
				*info = w;
			return true;
		}
	}
	return false;
}

bool FindWindow(const BWindow* window, WindowInfo* info)
{
	for (const WindowInfo& w : Windows()) {
		// Only the pointers are compared, so window may already be deleted.
		if (w.window == window) {
			if (info != nullptr)
				*info = w;
			return true;
		}
	}
	return false;
}

bool WaitForWindow(const char* title, bigtime_t timeout, WindowInfo* info)
{
	bigtime_t deadline = system_time() + timeout;
	for (;;) {
		// Looking before checking the deadline means that even a timeout of 0 looks once.
		if (FindWindow(title, info))
			return true;
		if (system_time() > deadline)
			return false;
		snooze(2000);
	}
}

bool WaitForWindowGone(const char* title, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	for (;;) {
		// Without a display the list of windows is empty, so this succeeds at once.
		if (!FindWindow(title))
			return true;
		if (system_time() > deadline)
			return false;
		snooze(2000);
	}
}

// Works in rounds: each sends a sync request to every window but the caller's, waits for the
// answers, then checks whether anything else happened meanwhile. Only a round without new work
// returns true, because a window that has answered can be given work by one asked after it.
bool WaitForIdle(bigtime_t timeout)
{
	Display* display = Display::Current();
	if (display == nullptr)
		return true;
	bigtime_t deadline = system_time() + timeout;
	for (;;) {
		bool busy = false;
		auto windows = DisplayReader::AllWindows(display);
		// Counts taken before the requests go out, in the order of windows, to be compared by
		// index after the answers.
		std::vector<int64> before;
		for (auto& w : windows)
			before.push_back(w.second->handled.load());
		BLooper* self = BLooper::LooperForThread(find_thread(nullptr));
		for (auto& w : windows) {
			BLooper* looper = nullptr;
			w.first.Target(&looper);
			if (looper != nullptr && looper == self)
				continue;   // the calling window cannot answer while it waits
			auto token = std::make_shared<kit_private::SyncToken>();
			int64 number = kit_private::RegisterSync(token);
			BMessage sync(_KIT_SYNC_);
			sync.AddInt64("kit:sync", number);
			// The timeout of 0 makes a full queue fail at once with B_WOULD_BLOCK; blocking here
			// could outlast the deadline.
			status_t status = w.first.SendMessage(&sync, (BHandler*)nullptr, 0);
			if (status != B_OK) {
				kit_private::ForgetSync(number);
				if (status == B_WOULD_BLOCK)
					busy = true;   // a full queue: surely not idle
				continue;
			}
			bool late = false;
			{
				std::unique_lock<std::mutex> guard(token->lock);
				while (!token->answered) {
					// Waits in slices of 20 ms, since a window that quits never signals: each
					// slice ends with a look at the window and the deadline.
					token->done.wait_for(guard, std::chrono::milliseconds(20));
					if (token->answered)
						break;
					if (!w.first.IsValid())
						break;   // quit with the request still queued
					if (system_time() > deadline) {
						late = true;
						break;
					}
				}
			}
			kit_private::ForgetSync(number);
			if (late)
				return false;
		}
		for (size_t i = 0; i < windows.size(); i++) {
			if (windows[i].second->handled.load() != before[i])
				busy = true;
		}
		// A window opened during the round was never asked, so another round is needed.
		if (DisplayReader::AllWindows(display).size() != windows.size())
			busy = true;
		if (!ApplicationIdle())
			busy = true;
		if (display->InputPending())
			busy = true;
		if (!busy)
			return true;
		if (system_time() > deadline)
			return false;
		snooze(1000);
	}
}

rgb_color PixelAt(int32 x, int32 y)
{
	Display* display = Display::Current();
	BRect screen = display != nullptr ? display->ScreenFrame() : BRect();
	// right and bottom are the last pixels, not one past them: on a screen 1024 wide, x = 1023 is
	// still inside.
	if (display == nullptr || x < 0 || y < 0 || x > screen.right || y > screen.bottom)
		return make_color(0, 0, 0, 0);
	return ColorOf(DisplayReader::ScreenPixel(display, x, y));
}

rgb_color WindowPixel(const BWindow* window, int32 x, int32 y)
{
	Display* display = Display::Current();
	if (display == nullptr)
		return make_color(0, 0, 0, 0);
	return WindowPixel(DisplayReader::IDOf(display, window), x, y);
}

rgb_color WindowPixel(int32 windowID, int32 x, int32 y)
{
	Display* display = Display::Current();
	uint32 word;
	if (display == nullptr || !DisplayReader::ReadWindowPixel(display, windowID, x, y, &word))
		return make_color(0, 0, 0, 0);
	return ColorOf(word);
}

std::vector<uint32> WindowPixels(const BWindow* window, BRect rect)
{
	std::vector<uint32> pixels;
	Display* display = Display::Current();
	if (display != nullptr) {
		int32 id = DisplayReader::IDOf(display, window);
		DisplayReader::ReadWindowPixels(display, id, rect, &pixels);
	}
	return pixels;
}

status_t SaveScreenPNG(const char* path)
{
	Display* display = Display::Current();
	if (display == nullptr)
		return B_NO_INIT;
	std::vector<uint32> pixels;
	int32 width, height;
	DisplayReader::ComposeScreen(display, &pixels, &width, &height);
	return SavePNG(pixels, width, height, path);
}

status_t SaveWindowPNG(const BWindow* window, const char* path)
{
	WindowInfo info;
	Display* display = Display::Current();
	if (display == nullptr)
		return B_NO_INIT;
	int32 id = DisplayReader::IDOf(display, window);
	std::vector<uint32> pixels;
	// FindWindow sees shown windows only, so a hidden window ends here even if it has an id.
	if (id == 0 || !FindWindow(window, &info))
		return B_BAD_VALUE;
	// The frame is in screen coordinates; the read wants the same size with its origin at the
	// window's corner.
	BRect bounds(0, 0, info.frame.Width(), info.frame.Height());
	if (!DisplayReader::ReadWindowPixels(display, id, bounds, &pixels))
		return B_BAD_VALUE;
	// The pixel rectangle includes its right and bottom edges, hence the + 1: a right edge of 199
	// means 200 columns.
	clipping_rect c = BRegion::ToPixels(bounds);
	return SavePNG(pixels, c.right + 1, c.bottom + 1, path);
}

void MouseMove(float x, float y)
{
	if (HeadlessDisplay* display = Headless())
		display->InjectMouse(B_MOUSE_MOVED, BPoint(x, y), 0, 0, 0, 0, 0);
}

void MouseDown(float x, float y, uint32 buttons, uint32 modifiers, int32 clicks)
{
	if (HeadlessDisplay* display = Headless())
		display->InjectMouse(B_MOUSE_DOWN, BPoint(x, y), buttons, modifiers, clicks, 0, 0);
}

void MouseUp(float x, float y, uint32 modifiers)
{
	if (HeadlessDisplay* display = Headless())
		display->InjectMouse(B_MOUSE_UP, BPoint(x, y), 0, modifiers, 0, 0, 0);
}

void Click(float x, float y, int32 clicks, uint32 buttons, uint32 modifiers)
{
	MouseMove(x, y);
	// A count below 1 still clicks once. With 2, the presses are numbered 1 and 2, each followed
	// by its release.
	for (int32 i = 1; i <= std::max<int32>(clicks, 1); i++) {
		MouseDown(x, y, buttons, modifiers, i);
		MouseUp(x, y, modifiers);
	}
}

void DoubleClick(float x, float y, uint32 buttons, uint32 modifiers)
{
	Click(x, y, 2, buttons, modifiers);
}

void Wheel(float x, float y, float dy, float dx)
{
	if (HeadlessDisplay* display = Headless())
		display->InjectMouse(B_MOUSE_WHEEL_CHANGED, BPoint(x, y), 0, 0, 0, dx, dy);
}

void KeyDown(const char* bytes, uint32 modifiers, int32 key)
{
	if (bytes == nullptr)
		return;
	// Without a key code the first byte stands in: "a" gives 0x61, a two-byte character its lead
	// byte. The cast keeps bytes from 0x80 up from turning negative.
	if (HeadlessDisplay* display = Headless())
		display->InjectKey(B_KEY_DOWN, bytes, key != 0 ? key : (uint8)bytes[0], RawChar(bytes), modifiers);
}

void KeyUp(const char* bytes, uint32 modifiers, int32 key)
{
	if (bytes == nullptr)
		return;
	if (HeadlessDisplay* display = Headless())
		display->InjectKey(B_KEY_UP, bytes, key != 0 ? key : (uint8)bytes[0], RawChar(bytes), modifiers);
}

void Key(char code, uint32 modifiers, int32 functionKey)
{
	// The remaining bytes are zero and so terminate the text.
	char bytes[kKeyTextSize] = {code};
	// Function keys share the one byte B_FUNCTION_KEY, so only functionKey tells them apart.
	int32 key = code == B_FUNCTION_KEY ? functionKey : (uint8)code;
	KeyDown(bytes, modifiers, key);
	KeyUp(bytes, modifiers, key);
}

void TypeText(const char* text)
{
	if (text == nullptr)
		return;
	const char* p = text;
	while (*p != 0) {
		// Advancing by whole characters keeps a multibyte one in a single down and up: "a"
		// followed by U+00E9 makes two pairs, from one byte and from two.
		int32 length = (int32)utf8_char_length(p);
		std::string one(p, length);
		KeyDown(one.c_str());
		KeyUp(one.c_str());
		p += length;
	}
}

void Shortcut(char key, uint32 modifiers)
{
	char bytes[kKeyTextSize] = {key};
	KeyDown(bytes, modifiers);
	KeyUp(bytes, modifiers);
}

void SetModifiers(uint32 modifiers)
{
	if (HeadlessDisplay* display = Headless())
		display->SetModifiers(modifiers);
}

} // namespace kit_test
