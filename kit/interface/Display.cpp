/*
 * Picks and creates the process's display on first use, then keeps the model of its windows:
 * frames, stacking, activation, pixels and pointer state, all guarded by fLock. A call from a
 * window edits its record and sets a change bit under that lock, then calls _Changed once the lock
 * is free. Messages for windows are collected in a list under the lock and sent by _Post after it.
 * A headless display settles activation here; otherwise only the request is recorded. Sync tokens
 * live in a table of their own with its own lock.
 */
#include "Display.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <unordered_map>

#include "Message.h"
#include "OS.h"
#include "TraceOutput.h"
#include "Window.h"

namespace kit_private {

namespace {

// Null until the first Get() and again after a Stop() that succeeded. Being atomic, it lets Get()
// skip the lock once a display exists.
std::atomic<Display*> sDisplay{nullptr};
std::mutex sCreateLock;

// A variable set to the empty string counts as unset.
bool IsSet(const char* name)
{
	const char* value = getenv(name);
	return value != nullptr && value[0] != '\0';
}

void ParseScreenSize(int32* width, int32* height)
{
	*width = 1024;
	*height = 768;
	const char* size = getenv("KIT_SCREEN");
	if (size == nullptr)
		return;
	int w = 0, h = 0;
	char tail = 0;
	// The %c catches trailing text: "800x600" converts two fields and is taken, "800x600x"
	// converts three and falls back to the default, as does "800x" with one.
	if (sscanf(size, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
		*width = w;
		*height = h;
	} else {
		fprintf(stderr, "%s: KIT_SCREEN=%s is not WIDTHxHEIGHT; using 1024x768\n",
			program_invocation_short_name, size);
	}
}

} // namespace

// Runs with sCreateLock held, from Get(). "headless" wins over everything else; "desktop" tries
// the desktop even with neither DISPLAY nor WAYLAND_DISPLAY set; other values of KIT_DISPLAY count
// as unset. If no desktop display comes up, the process ends here, so the caller has no such
// failure to handle.
Display* Display::_Create()
{
	const char* kind = getenv("KIT_DISPLAY");
	if (kind != nullptr && strcmp(kind, "headless") == 0) {
		int32 width, height;
		ParseScreenSize(&width, &height);
		return CreateHeadlessDisplay(width, height);
	}
	bool forced = kind != nullptr && strcmp(kind, "desktop") == 0;
	if (forced || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) {
		// The first text drawn needs fontconfig's set-up (about 8 ms); it
		// is done while SDL starts (about 30 ms), for which this waits.
		std::thread fonts([] { FcInit(); });
		Display* display = CreateSdlDisplay();
		// Joined before either way out of the block: destroying a thread that is still joinable
		// terminates the program.
		fonts.join();
		if (display != nullptr)
			return display;
	}
	// Nothing can be shown: say so once and stop, without running the
	// destructors of a half-started program.
	fprintf(stderr, "%s: no display (set DISPLAY, or KIT_DISPLAY=headless)\n",
		program_invocation_short_name);
	// _exit() does not flush stdio, so it is done by hand.
	fflush(stderr);
	stop_trace_output();   // the trace lines written so far still go out
	_exit(1);
}

Display* Display::Get()
{
	// The acquire pairs with the release store below: a thread that sees the pointer also sees the
	// finished object behind it.
	Display* display = sDisplay.load(std::memory_order_acquire);
	if (display != nullptr)
		return display;
	std::lock_guard<std::mutex> guard(sCreateLock);
	// Another thread may have created the display while this one waited for the lock.
	display = sDisplay.load(std::memory_order_acquire);
	if (display == nullptr) {
		display = _Create();
		sDisplay.store(display, std::memory_order_release);
	}
	return display;
}

namespace {

std::mutex sSyncLock;
// Allocated by the first RegisterSync and kept until the process ends, so a thread answering late
// during exit still finds the table.
std::unordered_map<int64, std::shared_ptr<SyncToken>>* sSyncs;
int64 sNextSync = 1;

}  // namespace

// The table shares ownership of the token until ForgetSync. Numbers start at 1 and are not reused,
// so a late answer cannot reach a newer token.
int64 RegisterSync(const std::shared_ptr<SyncToken>& token)
{
	std::lock_guard<std::mutex> guard(sSyncLock);
	if (sSyncs == nullptr)
		sSyncs = new std::unordered_map<int64, std::shared_ptr<SyncToken>>;
	int64 number = sNextSync++;
	(*sSyncs)[number] = token;
	return number;
}

// Takes the two locks one after the other, never nested. The entry stays in the table; a number
// that is unknown or already forgotten is ignored.
void AnswerSync(int64 number)
{
	std::shared_ptr<SyncToken> token;
	{
		std::lock_guard<std::mutex> guard(sSyncLock);
		if (sSyncs == nullptr)
			return;
		auto found = sSyncs->find(number);
		if (found == sSyncs->end())
			return;
		// This copy keeps the token alive if ForgetSync drops the table's reference before the
		// notify below.
		token = found->second;
	}
	{
		// Set under the token's lock, so a waiter that tests the flag under it before sleeping
		// cannot miss the wake-up.
		std::lock_guard<std::mutex> guard(token->lock);
		token->answered = true;
	}
	token->done.notify_all();
}

void ForgetSync(int64 number)
{
	std::lock_guard<std::mutex> guard(sSyncLock);
	if (sSyncs != nullptr)
		sSyncs->erase(number);
}

// Unlike Get(), creates nothing: null means no display is running.
Display* Display::Current()
{
	return sDisplay.load(std::memory_order_acquire);
}

void Display::Stop()
{
	// Stopped displays stay, reachable, for the windows that still hold one.
	static std::vector<Display*>* stopped = new std::vector<Display*>;
	std::lock_guard<std::mutex> guard(sCreateLock);
	Display* display = sDisplay.load(std::memory_order_acquire);
	// If the thread does not stop, the display stays the current one. Once it has stopped, the
	// next Get() makes a new one.
	if (display != nullptr && display->_StopThread()) {
		stopped->push_back(display);
		sDisplay.store(nullptr, std::memory_order_release);
	}
}

Display::Display(int32 width, int32 height)
	: fWidth(width), fHeight(height)
{
}

Display::~Display() = default;

void Display::SetClipboardText(const std::string& text)
{
	std::lock_guard<std::mutex> guard(fClipboardLock);
	fClipboard = text;
}

std::string Display::ClipboardText()
{
	std::lock_guard<std::mutex> guard(fClipboardLock);
	return fClipboard;
}

BRect Display::ScreenFrame() const
{
	std::lock_guard<std::mutex> guard(fLock);
	// A BRect includes its right and bottom edges: 1024x768 gives 0, 0, 1023, 767.
	return BRect(0, 0, fWidth - 1, fHeight - 1);
}

int32 Display::AddWindow(const WindowDesc& desc, BWindow* window, const BMessenger& messenger,
	const std::shared_ptr<WindowLink>& link)
{
	int32 id;
	{
		std::lock_guard<std::mutex> guard(fLock);
		id = fNextID++;
		auto record = std::make_unique<WindowRecord>();
		record->id = id;
		record->desc = desc;
		record->window = window;
		record->messenger = messenger;
		record->link = link;
		fWindows[id] = std::move(record);
		// The front of fOrder is the frontmost window, so a new window starts on top of its tier.
		fOrder.insert(fOrder.begin(), id);
	}
	_Changed(id);
	return id;
}

void Display::RemoveWindow(int32 id)
{
	std::vector<std::pair<BMessenger, BMessage*>> out;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto it = fWindows.find(id);
		if (it == fWindows.end())
			return;
		bool wasActive = it->second->active;
		// The record is about to go, so the native handle and its number are queued separately to
		// outlive it.
		if (it->second->native != nullptr)
			fDeadNatives.push_back({it->second->native, it->second->nativeID});
		fWindows.erase(it);
		fOrder.erase(std::remove(fOrder.begin(), fOrder.end(), id), fOrder.end());
		if (fGrabID == id)
			fGrabID = 0;
		if (fHoverID == id)
			fHoverID = 0;
		// The active record is already erased, so only the successor gets a message.
		if (wasActive && IsHeadless())
			_ActivateFrontmost(&out);
	}
	_Post(&out);
	_Changed(0);
}

void Display::ShowWindow(int32 id, bool shown)
{
	std::vector<std::pair<BMessenger, BMessage*>> out;
	{
		std::lock_guard<std::mutex> guard(fLock);
		WindowRecord* r = _Find(id);
		if (r == nullptr || r->shown == shown)
			return;
		r->shown = shown;
		r->changes |= kShown;
		if (shown) {
			_Raise(r);
			if (IsHeadless() && !(r->desc.flags & B_AVOID_FOCUS))
				_SetActive(r, &out);
		} else {
			if (fGrabID == id)
				fGrabID = 0;
			if (r->active && IsHeadless()) {
				// Deactivating first tells this window even when no other can take over. Its shown
				// flag is already false, so _ActivateFrontmost passes over it.
				_SetActive(nullptr, &out);
				_ActivateFrontmost(&out);
			}
		}
	}
	_Post(&out);
	_Changed(id);
}

void Display::SetTitle(int32 id, const char* title)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		WindowRecord* r = _Find(id);
		if (r == nullptr)
			return;
		r->desc.title = title != nullptr ? title : "";
		r->changes |= kTitle;
	}
	_Changed(id);
}

