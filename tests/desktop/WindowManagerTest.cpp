// The real Vanto under a window manager, as on a desktop: on an X server of
// this test's own (Xvfb) with openbox running, the main window and the
// about window it opens at start get frames with close boxes, and closing a
// window through the manager asks it to quit as B_QUIT_REQUESTED does: the
// about window alone goes, the main window takes the application with it
// and the process ends with status 0. Both windows carry Vanto's icon and
// the class its desktop entry names, so a taskbar shows and groups them.
// A window another program destroys is closed as its close box would, and
// Vanto goes on. The about window, which is not to be moved, tells the
// manager so, and a drag on its title bar leaves it where it is.
// Screenshot: build/screenshots/window-manager.png.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <OS.h>

#include "TempDir.h"
#include "WaitUntil.h"
#include "XScreen.h"

extern char** environ;

namespace {

const bigtime_t kTimeout = 20000000, kPoll = 20000;
const char kMainTitle[] = "Vanto";
const char kAboutTitle[] = "Vanto - About Window";

// A program started with this process's environment plus extra, its
// standard output and error going to a file. It inherits the descriptors
// that are not close-on-exec.
class Child {
public:
	Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
		const std::string& out)
	{
		std::vector<std::string> env = extra;
		for (char** e = environ; *e != nullptr; e++)
			env.push_back(*e);   // the first of a name wins
		std::vector<char*> args, envp;
		for (const std::string& a : argv)
			args.push_back(const_cast<char*>(a.c_str()));
		args.push_back(nullptr);
		for (const std::string& e : env)
			envp.push_back(const_cast<char*>(e.c_str()));
		envp.push_back(nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
			0600);
		posix_spawn_file_actions_adddup2(&actions, 1, 2);
		if (posix_spawnp(&fPid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
	}
	~Child() { Stop(); }

	bool Started() const { return fPid > 0; }

	// Waits for the program to end by itself; its exit status, or -1 when
	// it did not end in time or ended by a signal.
	int WaitForExit(bigtime_t timeout)
	{
		int status = 0;
		bool ended = WaitUntil([&] {
			return fPid <= 0 || waitpid(fPid, &status, WNOHANG) == fPid;
		}, timeout, kPoll);
		if (!ended || fPid <= 0)
			return -1;
		fPid = -1;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	bool Running() { return fPid > 0 && waitpid(fPid, nullptr, WNOHANG) == 0; }

	void Stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGTERM);
		if (WaitForExit(5000000) == -1 && fPid > 0) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
		fPid = -1;
	}

private:
	pid_t fPid = -1;
};

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HaveProgram(const char* name)
{
	return system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The class the desktop entry says Vanto's windows carry (StartupWMClass).
std::string DesktopEntryClass()
{
	std::ifstream entry(std::string(TEST_SOURCE_DIR) + "/resources/desktop/com.example.Vanto.desktop");
	std::string line;
	while (std::getline(entry, line)) {
		if (line.rfind("StartupWMClass=", 0) == 0)
			return line.substr(strlen("StartupWMClass="));
	}
	return "";
}

// The 32-pixel icon the build renders for the icon theme from Vanto's own
// icon art, ARGB by pixel; empty when it is missing.
std::vector<uint32_t> ThemeIcon32()
{
	std::string path = std::string(TEST_BINARY_DIR)
		+ "/resources/icons/32x32/apps/com.example.Vanto.png";
	cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
	std::vector<uint32_t> pixels;
	if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS
		&& cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32) {
		int width = cairo_image_surface_get_width(png);
		int height = cairo_image_surface_get_height(png);
		const unsigned char* data = cairo_image_surface_get_data(png);
		int stride = cairo_image_surface_get_stride(png);
		for (int y = 0; y < height; y++) {
			const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
			pixels.insert(pixels.end(), row, row + width);
		}
	}
	cairo_surface_destroy(png);
	return pixels;
}

enum Way { kCloseBox, kDeleteWindow };

class UnderAWindowManager : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (const char* program : {"Xvfb", "openbox", "xdotool", "wmctrl"}) {
			if (!HaveProgram(program))
				GTEST_SKIP() << program << " is not installed (scripts/deps.sh)";
		}
		// An X server of our own: the other desktop tests' server has no
		// window manager and must keep none.
		int fds[2];
		ASSERT_EQ(pipe(fds), 0);
		fServer = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd",
			std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
			std::vector<std::string>{}, fDir.Path("xvfb.log"));
		close(fds[1]);
		std::string number;
		char c;
		while (read(fds[0], &c, 1) == 1 && c != '\n')
			number += c;
		close(fds[0]);
		ASSERT_TRUE(fServer->Started());
		ASSERT_FALSE(number.empty()) << ReadFile(fDir.Path("xvfb.log"));
		setenv("DISPLAY", (":" + number).c_str(), 1);
		fScreen = std::make_unique<XScreen>();
		ASSERT_TRUE(fScreen->IsOpen());

		// openbox with its stock settings, none of this machine's user's.
		fManager = std::make_unique<Child>(std::vector<std::string>{"openbox"},
			std::vector<std::string>{"XDG_CONFIG_HOME=" + fDir.MakeDir("config"),
				"HOME=" + fDir.MakeDir("home")}, fDir.Path("openbox.log"));
		ASSERT_TRUE(WaitUntil([&] { return fScreen->HasWindowManager(); }, kTimeout, kPoll))
			<< ReadFile(fDir.Path("openbox.log"));
	}

	void TearDown() override
	{
		fVanto.reset();
		fManager.reset();
		fScreen.reset();
		fServer.reset();
	}

	// Starts Vanto (the build's, or a copy of it) and waits until both its
	// windows are shown and framed.
	void StartVanto(const std::string& program = std::string(TEST_BINARY_DIR) + "/Vanto",
		const std::vector<std::string>& paths = {})
	{
		std::vector<std::string> argv = {program};
		argv.insert(argv.end(), paths.begin(), paths.end());
		fVanto = std::make_unique<Child>(argv,
			std::vector<std::string>{"KIT_DISPLAY=desktop"}, fDir.Path("vanto.out"));
		ASSERT_TRUE(fVanto->Started());
		int x, y;
		for (const char* title : {kMainTitle, kAboutTitle}) {
			ASSERT_TRUE(WaitUntil([&] { return fScreen->CloseBox(title, &x, &y); }, kTimeout, kPoll))
				<< title << " has no frame with a close box\n" << ReadFile(fDir.Path("vanto.out"));
		}
	}

	void Close(const char* title, Way way)
	{
		if (way == kCloseBox) {
			int x = 0, y = 0;
			ASSERT_TRUE(fScreen->CloseBox(title, &x, &y));
			ASSERT_TRUE(XScreen::Click(x, y));
		} else {
			// The manager sends the window WM_DELETE_WINDOW.
			ASSERT_TRUE(system(("wmctrl -F -c '" + std::string(title) + "'").c_str()) == 0);
		}
	}

	bool Shown(const char* title)
	{
		int x, y;
		return fScreen->FindWindow(title, &x, &y);
	}

	std::string Screenshot(const std::string& name)
	{
		std::string dirName = std::string(TEST_BINARY_DIR) + "/screenshots";
		std::filesystem::create_directories(dirName);
		return dirName + "/" + name;
	}

	TempDir fDir;
	std::unique_ptr<Child> fServer;
	std::unique_ptr<XScreen> fScreen;
	std::unique_ptr<Child> fManager;
	std::unique_ptr<Child> fVanto;
};

