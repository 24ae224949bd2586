// Programs the desktop tests start: a child with this process's
// environment plus some variables (the first of a name wins; "NAME=" makes
// one empty), its standard output and error going to a file; and an X
// server of a test's own (Xvfb), for tests that need a screen of another
// size or settings than the shared one. Header-only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "OS.h"
#include "WaitUntil.h"

extern char** environ;

class ChildProcess {
public:
	ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
		const std::string& out)
	{
		std::vector<std::string> env = extra;
		for (char** e = environ; *e != nullptr; e++)
			env.push_back(*e);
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
	~ChildProcess() { Stop(); }
	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	bool Started() const { return fPid > 0; }
	pid_t Pid() const { return fPid; }

	// Waits for the program to end by itself; its exit status, or -1 when
	// it did not end in time or ended by a signal.
	int WaitForExit(bigtime_t timeout)
	{
		if (!WaitUntil([&] { return !Running(); }, timeout, 20000) || !fEnded)
			return -1;
		return WIFEXITED(fStatus) ? WEXITSTATUS(fStatus) : -1;
	}

	// False once it ended (its status is kept for WaitForExit).
	bool Running()
	{
		if (fPid <= 0 || fEnded)
			return false;
		if (waitpid(fPid, &fStatus, WNOHANG) != fPid)
			return true;
		fEnded = true;
		return false;
	}

	void Stop()
	{
		if (!Running())
			return;
		kill(fPid, SIGTERM);
		if (!WaitUntil([&] { return !Running(); }, 5000000, 20000)) {
			kill(fPid, SIGKILL);
			waitpid(fPid, &fStatus, 0);
			fEnded = true;
		}
	}

private:
	pid_t fPid = -1;
	bool fEnded = false;
	int fStatus = 0;
};

// Xvfb on a free display number (it picks one and tells it, -displayfd).
// Display() is ":N", empty when the server did not start.
class OwnXServer {
public:
	OwnXServer(const std::string& screen, const std::string& log)
	{
		int fds[2];
		if (pipe(fds) != 0)
			return;
		fServer = std::make_unique<ChildProcess>(std::vector<std::string>{"Xvfb", "-displayfd",
			std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
			std::vector<std::string>{}, log);
		close(fds[1]);
		std::string number;
		char c;
		while (read(fds[0], &c, 1) == 1 && c != '\n')
			number += c;
		close(fds[0]);
		if (fServer->Started() && !number.empty())
			fDisplay = ":" + number;
	}

	const std::string& Display() const { return fDisplay; }

private:
	std::unique_ptr<ChildProcess> fServer;
	std::string fDisplay;
};