void Display::SetFrame(int32 id, BRect frame)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		WindowRecord* r = _Find(id);
		if (r == nullptr || r->desc.frame == frame)
			return;
		r->desc.frame = frame;
		r->changes |= kFrame;
	}
	_Changed(id);
}

void Display::SetFlags(int32 id, uint32 flags)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		WindowRecord* r = _Find(id);
		if (r == nullptr || r->desc.flags == flags)
			return;
		r->desc.flags = flags;
		r->changes |= kFlags;
	}
	_Changed(id);
}

// The request is recorded for a hidden window too, though a headless display switches only shown
// ones. Deactivating leaves no window active; the next in the stack is not promoted.
void Display::Activate(int32 id, bool active)
{
	std::vector<std::pair<BMessenger, BMessage*>> out;
	{
		std::lock_guard<std::mutex> guard(fLock);
		WindowRecord* r = _Find(id);
		if (r == nullptr)
			return;
		if (active)
			_Raise(r);
		r->wantActive = active;
		r->changes |= kActivate;
		if (IsHeadless() && r->shown) {
			if (active && !(r->desc.flags & B_AVOID_FOCUS))
				_SetActive(r, &out);
			else if (!active && r->active)
				_SetActive(nullptr, &out);
		}
	}
	_Post(&out);
	_Changed(id);
}

