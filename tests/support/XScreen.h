// The X server as a person sees it, for the tests on a real desktop (run
// under Xvfb): find a shown window by its title, read the screen's pixels,
// save part of the screen as a PNG, and press keys and buttons through the
// server with xdotool. Header-only; the test folder links X11.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <cairo.h>

#include "GraphicsDefs.h"
#include "OS.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

class XScreen {
public:
	XScreen() : fDisplay(XOpenDisplay(nullptr))
	{
		// A window can go while the tree is walked (a window closing, the
		// desktop library's short-lived windows): such errors on this
		// connection only mean "not that window". Xlib's default handler
		// would end the process.
		Handlers& h = handlers();
		h.ours = fDisplay;
		XErrorHandler previous = XSetErrorHandler(&XScreen::_OnError);
		if (previous != &XScreen::_OnError)
			h.previous = previous;
	}
	~XScreen()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
		handlers().ours = nullptr;
	}
	XScreen(const XScreen&) = delete;
	XScreen& operator=(const XScreen&) = delete;

	// False without an X server (DISPLAY unset or unreachable).
	bool IsOpen() const { return fDisplay != nullptr; }

	// The content of the shown window titled title: where it lies on the
	// screen and how large it is. False while there is none.
	bool FindWindow(const char* title, int* x, int* y, int* width = nullptr, int* height = nullptr)
	{
		if (fDisplay == nullptr || title == nullptr)
			return false;
		::Window window = _FindId(DefaultRootWindow(fDisplay), title);
		int w, h;
		if (window == None || !_Geometry(window, x, y, &w, &h))
			return false;
		if (width != nullptr)
			*width = w;
		if (height != nullptr)
			*height = h;
		return true;
	}

	// The colour the screen shows at a point; {0, 0, 0, 0} off the screen.
	rgb_color Pixel(int x, int y)
	{
		if (fDisplay == nullptr)
			return make_color(0, 0, 0, 0);
		XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, 1, 1, AllPlanes,
			ZPixmap);
		if (image == nullptr)
			return make_color(0, 0, 0, 0);
		unsigned long p = XGetPixel(image, 0, 0);
		XDestroyImage(image);
		return make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
	}

	// A window manager that follows the usual conventions is running (it
	// may then place and frame windows its own way).
	bool HasWindowManager()
	{
		if (fDisplay == nullptr)
			return false;
		Atom check = XInternAtom(fDisplay, "_NET_SUPPORTING_WM_CHECK", True);
		if (check == None)
			return false;
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* data = nullptr;
		bool present = XGetWindowProperty(fDisplay, DefaultRootWindow(fDisplay), check, 0, 1,
						   False, XA_WINDOW, &type, &format, &count, &after, &data)
				== Success
			&& count > 0;
		if (data != nullptr)
			XFree(data);
		return present;
	}

	// The class hint (WM_CLASS) of the shown window titled title: the
	// instance and class names a taskbar groups windows by.
	bool WindowClass(const char* title, std::string* instance, std::string* className)
	{
		::Window window = fDisplay != nullptr && title != nullptr
			? _FindId(DefaultRootWindow(fDisplay), title) : None;
		XClassHint hint;
		if (window == None || !XGetClassHint(fDisplay, window, &hint))
			return false;
		*instance = hint.res_name != nullptr ? hint.res_name : "";
		*className = hint.res_class != nullptr ? hint.res_class : "";
		XFree(hint.res_name);
		XFree(hint.res_class);
		return true;
	}

	// The first icon of the shown window titled title's _NET_WM_ICON:
	// its size and its pixels, ARGB (not premultiplied), row by row.
	bool WindowIcon(const char* title, int* width, int* height, std::vector<uint32_t>* pixels)
	{
		::Window window = fDisplay != nullptr && title != nullptr
			? _FindId(DefaultRootWindow(fDisplay), title) : None;
		Atom icon = fDisplay != nullptr ? XInternAtom(fDisplay, "_NET_WM_ICON", True) : None;
		if (window == None || icon == None)
			return false;
		Atom type;
		int format;
		unsigned long count = 0, after;
		unsigned char* data = nullptr;
		if (XGetWindowProperty(fDisplay, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type,
				&format, &count, &after, &data) != Success || data == nullptr)
			return false;
		// Format 32 comes as longs, one value in each.
		const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
		bool ok = format == 32 && count >= 2 && values[0] * values[1] <= count - 2;
		if (ok) {
			*width = (int)values[0];
			*height = (int)values[1];
			pixels->assign(values + 2, values + 2 + values[0] * values[1]);
		}
		XFree(data);
		return ok;
	}

	// A property of the shown window titled title, 32 bits a value (atoms,
	// cardinals, Motif's hints); false while the window or the property is
	// missing.
	bool WindowProperty(const char* title, const char* name, std::vector<unsigned long>* values)
	{
		::Window window = fDisplay != nullptr && title != nullptr
			? _FindId(DefaultRootWindow(fDisplay), title) : None;
		Atom property = fDisplay != nullptr ? XInternAtom(fDisplay, name, True) : None;
		return window != None && property != None && _Property(window, property, values);
	}

	// The names of the atoms a window's property lists (_NET_WM_ALLOWED_ACTIONS).
	std::vector<std::string> WindowAtoms(const char* title, const char* name)
	{
		std::vector<unsigned long> atoms;
		std::vector<std::string> names;
		if (!WindowProperty(title, name, &atoms))
			return names;
		for (unsigned long atom : atoms) {
			char* text = XGetAtomName(fDisplay, (Atom)atom);
			names.push_back(text != nullptr ? text : "");
			if (text != nullptr)
				XFree(text);
		}
		return names;
	}

	// Waits until the window manager has handled every event the server
	// gave it before now (pointer input made through xdotool among them):
	// it is asked for the frame extents of a window of ours, never shown,
	// and handles the question after those events. False without an
	// answer within timeout.
	bool SyncWithManager(bigtime_t timeout = 20000000)
	{
		if (fDisplay == nullptr)
			return false;
		::Window root = DefaultRootWindow(fDisplay);
		if (fProbe == None)
			fProbe = XCreateSimpleWindow(fDisplay, root, 0, 0, 10, 10, 0, 0, 0);
		Atom extents = XInternAtom(fDisplay, "_NET_FRAME_EXTENTS", False);
		XDeleteProperty(fDisplay, fProbe, extents);
		XEvent request;
		memset(&request, 0, sizeof(request));
		request.xclient.type = ClientMessage;
		request.xclient.window = fProbe;
		request.xclient.message_type = XInternAtom(fDisplay, "_NET_REQUEST_FRAME_EXTENTS", False);
		request.xclient.format = 32;
		XSendEvent(fDisplay, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
			&request);
		XSync(fDisplay, False);
		bigtime_t end = system_time() + timeout;
		for (;;) {
			std::vector<unsigned long> values;
			if (_Property(fProbe, extents, &values) && values.size() == 4)
				return true;
			if (system_time() > end)
				return false;
			snooze(2000);
		}
	}

	// Where the frame a window manager put around the shown window titled
	// title lies on the screen, decorations and all; false while it has no
	// frame.
	bool WindowFrame(const char* title, int* x, int* y, int* width, int* height)
	{
		::Window client = fDisplay != nullptr && title != nullptr
			? _FindId(DefaultRootWindow(fDisplay), title) : None;
		::Window frame = client != None ? _Frame(client) : None;
		return frame != None && frame != client && _Geometry(frame, x, y, width, height);
	}

	// The middle of the close box a window manager put on the frame of the
	// shown window titled title, for managers that make each title bar
	// button a window of its own (openbox does): the rightmost square
	// button of the bar above the window's content. False while the window
	// has no frame or its bar no such button.
	bool CloseBox(const char* title, int* x, int* y)
	{
		::Window client = fDisplay != nullptr && title != nullptr
			? _FindId(DefaultRootWindow(fDisplay), title) : None;
		if (client == None)
			return false;
		int cx, cy, cw, ch;
		if (!_Geometry(client, &cx, &cy, &cw, &ch))
			return false;
		::Window frame = _Frame(client);
		if (frame == None || frame == client)
			return false;   // not reparented: no frame
		::Window bar = _Child(frame, [&](int bx, int by, int bw, int bh) {
			return by + bh <= cy && bw >= cw / 2 && bx < cx + cw && bx + bw > cx;
		}, false);
		if (bar == None)
			return false;
		::Window button = _Child(bar, [](int, int, int bw, int bh) {
			return bw >= 6 && bw == bh;
		}, true);
		int bx, by, bw, bh;
		if (button == None || !_Geometry(button, &bx, &by, &bw, &bh))
			return false;
		*x = bx + bw / 2;
		*y = by + bh / 2;
		return true;
	}

	// Writes a part of the screen as a PNG.
	bool SavePNG(int x, int y, int width, int height, const std::string& path)
	{
		if (fDisplay == nullptr || width <= 0 || height <= 0)
			return false;
		XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, width, height,
			AllPlanes, ZPixmap);
		if (image == nullptr)
			return false;
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
		unsigned char* data = cairo_image_surface_get_data(surface);
		int stride = cairo_image_surface_get_stride(surface);
		for (int row = 0; row < height; row++) {
			uint32_t* line = reinterpret_cast<uint32_t*>(data + row * stride);
			for (int column = 0; column < width; column++)
				line[column] = (uint32_t)XGetPixel(image, column, row) & 0xffffff;
		}
		cairo_surface_mark_dirty(surface);
		bool saved = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
		cairo_surface_destroy(surface);
		XDestroyImage(image);
		return saved;
	}

	// Writes the whole screen as a PNG.
	bool SavePNG(const std::string& path)
	{
		if (fDisplay == nullptr)
			return false;
		XWindowAttributes root;
		if (!XGetWindowAttributes(fDisplay, DefaultRootWindow(fDisplay), &root))
			return false;
		return SavePNG(0, 0, root.width, root.height, path);
	}

	// Runs xdotool with these arguments (moves, clicks, typing through the
	// X server); true when it succeeded.
	static bool Xdotool(const std::string& arguments)
	{
		return system(("xdotool " + arguments).c_str()) == 0;
	}

	static bool Click(int x, int y)
	{
		return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
	}

	// The desktop's clipboard (the CLIPBOARD selection) through xclip, as
	// another X client holds and reads it. The text goes through a file:
	// no shell quoting. xclip stays to serve the selection until another
	// client takes it; it keeps none of the test's descriptors.
	static bool SetClipboard(const std::string& text)
	{
		char path[] = "/tmp/vanto-clip-XXXXXX";
		int fd = mkstemp(path);
		if (fd < 0)
			return false;
		bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
		close(fd);
		bool ok = written
			&& system(("xclip -selection clipboard -i " + std::string(path)
					+ " </dev/null >/dev/null 2>&1").c_str()) == 0;
		unlink(path);
		return ok;
	}

	// What the clipboard's owner gives; empty when none answers.
	static std::string Clipboard()
	{
		std::string text;
		FILE* in = popen("xclip -selection clipboard -o 2>/dev/null", "r");
		if (in == nullptr)
			return text;
		char buffer[4096];
		size_t n;
		while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
			text.append(buffer, n);
		pclose(in);
		return text;
	}

