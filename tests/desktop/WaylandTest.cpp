// The real Vanto on a Wayland compositor: weston, nested on an X server of
// this test's own (its X11 back end shows the compositor's output in an X
// window), Vanto started with SDL's Wayland driver and no X display. Its
// windows show on the compositor's output, drawn (the banner's blue across
// the main window, seen in a screenshot of the X server), the compositor
// knows them by the desktop entry's name, and Alt+Q, typed through the X
// server into weston, reaches Vanto and ends it with status 0.
// Screenshot: build/screenshots/wayland.png.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "XScreen.h"

namespace {

const bigtime_t kTimeout = 20000000, kPoll = 50000;
const char kSocket[] = "vanto-test-wayland";

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HaveProgram(const char* name)
{
	return system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The longest run of one colour along any row of the X screen, and the
// point in its middle.
int LongestRun(uint32_t colour, int* middleX = nullptr, int* middleY = nullptr)
{
	Display* x = XOpenDisplay(nullptr);
	if (x == nullptr)
		return 0;
	XWindowAttributes root;
	XGetWindowAttributes(x, DefaultRootWindow(x), &root);
	XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, root.width, root.height, AllPlanes,
		ZPixmap);
	int longest = 0;
	for (int y = 0; image != nullptr && y < root.height; y++) {
		int run = 0;
		for (int column = 0; column < root.width; column++) {
			run = ((uint32_t)XGetPixel(image, column, y) & 0xffffff) == colour ? run + 1 : 0;
			if (run > longest) {
				longest = run;
				if (middleX != nullptr)
					*middleX = column - run / 2;
				if (middleY != nullptr)
					*middleY = y;
			}
		}
	}
	if (image != nullptr)
		XDestroyImage(image);
	XCloseDisplay(x);
	return longest;
}

// Where the compositor sent the keyboard's focus and the pointer, and the
// keys, from the protocol's log.
std::string FocusEvents(const std::string& log)
{
	std::string lines;
	size_t at = 0;
	while (at < log.size()) {
		size_t end = log.find('\n', at);
		std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
		for (const char* event : {"wl_keyboard@", "wl_pointer@", "set_window_geometry"}) {
			if (line.find(event) != std::string::npos && line.find("keymap") == std::string::npos) {
				lines += line + "\n";
				break;
			}
		}
		if (end == std::string::npos)
			break;
		at = end + 1;
	}
	return lines;
}

// The number after the last (or first) occurrence of before in text; -1
// without one.
int NumberAfter(const std::string& text, const std::string& before, bool last)
{
	size_t at = last ? text.rfind(before) : text.find(before);
	if (at == std::string::npos)
		return -1;
	return atoi(text.c_str() + at + before.size());
}

// From the protocol's log: the surface the keyboard last entered, and the
// main window's ("Vanto"); -1 for none.
int FocusedSurface(const std::string& log)
{
	std::string surface;
	for (size_t at = log.find(".enter("); at != std::string::npos; at = log.find(".enter(", at + 1)) {
		size_t line = log.rfind('\n', at);
		line = line == std::string::npos ? 0 : line + 1;
		size_t end = log.find('\n', at);
		std::string text = log.substr(line, end == std::string::npos ? end : end - line);
		if (text.find("wl_keyboard@") != std::string::npos)
			surface = text;
	}
	return NumberAfter(surface, "wl_surface@", true);
}

int MainSurface(const std::string& log)
{
	// xdg_toplevel@T.set_title("Vanto"), after xdg_surface@X.get_toplevel(new id
	// xdg_toplevel@T), after get_xdg_surface(new id xdg_surface@X, wl_surface@S).
	size_t title = log.find(".set_title(\"Vanto\")");
	if (title == std::string::npos)
		return -1;
	size_t name = log.rfind("xdg_toplevel@", title);
	std::string toplevel = log.substr(name, title - name);
	size_t made = log.rfind("(new id " + toplevel + ")", title);
	if (made == std::string::npos)
		return -1;
	size_t surfaceName = log.rfind("xdg_surface@", made);
	std::string xdgSurface = log.substr(surfaceName, log.find('.', surfaceName) - surfaceName);
	size_t got = log.find("get_xdg_surface(new id " + xdgSurface + ", ");
	if (got == std::string::npos)
		return -1;
	return NumberAfter(log.substr(got, log.find('\n', got) - got), "wl_surface@", false);
}

TEST(OnWayland, VantoShowsItsPanesTakesAltQAndEndsWithStatusZero)
{
	for (const char* program : {"Xvfb", "weston", "xdotool"}) {
		if (!HaveProgram(program))
			GTEST_SKIP() << program << " is not installed (scripts/deps.sh)";
	}
	TempDir dir;
	OwnXServer server("1280x1024x24", dir.Path("xvfb.log"));
	ASSERT_FALSE(server.Display().empty()) << ReadFile(dir.Path("xvfb.log"));
	setenv("DISPLAY", server.Display().c_str(), 1);
	std::string runtime = dir.MakeDir("runtime");
	chmod(runtime.c_str(), 0700);
	// No panel, no screen lock, a plain background: only Vanto's windows.
	std::ofstream(dir.Path("weston.ini")) << "[core]\nidle-time=0\n[shell]\npanel-position=none\n"
		"background-color=0xff203040\n";
	ChildProcess weston({"weston", "--config=" + dir.Path("weston.ini"), "--backend=x11-backend.so",
		"--use-pixman", "--socket=" + std::string(kSocket), "--width=1100", "--height=850"},
		{"XDG_RUNTIME_DIR=" + runtime}, dir.Path("weston.log"));
	ASSERT_TRUE(weston.Started());
	struct stat st;
	ASSERT_TRUE(WaitUntil([&] {
		return stat((runtime + "/" + kSocket).c_str(), &st) == 0 || !weston.Running();
	}, kTimeout, kPoll));
	ASSERT_TRUE(weston.Running()) << "weston did not start:\n" << ReadFile(dir.Path("weston.log"));

	// The protocol's requests on Vanto's side go to its output (WAYLAND_DEBUG).
	std::vector<std::string> env = {"KIT_DISPLAY=desktop", "SDL_VIDEODRIVER=wayland",
		"WAYLAND_DISPLAY=" + std::string(kSocket), "XDG_RUNTIME_DIR=" + runtime, "DISPLAY=",
		"WAYLAND_DEBUG=client"};
#if defined(__SANITIZE_ADDRESS__)
	// What Mesa's EGL and libdecor's plugin keep is reported as leaked once
	// SDL has unloaded them at its end, from modules the leak checker can
	// then neither name nor be told to pass over.
	env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
	ChildProcess vanto({std::string(TEST_BINARY_DIR) + "/Vanto"}, env, dir.Path("vanto.out"));
	ASSERT_TRUE(vanto.Started());
	const uint32_t kBanner = 0x0115d3;   // the main window's blue banner
	EXPECT_TRUE(WaitUntil([&] { return LongestRun(kBanner) >= 800 || !vanto.Running(); }, kTimeout,
		kPoll)) << "no banner on the compositor's output";
	EXPECT_GE(LongestRun(kBanner), 800) << ReadFile(dir.Path("vanto.out")).substr(0, 4000);
	std::filesystem::create_directories(std::string(TEST_BINARY_DIR) + "/screenshots");
	XScreen screen;
	EXPECT_TRUE(screen.SavePNG(std::string(TEST_BINARY_DIR) + "/screenshots/wayland.png"));
	std::string out = ReadFile(dir.Path("vanto.out"));
	EXPECT_NE(out.find("set_app_id(\"com.example.Vanto\")"), std::string::npos)
		<< "the windows' app id is not the desktop entry's name";

	// The X window under the pointer takes the keys: weston's. Weston gives
	// them to one of Vanto's windows (the main window or the about window;
	// the pointer's moves on the X server do not reach it, so no click
	// moves its focus): while the about window has them, Super+Tab, weston's
	// switch to the next window; once the main window has them, Alt+Q.
	// Again every 2 s: a key sent before the compositor moved its focus is
	// lost.
	XScreen::Xdotool("mousemove 500 400");
	bigtime_t sent = 0;
	EXPECT_TRUE(WaitUntil([&] {
		if (!vanto.Running())
			return true;
		if (system_time() - sent > 2000000) {
			std::string log = ReadFile(dir.Path("vanto.out"));
			if (FocusedSurface(log) == MainSurface(log))
				XScreen::Xdotool("keydown alt key q keyup alt");
			else
				XScreen::Xdotool("keydown super key Tab keyup super");
			sent = system_time();
		}
		return false;
	}, kTimeout, kPoll)) << FocusEvents(ReadFile(dir.Path("vanto.out")));
	int status = vanto.WaitForExit(kTimeout);
	out = ReadFile(dir.Path("vanto.out"));
	EXPECT_EQ(status, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
	EXPECT_NE(out.find("DESTRUCTOR ROUTINE KLAR"), std::string::npos);
}

} // namespace