// Copies the changed rectangles into the record, so the caller's buffer is not needed afterwards.
// stride counts bytes and a pixel takes four; the record's rows are packed at width pixels.
void Display::Present(int32 id, const uint8* pixels, int32 width, int32 height, int32 stride,
	const BRegion& changed)
{
	if (pixels == nullptr || width <= 0 || height <= 0)
		return;
	{
		std::lock_guard<std::mutex> guard(fLock);
		WindowRecord* r = _Find(id);
		if (r == nullptr)
			return;
		BRegion region(changed);
		// A new size makes the old rows useless, so the whole area is copied and marked for
		// upload, whatever the caller reported as changed.
		if (r->width != width || r->height != height) {
			r->pixels.assign((size_t)width * height, 0x00ffffff);
			r->width = width;
			r->height = height;
			region.Set(clipping_rect{0, 0, width - 1, height - 1});
			r->upload.Set(clipping_rect{0, 0, width - 1, height - 1});
		}
		// Keeps the memcpy below inside both buffers when changed reaches past the edges.
		region.IntersectWith(clipping_rect{0, 0, width - 1, height - 1});
		for (int32 i = 0; i < region.CountRects(); i++) {
			clipping_rect c = region.RectAtInt(i);
			// Both edges are included: left 10 to right 19 is 10 pixels, 40 bytes.
			size_t bytes = (size_t)(c.right - c.left + 1) * 4;
			for (int32 y = c.top; y <= c.bottom; y++) {
				memcpy(&r->pixels[(size_t)y * width + c.left], pixels + (size_t)y * stride + c.left * 4,
					bytes);
			}
		}
		// Added to what is already there, so two calls in a row leave the union of their regions.
		r->upload.Include(&region);
		r->changes |= kPixels;
	}
	_Changed(id);
}