private:
	struct Handlers {
		Display* ours = nullptr;
		XErrorHandler previous = nullptr;
	};

	static Handlers& handlers()
	{
		static Handlers h;
		return h;
	}

	static int _OnError(Display* display, XErrorEvent* error)
	{
		Handlers& h = handlers();
		if (display == h.ours || h.previous == nullptr)
			return 0;
		return h.previous(display, error);
	}

	// The client's ancestor just below the root: the manager's frame, or the
	// client itself when it has none.
	::Window _Frame(::Window client)
	{
		::Window frame = client, root, parent, *children = nullptr;
		unsigned int count = 0;
		for (;;) {
			if (!XQueryTree(fDisplay, frame, &root, &parent, &children, &count))
				return None;
			if (children != nullptr)
				XFree(children);
			if (parent == root || parent == None)
				return frame;
			frame = parent;
		}
	}

	bool _Property(::Window window, Atom property, std::vector<unsigned long>* values)
	{
		Atom type;
		int format;
		unsigned long count = 0, after;
		unsigned char* data = nullptr;
		if (XGetWindowProperty(fDisplay, window, property, 0, 1024, False, AnyPropertyType, &type,
				&format, &count, &after, &data) != Success || data == nullptr)
			return false;
		// Format 32 comes as longs, one value in each.
		bool ok = format == 32;
		if (ok) {
			const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
			values->assign(longs, longs + count);
		}
		XFree(data);
		return ok;
	}

	// Where a window lies on the screen; false unless it is shown.
	bool _Geometry(::Window window, int* x, int* y, int* width, int* height)
	{
		XWindowAttributes attributes;
		if (!XGetWindowAttributes(fDisplay, window, &attributes)
			|| attributes.map_state != IsViewable)
			return false;
		::Window child;
		XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, x, y, &child);
		*width = attributes.width;
		*height = attributes.height;
		return true;
	}

	// A shown child of window whose screen geometry fits; of several, the
	// rightmost when rightmost is set, else the first.
	template <typename Fits>
	::Window _Child(::Window window, Fits fits, bool rightmost)
	{
		::Window root, parent, *children = nullptr, found = None;
		unsigned int count = 0;
		if (!XQueryTree(fDisplay, window, &root, &parent, &children, &count))
			return None;
		int foundX = -1;
		for (unsigned int i = 0; i < count; i++) {
			int x, y, w, h;
			if (!_Geometry(children[i], &x, &y, &w, &h) || !fits(x, y, w, h))
				continue;
			if (found == None || (rightmost && x > foundX)) {
				found = children[i];
				foundX = x;
			}
		}
		if (children != nullptr)
			XFree(children);
		return found;
	}

	// The shown window titled title.
	::Window _FindId(::Window window, const char* title)
	{
		XTextProperty name;
		if (XGetWMName(fDisplay, window, &name) && name.value != nullptr) {
			bool same = strlen(title) == name.nitems && memcmp(name.value, title, name.nitems) == 0;
			XFree(name.value);
			XWindowAttributes attributes;
			if (same && XGetWindowAttributes(fDisplay, window, &attributes)
				&& attributes.map_state == IsViewable)
				return window;
		}
		::Window root, parent, *children = nullptr, found = None;
		unsigned int count = 0;
		if (!XQueryTree(fDisplay, window, &root, &parent, &children, &count))
			return None;
		for (unsigned int i = 0; i < count && found == None; i++)
			found = _FindId(children[i], title);
		if (children != nullptr)
			XFree(children);
		return found;
	}

	Display* fDisplay;
	::Window fProbe = None;   // SyncWithManager's question is about it
};