TEST_F(UnderAWindowManager, ClosingAWindowThroughTheManagerDoesWhatAQuitRequestDoes)
{
	struct Case {
		const char* name;
		const char* title;   // the window closed
		Way way;
	};
	const Case cases[] = {
		{"the about window's close box", kAboutTitle, kCloseBox},
		{"WM_DELETE_WINDOW to the about window", kAboutTitle, kDeleteWindow},
		{"the main window's close box, the about window open", kMainTitle, kCloseBox},
		{"WM_DELETE_WINDOW to the main window", kMainTitle, kDeleteWindow},
	};
	bool first = true;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		StartVanto();
		if (HasFatalFailure())
			return;
		if (first) {
			snooze(500000);   // the last frames reach the X server
			EXPECT_TRUE(fScreen->SavePNG(Screenshot("window-manager.png")));
			first = false;
		}
		Close(c.title, c.way);
		if (std::string(c.title) == kAboutTitle) {
			// Only the about window goes; the main window and the process
			// stay until the main window is closed too.
			EXPECT_TRUE(WaitUntil([&] { return !Shown(kAboutTitle); }, kTimeout, kPoll));
			snooze(500000);
			EXPECT_TRUE(Shown(kMainTitle));
			EXPECT_TRUE(fVanto->Running());
			Close(kMainTitle, kCloseBox);
		}
		EXPECT_EQ(fVanto->WaitForExit(kTimeout), 0);
		EXPECT_FALSE(Shown(kMainTitle));
		EXPECT_FALSE(Shown(kAboutTitle));
		std::string out = ReadFile(fDir.Path("vanto.out"));
		EXPECT_NE(out.find("Quit Routine...."), std::string::npos) << out;
		EXPECT_NE(out.find("DESTRUCTOR ROUTINE KLAR"), std::string::npos) << out;
		fVanto.reset();
	}
}

