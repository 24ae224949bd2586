// The real program on the X display, quit with Alt+Q round after round,
// every other round while the left pane still lists a large directory: each
// run ends by itself with status 0 (no crash, no hang at exit). The rounds
// of scripts/quit-rounds.sh, shortened; a longer run is that script's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <OS.h>

#include "TempDir.h"
#include "WaitUntil.h"
#include "XScreen.h"

namespace {

const bigtime_t kTimeout = 20000000, kPoll = 20000;

// The X window of the shown main window of the process pid; empty while none.
std::string MainWindowOf(pid_t pid)
{
	std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '^Vanto$' 2>/dev/null";
	FILE* out = popen(command.c_str(), "r");
	if (out == nullptr)
		return "";
	char line[64] = "";
	if (fgets(line, sizeof(line), out) == nullptr)
		line[0] = 0;
	pclose(out);
	std::string id(line);
	while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
		id.pop_back();
	return id;
}

// How a run ended: "status N", "signal N" or "hang" (killed after kTimeout,
// with the stacks of its threads). Alt+Q goes again every 2 s while the
// main window still shows: a key sent before the window took input is lost.
std::string QuitAndWait(pid_t pid, const std::string& window)
{
	int status = 0;
	bigtime_t sent = 0;
	bool ended = WaitUntil([&] {
		if (waitpid(pid, &status, WNOHANG) == pid)
			return true;
		if (system_time() - sent > 2000000 && !MainWindowOf(pid).empty()) {
			XScreen::Xdotool("windowfocus " + window + " key --clearmodifiers alt+q");
			sent = system_time();
		}
		return false;
	}, kTimeout, kPoll);
	if (!ended) {
		std::string stacks = "gdb -p " + std::to_string(pid)
			+ " -batch -ex 'thread apply all bt' 2>/dev/null";
		if (system(stacks.c_str()) != 0)
			fprintf(stderr, "no stacks (gdb missing?)\n");
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
		return "hang";
	}
	if (WIFSIGNALED(status))
		return "signal " + std::to_string(WTERMSIG(status));
	return "status " + std::to_string(WEXITSTATUS(status));
}

TEST(QuitRounds, EveryQuitEndsWithStatusZeroAlsoWhileAListingRuns)
{
	XScreen screen;
	if (getenv("DISPLAY") == nullptr || !screen.IsOpen())
		GTEST_SKIP() << "needs an X server (run under xvfb-run)";
	TempDir dir;
	std::string big = dir.Path("big");
	ASSERT_EQ(mkdir(big.c_str(), 0700), 0);
	for (int i = 0; i < 60000; i++) {
		int fd = open((big + "/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
		ASSERT_GE(fd, 0);
		close(fd);
	}

	std::string binary = std::string(TEST_BINARY_DIR) + "/Vanto";
	setenv("KIT_DISPLAY", "desktop", 1);
	for (int round = 1; round <= 8; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		std::vector<char*> argv{(char*)binary.c_str()};
		if (round % 2 == 0)
			argv.push_back((char*)big.c_str());
		argv.push_back(nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
		pid_t pid;
		ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
		posix_spawn_file_actions_destroy(&actions);

		std::string window;
		bool shown = WaitUntil([&] { return !(window = MainWindowOf(pid)).empty(); }, kTimeout,
			kPoll);
		if (!shown) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		ASSERT_TRUE(shown);
		// Sometimes at once, sometimes a little later.
		snooze((round % 4) * 100000);
		EXPECT_EQ(QuitAndWait(pid, window), "status 0");
	}
}

} // namespace
