// The desktop display: SDL2 on one thread of its own. That thread owns
// every SDL call (init, events, windows, surface uploads); the rest of the
// kit changes the window records and wakes it through an eventfd, never
// through SDL: SDL's cross-thread wake-up is an X message sent on a second
// connection to the newest window, which the X server may see only after
// this thread destroyed that window (BadWindow, and Xlib ends the process).
// Frames are copied from the records into each window's SDL surface.
// Another program may destroy one of the windows at any time: the errors
// that follow on the X connection are logged, and the window counts as
// closed.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <wayland-client.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

#include "AppFileInfo.h"
#include "Bitmap.h"
#include "Display.h"
#include "File.h"
#include "KitEnvironment.h"
#include "KitThreads.h"
#include "Message.h"
#include "OS.h"
#include "Resources.h"
#include "SdlInput.h"
#include "WaylandFrames.h"

namespace kit_private {

namespace {

int32 Px(float v)
{
	return (int32)floorf(v + 0.5f);
}

// SDL's video asks libdbus for the session bus as it starts, and where
// none runs (no address given, none at $XDG_RUNTIME_DIR/bus) libdbus
// starts one: it forks dbus-launch from the display's thread, in a process
// whose other threads may hold locks the child then waits on for ever (it
// did under the address sanitizer). No bus is started for this program:
// where none runs, the address says so. Set before main, while the
// process has one thread and no one else reads the environment.
__attribute__((constructor)) void NoSessionBusAutolaunch()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && address[0] != '\0')
		return;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != nullptr && runtime[0] != '\0') {
		std::string bus = std::string(runtime) + "/bus";
		struct stat st;
		if (stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
			return;   // libdbus finds it there
	}
	// Programs we launch get the environment without it (they may start one).
	kit_private::SetOwnEnvironment("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// A Wayland compositor knows a program's windows by their app id, the name
// of its desktop entry ("com.example.Vanto"), which the executable's
// resources carry (a string named "desktop:app_id"). SDL reads it from the
// environment as its video starts; it is set here, before main, while the
// process has one thread, and only where Wayland may be used.
__attribute__((constructor)) void WaylandAppId()
{
	const char* wayland = getenv("WAYLAND_DISPLAY");
	const char* driver = getenv("SDL_VIDEODRIVER");
	bool mayUseWayland = (wayland != nullptr && wayland[0] != '\0')
		|| (driver != nullptr && strstr(driver, "wayland") != nullptr);
	if (!mayUseWayland || getenv("SDL_VIDEO_WAYLAND_WMCLASS") != nullptr)
		return;
	BFile file("/proc/self/exe", B_READ_ONLY);
	BResources resources(&file);
	size_t size = 0;
	const char* id = (const char*)resources.LoadResource(B_STRING_TYPE, "desktop:app_id", &size);
	if (id != nullptr && size > 1 && memchr(id, '\0', size) != nullptr)
		setenv("SDL_VIDEO_WAYLAND_WMCLASS", id, 0);
}

// Xlib ends the process on any error unless a handler takes it. On a
// desktop, requests about a window another program has just destroyed fail
// (BadWindow, BadDrawable) and are to be expected: on the display's own
// connection they are logged and forgotten. Anything else, and other
// connections' errors, go to the handler that was there before (SDL's,
// then Xlib's).
std::atomic<::Display*> sXConnection{nullptr};
std::atomic<XErrorHandler> sPreviousXErrorHandler{nullptr};

int OnXError(::Display* connection, XErrorEvent* error)
{
	if (connection == sXConnection.load()
		&& (error->error_code == BadWindow || error->error_code == BadDrawable)) {
		char text[80];
		XGetErrorText(connection, error->error_code, text, sizeof(text));
		fprintf(stderr, "display: X error ignored, a window is gone: %s (request %d.%d, 0x%lx)\n",
			text, error->request_code, error->minor_code, error->resourceid);
		return 0;
	}
	XErrorHandler previous = sPreviousXErrorHandler.load();
	return previous != nullptr ? previous(connection, error) : 0;
}

// Once SDL's connection is known (its first window). SDL puts its own
// handler back when its video stops, so a display started again installs
// this one again.
void HandleXErrors(::Display* connection)
{
	if (sXConnection.load() == connection)
		return;
	XErrorHandler previous = XSetErrorHandler(&OnXError);
	if (previous != &OnXError)
		sPreviousXErrorHandler.store(previous);
	sXConnection.store(connection);
}

// Who this program's windows are to the desktop, from the executable's own
// resources: the class a taskbar groups them by and a desktop entry's
// StartupWMClass names (the last word of the application's signature:
// "application/x-vnd.Vanto" is "Vanto"; the executable's name without a
// signature) and the icon it shows them with (the large icon).
struct AppIdentity {
	std::string instance;            // the executable's name
	std::string className;
	SDL_Surface* icon = nullptr;     // null without a large icon
};

AppIdentity ReadAppIdentity()
{
	AppIdentity identity;
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return identity;
	path[length] = '\0';
	const char* slash = strrchr(path, '/');
	identity.instance = slash != nullptr ? slash + 1 : path;
	identity.className = identity.instance;

	BFile file(path, B_READ_ONLY);
	BAppFileInfo info(&file);
	char signature[256];   // B_MIME_TYPE_LENGTH
	if (info.GetSignature(signature) == B_OK) {
		const char* word = strrchr(signature, '.');
		if (word == nullptr)
			word = strrchr(signature, '/');
		if (word != nullptr && word[1] != '\0')
			identity.className = word + 1;
	}
	// Through the palette to BGRA bytes, which is SDL's ARGB8888 here.
	BBitmap large(BRect(0, 0, 31, 31), B_RGBA32);
	if (info.GetIcon(&large, B_LARGE_ICON) == B_OK) {
		SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
		if (icon != nullptr) {
			for (int y = 0; y < 32; y++) {
				memcpy((uint8*)icon->pixels + y * icon->pitch,
					(const uint8*)large.Bits() + y * large.BytesPerRow(), 32 * 4);
			}
			identity.icon = icon;
		}
	}
	return identity;
}

class SdlDisplay : public Display {
public:
	SdlDisplay() : Display(0, 0) {}

	bool IsHeadless() const override { return false; }

	// Starts the thread and waits for SDL's video to come up; on failure
	// the thread has ended and been joined.
	bool Start()
	{
		fWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
		if (fWakeFd < 0)
			return false;
		{
			std::unique_lock<std::mutex> guard(fStartLock);
			fThread = std::thread([this] { _Thread(); });
			fStartDone.wait(guard, [this] { return fStarted; });
			if (fStartOK) {
				kit_private::AddThreadStopper(&Display::Stop);
				return true;
			}
		}
		fThread.join();
		close(fWakeFd);
		fWakeFd = -1;
		return false;
	}

	// SDL's clipboard calls belong to this display's thread (on X they pump
	// its events while they wait for the selection's owner): the window
	// threads leave their text or their question here and wake it.
	void SetClipboardText(const std::string& text) override
	{
		{
			std::lock_guard<std::mutex> guard(fClipboardLock);
			fClipboardOut = text;
			fClipboardOutPending = true;
		}
		_Changed(0);
	}

	std::string ClipboardText() override
	{
		auto request = std::make_shared<ClipboardRequest>();
		{
			std::lock_guard<std::mutex> guard(fClipboardLock);
			fClipboardRequests.push_back(request);
		}
		_Changed(0);
		// SDL gives the owner a second on X; the rest is for this thread to
		// come round. An answer that comes later is dropped.
		std::unique_lock<std::mutex> guard(request->lock);
		if (!request->done.wait_for(guard, std::chrono::milliseconds(2500),
				[&] { return request->answered; }))
			return std::string();
		return request->text;
	}

	bool InputPending() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		for (auto& entry : fWindows) {
			if (entry.second->hasPendingMove || entry.second->changes != 0)
				return true;
		}
		return false;
	}

protected:
	void _Changed(int32 id) override
	{
		std::lock_guard<std::mutex> guard(fWakeLock);
		if (fStopping || fWakePending.exchange(true))
			return;
		_Wake();
	}

	bool _StopThread() override
	{
		{
			std::lock_guard<std::mutex> guard(fWakeLock);
			if (fStopping)
				return true;
			fStopping = true;
			_Wake();
		}
		if (fThread.joinable())
			fThread.join();
		// No one writes to it any more: every writer checks fStopping first.
		close(fWakeFd);
		fWakeFd = -1;
		return true;
	}

private:
	void _Wake()
	{
		uint64_t one = 1;
		(void)!write(fWakeFd, &one, sizeof(one));
	}

	// Until the kit has work for the thread, the desktop (X or Wayland) has
	// input for it, or 20 ms passed (moves held back are flushed then).
	// Without the connection (no X window yet) the timeout alone finds input.
	void _WaitForWork()
	{
		int desktopFd = fXFd >= 0 ? fXFd : fWaylandFd;
		pollfd fds[2] = {{fWakeFd, POLLIN, 0}, {desktopFd, POLLIN, 0}};
		if (poll(fds, desktopFd >= 0 ? 2 : 1, 20) > 0 && (fds[0].revents & POLLIN)) {
			uint64_t count;
			(void)!read(fWakeFd, &count, sizeof(count));
		}
	}

	// SDL falls back to drivers that show nothing anyone sees (offscreen,
	// dummy, the console's) when its desktop driver fails to start, and the
	// program would run on with no window at all. On a loaded machine the
	// X11 driver failed so about one start in 50, and a second try at once
	// worked: it is tried again a few times before the display gives up. A
	// driver that shows nothing counts only when SDL_VIDEODRIVER asks for it.
	static bool _StartOnADesktop()
	{
		if (SDL_Init(SDL_INIT_VIDEO) != 0) {
			fprintf(stderr, "display: cannot start SDL's video: %s\n", SDL_GetError());
			return false;
		}
		const char* driver = SDL_GetCurrentVideoDriver();
		const char* asked = getenv("SDL_VIDEODRIVER");
		if (driver == nullptr)
			return false;
		if ((asked != nullptr && asked[0] != '\0') || strcmp(driver, "x11") == 0
			|| strcmp(driver, "wayland") == 0)
			return true;
		std::string offered = driver;
		const char* x = getenv("DISPLAY");
		if (x != nullptr && x[0] != '\0') {
			for (int attempt = 0; attempt < 3; attempt++) {
				SDL_VideoQuit();
				if (SDL_VideoInit("x11") == 0)
					return true;
				snooze(50000);
			}
		}
		const char* wayland = getenv("WAYLAND_DISPLAY");
		std::string names = std::string("DISPLAY=") + (x != nullptr ? x : "");
		if (wayland != nullptr && wayland[0] != '\0')
			names += std::string(", WAYLAND_DISPLAY=") + wayland;
		fprintf(stderr, "display: cannot reach the desktop (%s); SDL offers only \"%s\"\n",
			names.c_str(), offered.c_str());
		return false;
	}

	// The connection SDL's windows are on, from a window made for the
	// purpose and never shown, and the compositor's shared memory for the
	// frames. Without it no window could show anything: the display does
	// not start.
	bool _ConnectWayland()
	{
		fWayland = true;
		SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (probe != nullptr && SDL_GetWindowWMInfo(probe, &info)
			&& info.subsystem == SDL_SYSWM_WAYLAND)
			fShm = WaylandShm::Connect(info.info.wl.display);
		if (probe != nullptr)
			SDL_DestroyWindow(probe);
		if (fShm == nullptr) {
			const char* name = getenv("WAYLAND_DISPLAY");
			fprintf(stderr, "display: the Wayland compositor (WAYLAND_DISPLAY=%s) offers no shared "
				"memory for windows\n", name != nullptr ? name : "");
			return false;
		}
		fWaylandFd = wl_display_get_fd(fShm->Connection());
		return true;
	}

	void _Thread()
	{
		rename_thread(find_thread(nullptr), "display");
		SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
		SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
		SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
		SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
		SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
		// The frames are drawn in software: a window surface shown through
		// the X server's own images is all they need. Left to itself, SDL
		// backs the surface with a GL renderer, whose libraries cost about
		// 100 MB and 100 ms at start.
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
		bool ok = _StartOnADesktop();
		if (ok) {
			SDL_DisplayMode mode;
			if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
				std::lock_guard<std::mutex> guard(fLock);
				fWidth = mode.w;
				fHeight = mode.h;
			} else {
				ok = false;
			}
			if (ok && strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0)
				ok = _ConnectWayland();
			SDL_StartTextInput();
		}
		{
			std::lock_guard<std::mutex> guard(fStartLock);
			fStarted = true;
			fStartOK = ok;
		}
		fStartDone.notify_all();
		if (!ok) {
			fShm.reset();
			SDL_Quit();
			return;
		}
		// After the start: whoever waits for it does not wait for the file.
		fIdentity = ReadAppIdentity();
		// The X events SDL does not turn into its own, among them a window
		// destroyed by another program.
		SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);

		for (;;) {
			SDL_Event event;
			while (SDL_PollEvent(&event))
				_Handle(event);
			if (fShm != nullptr)
				fShm->Dispatch();
			fWakePending.store(false);
			{
				std::lock_guard<std::mutex> guard(fWakeLock);
				if (fStopping)
					break;
			}
			_Reconcile();
			_FlushMoves();
			_ServeClipboard();
			// Uploads wait for the server and may read input meanwhile: what
			// came in is handled before sleeping.
			SDL_PumpEvents();
			if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
				_WaitForWork();
		}
		_DestroyNatives();
		fShm.reset();
		if (fIdentity.icon != nullptr)
			SDL_FreeSurface(fIdentity.icon);
		fIdentity.icon = nullptr;
		SDL_Quit();
	}

	// On the display's thread: the newest text set, then every question
	// asked meanwhile, in that order, so a paste after a copy reads the copy.
	void _ServeClipboard()
	{
		std::string text;
		bool set = false;
		std::vector<std::shared_ptr<ClipboardRequest>> requests;
		{
			std::lock_guard<std::mutex> guard(fClipboardLock);
			if (fClipboardOutPending) {
				text.swap(fClipboardOut);
				fClipboardOutPending = false;
				set = true;
			}
			requests.swap(fClipboardRequests);
		}
		if (set && SDL_SetClipboardText(text.c_str()) != 0)
			fprintf(stderr, "display: cannot set the clipboard: %s\n", SDL_GetError());
		if (requests.empty())
			return;
		std::string answer;
		if (char* got = SDL_GetClipboardText()) {
			answer = got;
			SDL_free(got);
		}
		for (auto& request : requests) {
			std::lock_guard<std::mutex> guard(request->lock);
			request->text = answer;
			request->answered = true;
			request->done.notify_all();
		}
	}

	// SDL hides a window before destroying it and waits for its
	// UnmapNotify, without a time limit, when it cannot tell the window is
	// unmapped: the question fails for a window another program has just
	// destroyed, and the display's thread hung. It finds one waiting; one
	// it does not take is dropped later as about no window of SDL's.
	void _DestroySdlWindow(SDL_Window* window)
	{
		fFrames.erase(SDL_GetWindowID(window));   // before its surface goes
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
			XEvent unmapped;
			memset(&unmapped, 0, sizeof(unmapped));
			unmapped.xunmap.type = UnmapNotify;
			unmapped.xunmap.display = info.info.x11.display;
			unmapped.xunmap.event = info.info.x11.window;
			unmapped.xunmap.window = info.info.x11.window;
			XPutBackEvent(info.info.x11.display, &unmapped);
		}
		SDL_DestroyWindow(window);
	}

	// The desktop windows of records already gone (fLock held).
	void _DestroyDeadLocked()
	{
		for (auto& dead : fDeadNatives)
			_DestroySdlWindow((SDL_Window*)dead.first);
		fDeadNatives.clear();
	}

	// Every desktop window goes; the records stay for whoever still holds them.
	void _DestroyNatives()
	{
		std::lock_guard<std::mutex> guard(fLock);
		_DestroyDeadLocked();
		for (auto& entry : fWindows) {
			WindowRecord* r = entry.second.get();
			if (r->native != nullptr)
				_DestroySdlWindow((SDL_Window*)r->native);
			r->native = nullptr;
			r->nativeID = 0;
		}
	}

	WindowRecord* _ByNative(Uint32 windowID)
	{
		for (auto& entry : fWindows) {
			if (entry.second->native != nullptr && entry.second->nativeID == windowID)
				return entry.second.get();
		}
		return nullptr;
	}

	BPoint _ScreenPoint(WindowRecord* r, BPoint where)
	{
		// A Wayland client does not learn where its windows are: they are
		// where the kit put them.
		if (fWayland)
			return r->desc.frame.LeftTop() + where;
		int wx = 0, wy = 0;
		SDL_GetWindowPosition((SDL_Window*)r->native, &wx, &wy);
		return BPoint(wx + where.x, wy + where.y);
	}

	void _Handle(const SDL_Event& event)
	{
		std::vector<std::pair<BMessenger, BMessage*>> out;
		{
			std::lock_guard<std::mutex> guard(fLock);
			_HandleLocked(event, &out);
		}
		_Post(&out);
	}

	void _PostMove(WindowRecord* r, BPoint screen, uint32 mods,
		std::vector<std::pair<BMessenger, BMessage*>>* out)
	{
		if (r->link->movePending.load()) {
			// The window has not taken the last move yet: keep only the newest.
			r->hasPendingMove = true;
			r->pendingMove = screen;
			r->pendingMoveMods = mods;
			return;
		}
		r->hasPendingMove = false;
		r->link->movePending.store(true);
		out->push_back({r->messenger,
			_MouseMessage(r, B_MOUSE_MOVED, screen, fButtons, mods, 0, 0, 0, false)});
	}

	void _FlushMoves()
	{
		std::vector<std::pair<BMessenger, BMessage*>> out;
		{
			std::lock_guard<std::mutex> guard(fLock);
			for (auto& entry : fWindows) {
				WindowRecord* r = entry.second.get();
				if (r->hasPendingMove && !r->link->movePending.load())
					_PostMove(r, r->pendingMove, r->pendingMoveMods, &out);
			}
		}
		_Post(&out);
	}

	void _FlushMove(WindowRecord* r, std::vector<std::pair<BMessenger, BMessage*>>* out)
	{
		// A press or release must not overtake the move before it.
		if (r->hasPendingMove) {
			r->hasPendingMove = false;
			out->push_back({r->messenger, _MouseMessage(r, B_MOUSE_MOVED, r->pendingMove, fButtons,
				r->pendingMoveMods, 0, 0, 0, false)});
		}
	}

	// The desktop window of r was destroyed by another program: SDL lets
	// its own go, and the window is closed as though through its close box
	// (it is hidden until shown again). A window that cannot be closed gets
	// a new desktop window.
	void _NativeGoneLocked(WindowRecord* r, std::vector<std::pair<BMessenger, BMessage*>>* out)
	{
		fprintf(stderr, "display: window \"%s\" destroyed by another program\n",
			r->desc.title.c_str());
		_DestroySdlWindow((SDL_Window*)r->native);
		r->native = nullptr;
		r->nativeID = 0;
		if (r->desc.flags & B_NOT_CLOSABLE) {
			r->changes |= kShown | kTitle | kFrame | kFlags | kPixels;
			return;
		}
		r->shown = false;
		if (fGrabID == r->id)
			fGrabID = 0;
		if (r->active) {
			r->active = false;
			BMessage* message = new BMessage(B_WINDOW_ACTIVATED);
			message->AddBool("active", false);
			message->AddInt64("when", system_time());
			out->push_back({r->messenger, message});
		}
		out->push_back({r->messenger, new BMessage(B_QUIT_REQUESTED)});
	}

	WindowRecord* _ByXWindow(::Window xWindow)
	{
		for (auto& entry : fWindows) {
			WindowRecord* r = entry.second.get();
			if (r->native == nullptr)
				continue;
			SDL_SysWMinfo info;
			SDL_VERSION(&info.version);
			if (SDL_GetWindowWMInfo((SDL_Window*)r->native, &info)
				&& info.subsystem == SDL_SYSWM_X11 && info.info.x11.window == xWindow)
				return r;
		}
		return nullptr;
	}

	void _HandleLocked(const SDL_Event& event, std::vector<std::pair<BMessenger, BMessage*>>* out)
	{
		std::vector<SdlInput> inputs = TranslateSdlEvent(event, SDL_GetModState(), &fInput);
		fModifiers.store(fInput.modifiers);
		for (const SdlInput& input : inputs) {
			WindowRecord* r = input.kind == SdlInput::kDestroyed ? _ByXWindow(input.xWindow)
				: _ByNative(input.windowID);
			if (r != nullptr)
				_ApplyLocked(r, input, out);
		}
	}

	void _ApplyLocked(WindowRecord* r, const SdlInput& input,
		std::vector<std::pair<BMessenger, BMessage*>>* out)
	{
		switch (input.kind) {
			case SdlInput::kCloseRequested:
				if (!(r->desc.flags & B_NOT_CLOSABLE))
					out->push_back({r->messenger, new BMessage(B_QUIT_REQUESTED)});
				break;
			case SdlInput::kMoved:
				if (!fWayland && input.point != r->desc.frame.LeftTop()) {
					r->desc.frame.OffsetTo(input.point);
					BMessage* message = new BMessage(B_WINDOW_MOVED);
					message->AddInt64("when", system_time());
					message->AddPoint("where", input.point);
					out->push_back({r->messenger, message});
				}
				break;
			case SdlInput::kResized: {
				float width = input.width - 1, height = input.height - 1;
				if (width != r->desc.frame.Width() || height != r->desc.frame.Height()) {
					r->desc.frame.right = r->desc.frame.left + width;
					r->desc.frame.bottom = r->desc.frame.top + height;
					BMessage* message = new BMessage(B_WINDOW_RESIZED);
					message->AddInt64("when", system_time());
					message->AddFloat("width", width);
					message->AddFloat("height", height);
					out->push_back({r->messenger, message});
				}
				r->upload.Set(clipping_rect{0, 0, r->width - 1, r->height - 1});
				r->changes |= kPixels;
				break;
			}
			case SdlInput::kRedraw:
				r->upload.Set(clipping_rect{0, 0, r->width - 1, r->height - 1});
				r->changes |= kPixels;
				break;
			case SdlInput::kActivated:
			case SdlInput::kDeactivated: {
				bool active = input.kind == SdlInput::kActivated;
				if (r->active != active) {
					r->active = active;
					if (active)
						_Raise(r);
					BMessage* message = new BMessage(B_WINDOW_ACTIVATED);
					message->AddBool("active", active);
					message->AddInt64("when", system_time());
					out->push_back({r->messenger, message});
				}
				break;
			}
			case SdlInput::kLeft:
				_FlushMove(r, out);
				out->push_back({r->messenger, _MouseMessage(r, B_MOUSE_MOVED, fPointer, fButtons,
					fModifiers.load(), 0, 0, 0, true)});
				break;
			case SdlInput::kMouseMoved:
				fPointer = _ScreenPoint(r, input.point);
				_PostMove(r, fPointer, input.modifiers, out);
				break;
			case SdlInput::kMouseDown:
			case SdlInput::kMouseUp: {
				_FlushMove(r, out);
				fPointer = _ScreenPoint(r, input.point);
				bool down = input.kind == SdlInput::kMouseDown;
				int32 clicks = 0;
				if (down) {
					fButtons |= input.button;
					clicks = _CountClicks(input.button, fPointer);
				} else {
					fButtons &= ~input.button;
				}
				out->push_back({r->messenger, _MouseMessage(r, down ? B_MOUSE_DOWN : B_MOUSE_UP,
					fPointer, fButtons, input.modifiers, clicks, 0, 0, false)});
				break;
			}
			case SdlInput::kWheel:
				_FlushMove(r, out);
				out->push_back({r->messenger, _MouseMessage(r, B_MOUSE_WHEEL_CHANGED, fPointer,
					fButtons, input.modifiers, 0, input.wheelX, input.wheelY, false)});
				break;
			case SdlInput::kKeyDown:
			case SdlInput::kKeyUp:
				out->push_back({r->messenger,
					_KeyMessage(input.kind == SdlInput::kKeyDown ? B_KEY_DOWN : B_KEY_UP,
						input.bytes.c_str(), input.key, input.rawChar, input.modifiers)});
				break;
			case SdlInput::kDestroyed:
				_NativeGoneLocked(r, out);
				break;
		}
	}

	void _Reconcile()
	{
		std::lock_guard<std::mutex> guard(fLock);
		_DestroyDeadLocked();
		bool raised = false;
		for (auto& entry : fWindows) {
			WindowRecord* r = entry.second.get();
			if (r->changes == 0)
				continue;
			raised = raised || (r->changes & (kShown | kActivate)) != 0 || r->native == nullptr;
			uint32 changes = r->changes;
			r->changes = 0;
			if (r->native == nullptr) {
				if (!r->shown)
					continue;   // created when first shown
				_CreateNative(r);
				if (r->native == nullptr)
					continue;
				changes |= kShown | kPixels;
			}
			SDL_Window* window = (SDL_Window*)r->native;
			if (changes & kTitle)
				SDL_SetWindowTitle(window, r->desc.title.c_str());
			if (changes & kFrame) {
				int x, y, w, h;
				SDL_GetWindowPosition(window, &x, &y);
				SDL_GetWindowSize(window, &w, &h);
				int nx = Px(r->desc.frame.left), ny = Px(r->desc.frame.top);
				int nw = Px(r->desc.frame.Width()) + 1, nh = Px(r->desc.frame.Height()) + 1;
				if (nw != w || nh != h) {
					SDL_SetWindowSize(window, std::max(1, nw), std::max(1, nh));
					_TellGravity(r);
				}
				if (nx != x || ny != y)
					SDL_SetWindowPosition(window, nx, ny);
			}
			if (changes & kFlags) {
				SDL_SetWindowResizable(window, _Resizable(r) ? SDL_TRUE : SDL_FALSE);
				_TellAllowedFunctions(r);
				_TellGravity(r);
			}
			if (changes & kShown) {
				if (r->shown) {
					SDL_ShowWindow(window);
					// Hidden, the surface lost its buffer.
					auto frames = fFrames.find(r->nativeID);
					if (frames != fFrames.end()) {
						frames->second->Reattach(r->width, r->height);
						changes |= kPixels;
					}
					if (!(r->desc.flags & B_AVOID_FOCUS))
						SDL_RaiseWindow(window);
				} else {
					SDL_HideWindow(window);
				}
			}
			if ((changes & kActivate) && r->wantActive && r->shown)
				SDL_RaiseWindow(window);
			if ((changes & kPixels) && r->shown)
				_Upload(r);
		}
		// The windows are met in no particular order: a modal window raised
		// before a floating one shown with it would end up under it.
		if (raised) {
			for (auto& entry : fWindows) {
				WindowRecord* r = entry.second.get();
				if (r->native != nullptr && r->shown
					&& (r->desc.feel == B_MODAL_APP_WINDOW_FEEL
						|| r->desc.feel == B_MODAL_ALL_WINDOW_FEEL))
					SDL_RaiseWindow((SDL_Window*)r->native);
			}
		}
	}

	bool _Resizable(WindowRecord* r)
	{
		uint32 f = r->desc.flags;
		return !(f & B_NOT_RESIZABLE) && (f & (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE))
			!= (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE);
	}

	// What the window manager may do with the window, from its flags:
	// Motif's hints, which managers still read (openbox leaves what is not
	// allowed out of _NET_WM_ALLOWED_ACTIONS, and a drag on the title bar
	// of a window not to be moved does nothing). Decorations as SDL sets
	// them: all, or none when borderless.
	void _TellAllowedFunctions(WindowRecord* r)
	{
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (!SDL_GetWindowWMInfo((SDL_Window*)r->native, &info) || info.subsystem != SDL_SYSWM_X11)
			return;
		enum : unsigned long {
			kHasFunctions = 1 << 0,
			kHasDecorations = 1 << 1,
			kDecorateAll = 1 << 0,
			kResize = 1 << 1,
			kMove = 1 << 2,
			kMinimize = 1 << 3,
			kMaximize = 1 << 4,
			kClose = 1 << 5,
		};
		uint32 flags = r->desc.flags;
		unsigned long functions = 0;
		if (_Resizable(r)) {
			functions |= kResize;
			if (!(flags & B_NOT_ZOOMABLE))
				functions |= kMaximize;
		}
		if (!(flags & B_NOT_MOVABLE))
			functions |= kMove;
		if (!(flags & B_NOT_MINIMIZABLE))
			functions |= kMinimize;
		if (!(flags & B_NOT_CLOSABLE))
			functions |= kClose;
		bool borderless = SDL_GetWindowFlags((SDL_Window*)r->native) & SDL_WINDOW_BORDERLESS;
		// flags, functions, decorations, input mode, status
		unsigned long hints[5] = {kHasFunctions | kHasDecorations, functions,
			borderless ? 0ul : (unsigned long)kDecorateAll, 0, 0};
		::Display* x = info.info.x11.display;
		Atom atom = XInternAtom(x, "_MOTIF_WM_HINTS", False);
		XChangeProperty(x, info.info.x11.window, atom, atom, 32, PropModeReplace,
			(const unsigned char*)hints, 5);
	}

	// The frame is the window's content area: the manager is to put its
	// decorations around the content where the content was asked to be
	// (static gravity), not move the content inward by their size. SDL
	// writes these hints when it makes the window and again when its size or
	// resizability changes; the gravity is added each time after it.
	void _TellGravity(WindowRecord* r)
	{
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (!SDL_GetWindowWMInfo((SDL_Window*)r->native, &info) || info.subsystem != SDL_SYSWM_X11)
			return;
		XSizeHints* hints = XAllocSizeHints();
		if (hints == nullptr)
			return;
		long supplied = 0;
		if (!XGetWMNormalHints(info.info.x11.display, info.info.x11.window, hints, &supplied))
			hints->flags = 0;
		hints->flags |= PWinGravity | PPosition | USPosition;
		hints->win_gravity = StaticGravity;
		hints->x = Px(r->desc.frame.left);
		hints->y = Px(r->desc.frame.top);
		XSetWMNormalHints(info.info.x11.display, info.info.x11.window, hints);
		XFree(hints);
	}

	void _CreateNative(WindowRecord* r)
	{
		Uint32 flags = SDL_WINDOW_HIDDEN;
		if (_Resizable(r))
			flags |= SDL_WINDOW_RESIZABLE;
		if (r->desc.look == B_BORDERED_WINDOW_LOOK || r->desc.look == B_NO_BORDER_WINDOW_LOOK)
			flags |= SDL_WINDOW_BORDERLESS;
		if (r->desc.feel != B_NORMAL_WINDOW_FEEL)
			flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
		// Modal windows too: window managers (openbox) keep utility windows
		// above the others of their application, so a modal window of
		// another type would stay under a floating one.
		if (r->desc.feel != B_NORMAL_WINDOW_FEEL)
			flags |= SDL_WINDOW_UTILITY;
		int w = std::max(1, Px(r->desc.frame.Width()) + 1);
		int h = std::max(1, Px(r->desc.frame.Height()) + 1);
		SDL_Window* window = SDL_CreateWindow(r->desc.title.c_str(), Px(r->desc.frame.left),
			Px(r->desc.frame.top), w, h, flags);
		if (window == nullptr) {
			fprintf(stderr, "display: cannot create a window: %s\n", SDL_GetError());
			return;
		}
		r->native = window;
		r->nativeID = SDL_GetWindowID(window);
		if (fIdentity.icon != nullptr)
			SDL_SetWindowIcon(window, fIdentity.icon);
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
			if (fXFd < 0) {
				fXFd = ConnectionNumber(info.info.x11.display);
				HandleXErrors(info.info.x11.display);
			}
			// Before the window is first shown, when window managers read it.
			// SDL would name the class after the executable alone.
			if (!fIdentity.className.empty()) {
				XClassHint hint;
				hint.res_name = (char*)fIdentity.instance.c_str();
				hint.res_class = (char*)fIdentity.className.c_str();
				XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
			}
		}
		if (fShm != nullptr && SDL_GetWindowWMInfo(window, &info)
			&& info.subsystem == SDL_SYSWM_WAYLAND)
			fFrames[r->nativeID] = std::make_unique<WaylandSurfaceFrames>(fShm.get(),
				info.info.wl.surface);
		_TellAllowedFunctions(r);
		_TellGravity(r);
		r->upload.Set(clipping_rect{0, 0, r->width - 1, r->height - 1});
	}

	void _Upload(WindowRecord* r)
	{
		auto frames = fFrames.find(r->nativeID);
		if (frames != fFrames.end()) {
			if (r->width == 0)
				return;
			bool shown = frames->second->Present(r->pixels.data(), r->width, r->height, r->upload);
			r->upload.MakeEmpty();
			if (!shown)
				r->changes |= kPixels;   // again once the compositor gives a buffer back
			return;
		}
		SDL_Window* window = (SDL_Window*)r->native;
		SDL_Surface* surface = SDL_GetWindowSurface(window);
		if (surface == nullptr || r->width == 0) {
			r->upload.MakeEmpty();
			return;
		}
		BRegion region(r->upload);
		r->upload.MakeEmpty();
		int32 w = std::min(r->width, surface->w), h = std::min(r->height, surface->h);
		region.IntersectWith(clipping_rect{0, 0, w - 1, h - 1});
		if (region.IsEmpty())
			return;
		std::vector<SDL_Rect> rects;
		if (SDL_MUSTLOCK(surface))
			SDL_LockSurface(surface);
		bool direct = surface->format->BytesPerPixel == 4
			&& surface->format->Rmask == 0x00ff0000 && surface->format->Gmask == 0x0000ff00
			&& surface->format->Bmask == 0x000000ff;
		for (int32 i = 0; i < region.CountRects(); i++) {
			clipping_rect c = region.RectAtInt(i);
			int32 cw = c.right - c.left + 1, ch = c.bottom - c.top + 1;
			const uint32* src = &r->pixels[(size_t)c.top * r->width + c.left];
			uint8* dst = (uint8*)surface->pixels + (size_t)c.top * surface->pitch
				+ (size_t)c.left * surface->format->BytesPerPixel;
			if (direct) {
				for (int32 y = 0; y < ch; y++)
					memcpy(dst + (size_t)y * surface->pitch, src + (size_t)y * r->width, (size_t)cw * 4);
			} else {
				SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_RGB888, src, r->width * 4,
					surface->format->format, dst, surface->pitch);
			}
			rects.push_back(SDL_Rect{c.left, c.top, cw, ch});
		}
		if (SDL_MUSTLOCK(surface))
			SDL_UnlockSurface(surface);
		SDL_UpdateWindowSurfaceRects(window, rects.data(), (int)rects.size());
	}

	std::thread fThread;
	std::mutex fStartLock;
	std::condition_variable fStartDone;
	bool fStarted = false;
	bool fStartOK = false;
	int fWakeFd = -1;
	int fXFd = -1;   // the thread's X connection, once a window exists
	bool fWayland = false;
	std::unique_ptr<WaylandShm> fShm;   // on Wayland
	int fWaylandFd = -1;
	std::unordered_map<uint32, std::unique_ptr<WaylandSurfaceFrames>> fFrames;   // by nativeID
	AppIdentity fIdentity;   // the thread's own
	std::atomic<bool> fWakePending{false};
	std::mutex fWakeLock;
	bool fStopping = false;   // fWakeLock
	SdlInputState fInput;

	struct ClipboardRequest {
		std::mutex lock;
		std::condition_variable done;
		bool answered = false;
		std::string text;
	};
	// Under the display's fClipboardLock.
	std::string fClipboardOut;
	bool fClipboardOutPending = false;
	std::vector<std::shared_ptr<ClipboardRequest>> fClipboardRequests;
};

} // namespace

Display* CreateSdlDisplay()
{
	SdlDisplay* display = new SdlDisplay();
	if (!display->Start()) {
		// The thread has ended; SDL stays uninitialised.
		return nullptr;
	}
	return display;
}

} // namespace kit_private