// xdotool windowclose destroys the X window outright, as a crashed or
// hostile program's clean-up may: Xlib ended Vanto on the errors its next
// requests about the window got. Now the about window simply goes and Vanto
// answers Alt+Q; the main window takes the application with it.
TEST_F(UnderAWindowManager, AWindowAnotherProgramDestroysIsClosedAndVantoGoesOn)
{
	for (const char* title : {kAboutTitle, kMainTitle}) {
		SCOPED_TRACE(title);
		StartVanto();
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(XScreen::Xdotool(std::string("search --onlyvisible --name '^") + title
			+ "$' windowclose"));
		if (std::string(title) == kAboutTitle) {
			EXPECT_TRUE(WaitUntil([&] { return !Shown(kAboutTitle); }, kTimeout, kPoll));
			ASSERT_TRUE(Shown(kMainTitle));
			ASSERT_TRUE(fVanto->Running()) << ReadFile(fDir.Path("vanto.out"));
			// Alt+Q again every 2 s while the main window shows: a key sent
			// before the window took the focus is lost. xdotool may fail on
			// the key's release, the window gone.
			bigtime_t sent = 0;
			EXPECT_TRUE(WaitUntil([&] {
				if (!Shown(kMainTitle))
					return true;
				if (system_time() - sent > 2000000) {
					XScreen::Xdotool("search --onlyvisible --name '^Vanto$' windowactivate --sync"
									 " key --clearmodifiers alt+q 2>/dev/null");
					sent = system_time();
				}
				return false;
			}, kTimeout, kPoll));
		}
		EXPECT_EQ(fVanto->WaitForExit(kTimeout), 0) << ReadFile(fDir.Path("vanto.out"));
		std::string out = ReadFile(fDir.Path("vanto.out"));
		EXPECT_NE(out.find("DESTRUCTOR ROUTINE KLAR"), std::string::npos) << out;
		EXPECT_EQ(out.find("X Error of failed request"), std::string::npos) << out;
		fVanto.reset();
	}
}