void Display::GetMouse(int32 id, BPoint* where, uint32* buttons)
{
	std::lock_guard<std::mutex> guard(fLock);
	WindowRecord* r = _Find(id);
	if (where != nullptr) {
		*where = fPointer;
		// With an unknown id the position stays in screen coordinates.
		if (r != nullptr)
			*where -= r->desc.frame.LeftTop();
	}
	if (buttons != nullptr)
		*buttons = fButtons;
}

bool Display::IsFloating(const WindowRecord& r) const
{
	return r.desc.feel != B_NORMAL_WINDOW_FEEL;
}

// Modal windows over floating ones, floating over normal ones; within a
// tier the last raised is in front.
std::vector<Display::WindowRecord*> Display::_Stacking()
{
	// A smaller number is nearer the front. IsFloating is true for modal feels too, so they are
	// told apart after it.
	auto tier = [this](const WindowRecord& r) {
		if (!IsFloating(r))
			return 2;
		bool modal = r.desc.feel == B_MODAL_APP_WINDOW_FEEL
			|| r.desc.feel == B_MODAL_ALL_WINDOW_FEEL;
		return modal ? 0 : 1;
	};
	std::vector<WindowRecord*> stack;
	// Each pass keeps fOrder's order within its tier: normal 5, modal 3, normal 4 comes out as 3,
	// 5, 4. Hidden windows are included, so callers test shown.
	for (int pass = 0; pass < 3; pass++) {
		for (int32 id : fOrder) {
			WindowRecord* r = _Find(id);
			if (r != nullptr && tier(*r) == pass)
				stack.push_back(r);
		}
	}
	return stack;
}

Display::WindowRecord* Display::_WindowAt(BPoint screen)
{
	for (WindowRecord* r : _Stacking()) {
		if (!r->shown)
			continue;
		BRect f = r->desc.frame;
		// The content covers whole pixels from the rounded left-top on.
		float left = floorf(f.left + 0.5f), top = floorf(f.top + 0.5f);
		// The right and bottom bounds are excluded: a left of 10.5 rounds to 11, and a width of
		// 100 covers x from 11 up to, but not including, 111.
		if (screen.x >= left && screen.y >= top && screen.x < left + r->width
			&& screen.y < top + r->height)
			return r;
		// Before the first Present there is no pixel size, so the frame decides.
		if (r->width == 0 && f.Contains(screen))
			return r;
	}
	return nullptr;
}

// The pointer holds only while fLock is held, since RemoveWindow frees the record.
Display::WindowRecord* Display::_Find(int32 id)
{
	auto it = fWindows.find(id);
	return it == fWindows.end() ? nullptr : it->second.get();
}

void Display::_Raise(WindowRecord* r)
{
	fOrder.erase(std::remove(fOrder.begin(), fOrder.end(), r->id), fOrder.end());
	fOrder.insert(fOrder.begin(), r->id);
}

