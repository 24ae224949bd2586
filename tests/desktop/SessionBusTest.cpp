// Vanto on an X display with no session bus: nothing in it starts one.
// libdbus, asked for the session bus with no address given, forks and runs
// dbus-launch (its own path first, then PATH's); here a dbus-launch first
// on PATH writes down that it ran. The program is started with the bus's
// address unset and a runtime directory of its own without a bus in it,
// shows its main window and quits with Alt+Q.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <OS.h>

#include "TempDir.h"
#include "WaitUntil.h"
#include "XScreen.h"

extern char** environ;

namespace {

const bigtime_t kTimeout = 20000000, kPoll = 20000;

// The environment with the session bus's address taken out, a runtime
// directory and PATH given.
std::vector<std::string> Environment(const std::string& runtime, const std::string& path)
{
	std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime, "PATH=" + path,
		"KIT_DISPLAY=desktop"};
	for (char** e = environ; *e != nullptr; e++) {
		std::string entry(*e);
		for (const char* name : {"DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "PATH=",
				 "KIT_DISPLAY="}) {
			if (entry.rfind(name, 0) == 0)
				entry.clear();
		}
		if (!entry.empty())
			env.push_back(entry);
	}
	return env;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
	std::vector<char*> args, envp;
	for (const std::string& a : argv)
		args.push_back(const_cast<char*>(a.c_str()));
	args.push_back(nullptr);
	for (const std::string& e : env)
		envp.push_back(const_cast<char*>(e.c_str()));
	envp.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	return pid;
}

// The exit status, or -1 after a signal or kTimeout (then it is killed).
int WaitForExit(pid_t pid)
{
	int status = 0;
	if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kTimeout, kPoll)) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
		return -1;
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MainWindowOf(pid_t pid)
{
	std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid)
		+ " --name '^Vanto$' 2>/dev/null";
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

class NoSessionBus : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (getenv("DISPLAY") == nullptr || !fScreen.IsOpen())
			GTEST_SKIP() << "needs an X server (run under xvfb-run)";
		// libdbus runs its own dbus-launch first when there is one: the
		// stand-in on PATH would not see that.
		if (access("/usr/bin/dbus-launch", F_OK) == 0)
			GTEST_SKIP() << "/usr/bin/dbus-launch exists: its start cannot be seen";
		fRuntime = fDir.MakeDir("runtime");
		chmod(fRuntime.c_str(), 0700);
		fCalls = fDir.Path("dbus-launch-calls");
		std::string shim = fDir.Write("bin/dbus-launch",
			"#!/bin/sh\necho \"$@\" >> '" + fCalls + "'\nexit 1\n");
		chmod(shim.c_str(), 0755);
		const char* path = getenv("PATH");
		fPath = fDir.Path("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin");
	}

	bool Called() { return std::filesystem::exists(fCalls); }

	XScreen fScreen;
	TempDir fDir;
	std::string fRuntime, fCalls, fPath;
};

// The stand-in sees an autolaunch: a client of the session bus started the
// same way starts it.
TEST_F(NoSessionBus, TheStandInSeesABusStartedForAProgram)
{
	if (access("/usr/bin/dbus-send", X_OK) != 0)
		GTEST_SKIP() << "dbus-send is not installed";
	pid_t pid = Spawn({"/usr/bin/dbus-send", "--session", "--print-reply",
		"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"},
		Environment(fRuntime, fPath));
	ASSERT_GT(pid, 0);
	WaitForExit(pid);
	EXPECT_TRUE(Called());
}

TEST_F(NoSessionBus, VantoStartsNone)
{
	std::string binary = std::string(TEST_BINARY_DIR) + "/Vanto";
	pid_t pid = Spawn({binary}, Environment(fRuntime, fPath));
	ASSERT_GT(pid, 0);
	std::string window;
	bool shown = WaitUntil([&] { return !(window = MainWindowOf(pid)).empty(); }, kTimeout, kPoll);
	if (!shown) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	ASSERT_TRUE(shown);
	// Alt+Q again every 2 s while the window shows: a key sent before the
	// window took input is lost.
	int status = 0;
	bigtime_t sent = 0;
	bool ended = WaitUntil([&] {
		if (waitpid(pid, &status, WNOHANG) == pid)
			return true;
		if (system_time() - sent > 2000000 && !MainWindowOf(pid).empty()) {
			XScreen::Xdotool("windowfocus " + window + " key --clearmodifiers alt+q 2>/dev/null");
			sent = system_time();
		}
		return false;
	}, kTimeout, kPoll);
	if (!ended) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	ASSERT_TRUE(ended);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_FALSE(Called()) << "dbus-launch ran";
}

} // namespace