// The about window asks not to be moved (B_NOT_MOVABLE), nor resized,
// minimized or zoomed; the main window only not to be resized. The manager
// learns it from Motif's hints (functions: resize 2, move 4, minimize 8,
// maximize 16, close 32) and says what it allows (_NET_WM_ALLOWED_ACTIONS);
// a drag on the about window's title bar leaves it in place, one on the
// main window's moves that. The manager handles the drags in order: once
// the main window has moved, the about window's drag has been handled.
// Screenshot after the drags: build/screenshots/not-movable.png.
TEST_F(UnderAWindowManager, TheAboutWindowTellsTheManagerItIsNotToBeMoved)
{
	StartVanto();
	if (HasFatalFailure())
		return;
	struct Case {
		const char* title;
		unsigned long functions;
		bool movable;
	};
	const Case cases[] = {
		{kAboutTitle, 32, false},
		{kMainTitle, 4 | 8 | 32, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.title);
		std::vector<unsigned long> hints;
		ASSERT_TRUE(fScreen->WindowProperty(c.title, "_MOTIF_WM_HINTS", &hints));
		ASSERT_EQ(hints.size(), 5u);
		EXPECT_TRUE(hints[0] & 1) << "no functions given";
		EXPECT_EQ(hints[1], c.functions);
		EXPECT_EQ(hints[2], 1u) << "all decorations, as before";
		std::vector<std::string> actions;
		EXPECT_TRUE(WaitUntil([&] {
			actions = fScreen->WindowAtoms(c.title, "_NET_WM_ALLOWED_ACTIONS");
			return std::count(actions.begin(), actions.end(), "_NET_WM_ACTION_CLOSE") == 1;
		}, kTimeout, kPoll));
		EXPECT_EQ(std::count(actions.begin(), actions.end(), "_NET_WM_ACTION_MOVE"),
			c.movable ? 1 : 0);
		EXPECT_EQ(std::count(actions.begin(), actions.end(), "_NET_WM_ACTION_RESIZE"), 0);
	}

	int aboutX, aboutY, aboutW, aboutH, mainX, mainY, mainW, mainH;
	ASSERT_TRUE(fScreen->FindWindow(kAboutTitle, &aboutX, &aboutY, &aboutW, &aboutH));
	ASSERT_TRUE(fScreen->FindWindow(kMainTitle, &mainX, &mainY, &mainW, &mainH));
	// On each title bar, away from its buttons, then on in steps beyond the
	// manager's drag threshold. The manager merges the pointer's moves it
	// finds queued together: the drag starts on the first move, and the
	// rest come once the manager has handled it.
	auto drag = [&](int x, int y) {
		return XScreen::Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)
				   + " mousedown 1 mousemove " + std::to_string(x + 20) + " "
				   + std::to_string(y + 15))
			&& fScreen->SyncWithManager()
			&& XScreen::Xdotool("mousemove " + std::to_string(x + 50) + " " + std::to_string(y + 40)
				+ " mousemove " + std::to_string(x + 80) + " " + std::to_string(y + 60))
			&& fScreen->SyncWithManager() && XScreen::Xdotool("mouseup 1")
			&& fScreen->SyncWithManager();
	};
	int x, y;
	ASSERT_TRUE(drag(aboutX + aboutW / 2, aboutY - 8));
	ASSERT_TRUE(fScreen->FindWindow(kAboutTitle, &x, &y));
	EXPECT_EQ(x, aboutX);
	EXPECT_EQ(y, aboutY);
	ASSERT_TRUE(drag(mainX + mainW / 3, mainY - 8));
	ASSERT_TRUE(fScreen->FindWindow(kMainTitle, &x, &y));
	EXPECT_EQ(x, mainX + 80);
	EXPECT_EQ(y, mainY + 60);
	snooze(500000);   // the last frames reach the X server
	EXPECT_TRUE(fScreen->SavePNG(Screenshot("not-movable.png")));
	Close(kMainTitle, kDeleteWindow);   // its close box is off the screen now
	EXPECT_EQ(fVanto->WaitForExit(kTimeout), 0);
}

// A window's frame is its content area: the manager puts its decorations
// around the content where the content was asked to be (the main window's
// from 5,24 to 1018,762 on a 1024x768 screen, the about window's from
// 311,283 to 701,473), not below and right of it, and every frame lies on
// the screen. Screenshot: build/screenshots/window-manager-frames.png.
TEST_F(UnderAWindowManager, TheContentStandsWhereItsFrameSaysWithTheDecorationsAround)
{
	StartVanto();
	if (HasFatalFailure())
		return;
	struct Case {
		const char* title;
		int x, y, width, height;
	};
	const Case cases[] = {
		{kMainTitle, 5, 24, 1014, 739},
		{kAboutTitle, 311, 283, 391, 191},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.title);
		int x = 0, y = 0, w = 0, h = 0;
		ASSERT_TRUE(fScreen->FindWindow(c.title, &x, &y, &w, &h));
		EXPECT_EQ(x, c.x);
		EXPECT_EQ(y, c.y);
		EXPECT_EQ(w, c.width);
		EXPECT_EQ(h, c.height);
		int fx = 0, fy = 0, fw = 0, fh = 0;
		ASSERT_TRUE(fScreen->WindowFrame(c.title, &fx, &fy, &fw, &fh));
		EXPECT_LT(fy, y) << "no title bar above the content";
		EXPECT_GE(fx, 0);
		EXPECT_GE(fy, 0);
		EXPECT_LE(fx + fw, 1024);
		EXPECT_LE(fy + fh, 768);
	}
	snooze(500000);   // the last frames reach the X server
	EXPECT_TRUE(fScreen->SavePNG(Screenshot("window-manager-frames.png")));
	Close(kMainTitle, kCloseBox);
	EXPECT_EQ(fVanto->WaitForExit(kTimeout), 0);
}