// Makes r the only active window, or none if r is null. Only records whose state flips get a
// message. Callers hold fLock and pass the list to _Post after releasing it.
void Display::_SetActive(WindowRecord* r, std::vector<std::pair<BMessenger, BMessage*>>* out)
{
	for (auto& entry : fWindows) {
		WindowRecord* other = entry.second.get();
		bool active = other == r;
		if (other->active == active)
			continue;
		other->active = active;
		BMessage* message = new BMessage(B_WINDOW_ACTIVATED);
		message->AddBool("active", active);
		message->AddInt64("when", system_time());
		out->push_back({other->messenger, message});
	}
}

// Leaves all states as they are if no shown window accepts focus.
void Display::_ActivateFrontmost(std::vector<std::pair<BMessenger, BMessage*>>* out)
{
	for (WindowRecord* r : _Stacking()) {
		if (r->shown && !(r->desc.flags & B_AVOID_FOCUS)) {
			_SetActive(r, out);
			return;
		}
	}
}

// Owns the messages in the list and deletes each after sending. Callers release fLock first, so a
// send does not hold up other users of the window table.
void Display::_Post(std::vector<std::pair<BMessenger, BMessage*>>* messages)
{
	for (auto& entry : *messages) {
		entry.first.SendMessage(entry.second, (BHandler*)nullptr, 0);
		delete entry.second;
	}
	messages->clear();
}

// The caller owns the result. "where" is relative to the window: screen 150, 80 over a frame at
// 100, 50 gives 50, 30. Wheel messages carry no "buttons", and "be:window_exited" is present only
// when true.
BMessage* Display::_MouseMessage(WindowRecord* r, uint32 what, BPoint screen, uint32 buttons,
	uint32 modifiers, int32 clicks, float wheelX, float wheelY, bool exited)
{
	BMessage* message = new BMessage(what);
	message->AddInt64("when", system_time());
	message->AddPoint("where", screen - r->desc.frame.LeftTop());
	message->AddPoint("screen_where", screen);
	if (what != B_MOUSE_WHEEL_CHANGED)
		message->AddInt32("buttons", (int32)buttons);
	message->AddInt32("modifiers", (int32)modifiers);
	if (what == B_MOUSE_DOWN)
		message->AddInt32("clicks", clicks);
	if (what == B_MOUSE_WHEEL_CHANGED) {
		message->AddFloat("be:wheel_delta_x", wheelX);
		message->AddFloat("be:wheel_delta_y", wheelY);
	}
	if (exited)
		message->AddBool("be:window_exited", true);
	return message;
}

BMessage* Display::_KeyMessage(uint32 what, const char* bytes, int32 key, int32 rawChar,
	uint32 modifiers)
{
	BMessage* message = new BMessage(what);
	message->AddInt64("when", system_time());
	message->AddString("bytes", bytes != nullptr ? bytes : "");
	message->AddInt32("key", key);
	message->AddInt32("raw_char", rawChar);
	message->AddInt32("modifiers", (int32)modifiers);
	return message;
}

// Compares with the previous click, not the first, so a quick series counts on: 1, 2, 3. Another
// button value, a longer pause or a move too far on either axis starts again at 1.
int32 Display::_CountClicks(uint32 buttons, BPoint screen)
{
	bigtime_t now = system_time();
	if (buttons == fLastClickButtons && now - fLastClickTime <= kDoubleClickTime
		&& fabsf(screen.x - fLastClickWhere.x) <= kDoubleClickDistance
		&& fabsf(screen.y - fLastClickWhere.y) <= kDoubleClickDistance)
		fLastClickCount++;
	else
		fLastClickCount = 1;
	fLastClickTime = now;
	fLastClickWhere = screen;
	fLastClickButtons = buttons;
	return fLastClickCount;
}

} // namespace kit_private
