// Which display starts: headless with its size, or none at all. Runs this
// same program again as a child with the environment under test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Screen.h"
#include "TestDisplay.h"
#include "Window.h"

// Checks which display starts by running this program again as a child with a chosen environment
// and reading its exit status and output. A display that cannot start ends the whole process, so
// that has to happen outside the test's own process. RunChild selects one of the ChildNeeds tests
// with a filter and sets KIT_TEST_CHILD; those tests act only when it is set, while the tests that
// start children skip then.
extern char** environ;

namespace {

struct ChildResult {
	int status;
	std::string out;
	std::string err;
};

// Reads until every write end of the pipe is closed, which for a child's output means until it has
// exited; a read error ends it too, with the text so far.
std::string ReadAll(int fd)
{
	std::string text;
	char buffer[4096];
	ssize_t n;
	while ((n = read(fd, buffer, sizeof(buffer))) > 0)
		text.append(buffer, n);
	return text;
}

// Runs one test of this program with exactly the environment given.
ChildResult RunChild(const char* test, std::vector<std::string> env)
{
	int out[2], err[2];
	EXPECT_EQ(pipe(out), 0);
	EXPECT_EQ(pipe(err), 0);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, out[1], 1);
	posix_spawn_file_actions_adddup2(&actions, err[1], 2);
	posix_spawn_file_actions_addclose(&actions, out[0]);
	posix_spawn_file_actions_addclose(&actions, err[0]);
	std::string filter = std::string("--gtest_filter=") + test;
	char* argv[] = {(char*)"/proc/self/exe", filter.data(), nullptr};
	// Makes InChild() true in the new process. PATH is the one variable handed on from the parent;
	// DISPLAY and the rest are absent unless the caller lists them.
	env.push_back("KIT_TEST_CHILD=1");
	if (const char* path = getenv("PATH"))
		env.push_back(std::string("PATH=") + path);
	// These pointers lead into the strings of env, so env must not change from here until the
	// spawn. The list has to end with a null pointer.
	std::vector<char*> envp;
	for (std::string& e : env)
		envp.push_back(e.data());
	envp.push_back(nullptr);
	pid_t pid;
	// The status stays -1 when nothing was spawned, and WIFEXITED is false for that, so callers
	// stop at their first check.
	ChildResult result{-1, "", ""};
	int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
	posix_spawn_file_actions_destroy(&actions);
	// The parent must give up its own write ends before reading, or ReadAll would never see the
	// end of the output.
	close(out[1]);
	close(err[1]);
	EXPECT_EQ(spawned, 0);
	result.err = ReadAll(err[0]);
	result.out = ReadAll(out[0]);
	close(out[0]);
	close(err[0]);
	// Waits only after reading, because a child blocked on a full pipe would not exit. Without a
	// successful spawn pid holds no process to wait for.
	if (spawned == 0)
		waitpid(pid, &result.status, 0);
	return result;
}

bool InChild() { return getenv("KIT_TEST_CHILD") != nullptr; }

TEST(DisplayChoiceTest, ChildNeedsAScreen)
{
	if (!InChild())
		GTEST_SKIP() << "runs as a child of NoDisplayExitsWithOneLine";
	BScreen screen;
	// The edges are inclusive, so a screen of 800 by 600 prints "frame 799 599"; the parent test
	// looks for that text.
	printf("frame %g %g\n", screen.Frame().right, screen.Frame().bottom);
}

// Checks nothing itself: the parent judges by the exit status and the error output whether the
// window could be shown.
TEST(DisplayChoiceTest, ChildNeedsAWindow)
{
	if (!InChild())
		GTEST_SKIP() << "runs as a child of NoDisplayExitsWithOneLine";
	BWindow* window = new BWindow(BRect(0, 0, 9, 9), "w", B_TITLED_WINDOW, 0);
	window->Show();
}