// A taskbar shows Vanto's icon for its windows and groups them by the
// class its desktop entry names. The program runs as a copy under another
// file name: the class is the application's, not the file's (SDL alone
// would name the class after the file).
TEST_F(UnderAWindowManager, BothWindowsCarryVantosIconAndTheClassItsDesktopEntryNames)
{
	std::string expectedClass = DesktopEntryClass();
	ASSERT_FALSE(expectedClass.empty()) << "no StartupWMClass in the desktop entry";
	std::vector<uint32_t> art = ThemeIcon32();
	ASSERT_EQ(art.size(), 32u * 32u) << "the build's 32-pixel theme icon is missing";
	std::string copy = fDir.Path("renamed-file-manager");
	ASSERT_TRUE(std::filesystem::copy_file(std::string(TEST_BINARY_DIR) + "/Vanto", copy));
	std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
	StartVanto(copy);
	if (HasFatalFailure())
		return;

	for (const char* title : {kMainTitle, kAboutTitle}) {
		SCOPED_TRACE(title);
		std::string instance, className;
		ASSERT_TRUE(fScreen->WindowClass(title, &instance, &className));
		EXPECT_EQ(className, expectedClass);
		int width = 0, height = 0;
		std::vector<uint32_t> icon;
		ASSERT_TRUE(fScreen->WindowIcon(title, &width, &height, &icon));
		ASSERT_EQ(width, 32);
		ASSERT_EQ(height, 32);
		// Transparent is transparent whatever its colour; the rest exactly.
		int differ = 0;
		for (size_t i = 0; i < icon.size(); i++) {
			bool clear = (icon[i] >> 24) == 0 && (art[i] >> 24) == 0;
			if (!clear && (icon[i] & 0xffffffffu) != art[i])
				differ++;
		}
		EXPECT_EQ(differ, 0) << "pixels that differ from the theme's 32-pixel icon";
	}
	Close(kMainTitle, kCloseBox);
	EXPECT_EQ(fVanto->WaitForExit(kTimeout), 0);
}

// The X windows of the clients titled exactly title, and the manager's
// stacking of all clients, bottom to top.
std::vector<std::string> Lines(const std::string& command)
{
	std::vector<std::string> lines;
	FILE* out = popen(command.c_str(), "r");
	if (out == nullptr)
		return lines;
	char line[4096];
	while (fgets(line, sizeof(line), out) != nullptr) {
		std::string text = line;
		while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
			text.pop_back();
		lines.push_back(text);
	}
	pclose(out);
	return lines;
}

std::vector<unsigned long> ClientsTitled(const char* title)
{
	std::vector<unsigned long> ids;
	for (const std::string& line : Lines(std::string("xdotool search --name '^") + title + "$'"))
		ids.push_back(std::stoul(line));
	return ids;
}

std::vector<unsigned long> Stacking()
{
	std::vector<unsigned long> ids;
	std::vector<std::string> lines = Lines("xprop -root _NET_CLIENT_LIST_STACKING");
	if (lines.empty())
		return ids;
	size_t at = lines[0].find('#');
	for (size_t i = at; at != std::string::npos && i < lines[0].size();) {
		size_t start = lines[0].find("0x", i);
		if (start == std::string::npos)
			break;
		size_t end = start;
		ids.push_back(std::stoul(lines[0].substr(start), &end, 16));
		i = start + end;
	}
	return ids;
}

size_t Occurrences(const std::string& text, const std::string& line)
{
	size_t count = 0;
	for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
		count++;
	return count;
}

// Whether the rectangle shows something dark (an icon's outline, a row's
// text) on white: a list's background with a row drawn on it, not yet a
// window that has not drawn (whatever was under it) nor an empty list.
bool DrawnOn(XScreen& screen, int left, int top, int width, int height)
{
	bool dark = false, white = false;
	for (int y = top; y < top + height; y++) {
		for (int x = left; x < left + width; x++) {
			rgb_color c = screen.Pixel(x, y);
			dark = dark || (c.red < 128 && c.green < 128 && c.blue < 128);
			white = white || (c.red == 255 && c.green == 255 && c.blue == 255);
		}
	}
	return dark && white;
}

// DELETE of a full directory under openbox: the question opens in front of
// the progress window (always on top, opened first), and Escape or the
// manager's close box on it answer "Cancel", so the directory stays. A
// screenshot with the question open: build/screenshots/delete-question.png.
TEST_F(UnderAWindowManager, TheDeleteQuestionIsInFrontAndEscapeOrItsCloseBoxCancel)
{
	for (const char* answer : {"Escape", "close box"}) {
		SCOPED_TRACE(answer);
		TempDir shown;
		std::ofstream(shown.MakeDir("full") + "/inside") << "kept";
		StartVanto(std::string(TEST_BINARY_DIR) + "/Vanto", {shown.Path()});
		if (HasFatalFailure())
			return;
		Close(kAboutTitle, kCloseBox);
		ASSERT_TRUE(WaitUntil([&] { return !Shown(kAboutTitle); }, kTimeout, kPoll));
		int x = 0, y = 0;
		ASSERT_TRUE(fScreen->FindWindow(kMainTitle, &x, &y));
		// Row 1 of the left pane ("full", the only entry) once it is drawn,
		// then DELETE once the window has taken the selection (it traces the
		// active pane after each one).
		ASSERT_TRUE(
			WaitUntil([&] { return DrawnOn(*fScreen, x + 1, y + 84, 60, 10); }, kTimeout, kPoll))
			<< ReadFile(fDir.Path("vanto.out"));
		auto selections = [&] {
			return Occurrences(ReadFile(fDir.Path("vanto.out")), "Active:  1 \n");
		};
		size_t before = selections();
		ASSERT_TRUE(XScreen::Click(x + 60, y + 89));
		ASSERT_TRUE(WaitUntil([&] { return selections() > before; }, kTimeout, kPoll))
			<< ReadFile(fDir.Path("vanto.out"));
		ASSERT_TRUE(XScreen::Click(x + 316, y + 703));
		ASSERT_TRUE(WaitUntil([&] { return Shown("Delete"); }, kTimeout, kPoll))
			<< ReadFile(fDir.Path("vanto.out"));
		ASSERT_TRUE(WaitUntil([&] { return ClientsTitled(kMainTitle).size() == 2; }, kTimeout,
			kPoll));
		std::vector<unsigned long> question = ClientsTitled("Delete");
		ASSERT_EQ(question.size(), 1u);
		// Above both "Vanto" windows once the manager has stacked them.
		EXPECT_TRUE(WaitUntil([&] {
			std::vector<unsigned long> stack = Stacking();
			auto place = [&](unsigned long id) {
				return std::find(stack.begin(), stack.end(), id) - stack.begin();
			};
			for (unsigned long other : ClientsTitled(kMainTitle)) {
				if (place(question[0]) <= place(other))
					return false;
			}
			return place(question[0]) < (long)stack.size();
		}, kTimeout, kPoll));
		if (strcmp(answer, "Escape") == 0) {
			EXPECT_TRUE(fScreen->SavePNG(Screenshot("delete-question.png")));
			ASSERT_TRUE(XScreen::Xdotool("key Escape"));
		} else {
			Close("Delete", kCloseBox);
		}
		EXPECT_TRUE(WaitUntil([&] { return !Shown("Delete"); }, kTimeout, kPoll));
		// The progress window closes when the command is through.
		EXPECT_TRUE(WaitUntil([&] { return ClientsTitled(kMainTitle).size() == 1; }, kTimeout,
			kPoll));
		EXPECT_EQ(ReadFile(shown.Path("full/inside")), "kept");
		Close(kMainTitle, kCloseBox);
		EXPECT_EQ(fVanto->WaitForExit(kTimeout), 0);
		fVanto.reset();
	}
}

}  // namespace