TEST(DisplayChoiceTest, NoDisplayExitsWithOneLine)
{
	if (InChild())
		GTEST_SKIP();
	for (const char* test : {"DisplayChoiceTest.ChildNeedsAScreen", "DisplayChoiceTest.ChildNeedsAWindow"}) {
		SCOPED_TRACE(test);
		// KIT_TEST_NO_DISPLAY keeps HeadlessFixture.cpp from choosing the headless display at
		// start, and with no DISPLAY given either, nothing is left to start.
		ChildResult r = RunChild(test, {"KIT_TEST_NO_DISPLAY=1"});
		ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
		EXPECT_EQ(WEXITSTATUS(r.status), 1);
		EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
		EXPECT_NE(r.err.find("no display (set DISPLAY, or KIT_DISPLAY=headless)"), std::string::npos)
			<< r.err;
	}
}

// A display number no X server answers on this machine.
std::string UnansweredDisplay()
{
	// Takes the first number from 900 up with no socket file, so ":900" unless X900 exists.
	for (int n = 900;; n++) {
		std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
		if (access(socket.c_str(), F_OK) != 0)
			return ":" + std::to_string(n);
	}
}

// SDL falls back to its offscreen driver when the X server cannot be
// reached: the program ran on, with no window anyone could see.
TEST(DisplayChoiceTest, AnUnreachableDesktopExitsInsteadOfShowingNothing)
{
	if (InChild())
		GTEST_SKIP();
	std::string display = "DISPLAY=" + UnansweredDisplay();
	for (const char* forced : {"KIT_DISPLAY=", "KIT_DISPLAY=desktop"}) {
		SCOPED_TRACE(forced);
		ChildResult r = RunChild("DisplayChoiceTest.ChildNeedsAWindow",
			{"KIT_TEST_NO_DISPLAY=1", display, forced});
		ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
		EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.err;
		EXPECT_NE(r.err.find("display: cannot reach the desktop (" + display + ")"),
			std::string::npos) << r.err;
		EXPECT_NE(r.err.find("no display (set DISPLAY, or KIT_DISPLAY=headless)"), std::string::npos)
			<< r.err;
	}
}

// Wayland asked for, and no compositor at WAYLAND_DISPLAY: the same.
TEST(DisplayChoiceTest, AnUnreachableWaylandCompositorExitsInsteadOfShowingNothing)
{
	if (InChild())
		GTEST_SKIP();
	ChildResult r = RunChild("DisplayChoiceTest.ChildNeedsAWindow",
		{"KIT_TEST_NO_DISPLAY=1", "SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY=vanto-no-compositor",
			"KIT_DISPLAY=desktop"});
	ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
	EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.err;
	EXPECT_NE(r.err.find("display: cannot start SDL's video"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("no display (set DISPLAY, or KIT_DISPLAY=headless)"), std::string::npos)
		<< r.err;
}

TEST(DisplayChoiceTest, HeadlessScreenTakesItsSizeFromTheEnvironment)
{
	if (InChild())
		GTEST_SKIP();
	struct Case {
		const char* screen;
		const char* frame;
	};
	// A size that cannot be read and a size of zero both fall back to 1024 by 768, and the child
	// still exits with 0.
	for (const Case& c : {Case{"KIT_SCREEN=800x600", "frame 799 599"},
			 Case{"KIT_SCREEN=garbage", "frame 1023 767"}, Case{"KIT_SCREEN=0x0", "frame 1023 767"}}) {
		SCOPED_TRACE(c.screen);
		ChildResult r = RunChild("DisplayChoiceTest.ChildNeedsAScreen",
			{"KIT_TEST_NO_DISPLAY=1", "KIT_DISPLAY=headless", c.screen});
		ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
		EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
		EXPECT_NE(r.out.find(c.frame), std::string::npos) << r.out;
	}
}

// Runs in this process, on the headless display that HeadlessFixture.cpp chose. It needs no
// InChild() check, since the filters given to children never select it.
TEST(DisplayChoiceTest, DefaultHeadlessScreenIs1024By768)
{
	BScreen screen;
	EXPECT_TRUE(screen.IsValid());
	EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));
	EXPECT_TRUE(kit_test::IsHeadless());
}

} // namespace
