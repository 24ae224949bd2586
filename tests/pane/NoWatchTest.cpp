// When no watch can be had (other programs have used up the inotify instances
// or watches allowed), a pane checks its directory on a timer and still
// follows what other programs do there, and says so once. The limits are
// lowered for a child of this test alone, in a user namespace of its own, so
// that nothing else on the machine runs short.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Rorivav.h"
#include "TempDir.h"
#include "VantoHarness.h"
#include "WaitUntil.h"

extern char** environ;

using namespace vanto_test;

namespace {

const char kChildVariable[] = "VANTO_NO_WATCH_LIMIT";
const int kNoNamespace = 77;

// The limits, as the files of a user namespace name them.
const char* const kLimits[] = {"max_inotify_instances", "max_inotify_watches"};

std::string limit_path(const char* limit) { return std::string("/proc/sys/user/") + limit; }

bool write_file(const char* path, const char* text)
{
	int fd = open(path, O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	bool written = write(fd, text, strlen(text)) == (ssize_t)strlen(text);
	return close(fd) == 0 && written;
}

// In the child, before it execs, only system calls are made, straight to
// the kernel: the child of a process with threads (a sanitizer's, gtest's)
// may find its library's locks held.
bool raw_write_file(const char* path, const char* text)
{
	int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	size_t length = strlen(text);
	bool written = syscall(SYS_write, fd, text, length) == (long)length;
	return syscall(SYS_close, fd) == 0 && written;
}

// Says which step failed and why, and exits.
[[noreturn]] void no_namespace(const char* step, int error)
{
	char number[16];
	int at = sizeof(number);
	number[--at] = '\n';
	do {
		number[--at] = char('0' + error % 10);
		error /= 10;
	} while (error != 0 && at > 0);
	syscall(SYS_write, 1, "no user namespace: ", 19);
	syscall(SYS_write, 1, step, strlen(step));
	syscall(SYS_write, 1, ", errno ", 8);
	syscall(SYS_write, 1, number + at, sizeof(number) - at);
	syscall(SYS_exit_group, kNoNamespace);
	__builtin_unreachable();
}

struct ChildResult {
	int status;
	std::string output;
};

// Runs the test named in this program, in a user namespace of its own whose
// limit is 0; the child exits with kNoNamespace when it cannot have one.
ChildResult run_without(const char* limit, const char* test)
{
	// Everything the child needs is made before the fork: it may only make
	// system calls until it execs.
	std::string filter = std::string("--gtest_filter=") + test;
	std::string variable = std::string(kChildVariable) + "=" + limit;
	std::string uidMap = "0 " + std::to_string(getuid()) + " 1";
	std::string gidMap = "0 " + std::to_string(getgid()) + " 1";
	std::string limitPath = limit_path(limit);
	char* argv[] = {(char*)"/proc/self/exe", filter.data(), nullptr};
	std::vector<char*> envp;
	for (char** e = environ; *e != nullptr; e++)
		envp.push_back(*e);
	envp.push_back(variable.data());
	envp.push_back(nullptr);

	ChildResult result{-1, ""};
	int out[2];
	if (pipe2(out, O_CLOEXEC) != 0)
		return result;
	// A new process in a user namespace of its own, as fork makes one (a
	// process with threads cannot move into one itself).
	long pid = syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
	if (pid == 0) {
		syscall(SYS_dup2, out[1], 1);
		syscall(SYS_dup2, out[1], 2);
		raw_write_file("/proc/self/setgroups", "deny");
		raw_write_file("/proc/self/gid_map", gidMap.c_str());
		if (!raw_write_file("/proc/self/uid_map", uidMap.c_str()))
			no_namespace("uid_map", errno);
		if (!raw_write_file(limitPath.c_str(), "0"))
			no_namespace(limit, errno);
		syscall(SYS_execve, argv[0], argv, envp.data());
		syscall(SYS_exit_group, 127);
	}
	if (pid < 0) {
		int error = errno;
		close(out[0]);
		close(out[1]);
		result.status = kNoNamespace << 8;
		result.output = std::string("clone: ") + strerror(error);
		return result;
	}
	close(out[1]);
	char buffer[65536];
	ssize_t n;
	while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
		result.output.append(buffer, n);
	close(out[0]);
	waitpid((pid_t)pid, &result.status, 0);
	return result;
}

int count_lines(const std::string& text, const std::vector<std::string>& parts)
{
	int count = 0;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		bool all = true;
		for (const std::string& part : parts)
			all &= line.find(part) != std::string::npos;
		count += all;
		start = end + 1;
	}
	return count;
}

std::vector<std::string> sorted_names(const VantoHarness& vanto, int32 pane)
{
	std::vector<std::string> names = vanto.Names(pane);
	std::sort(names.begin(), names.end());
	return names;
}

// Runs a shell command as another program would.
bool run_program(const std::string& command)
{
	pid_t child = fork();
	if (child == 0) {
		execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
		_exit(127);
	}
	int status = 0;
	waitpid(child, &status, 0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In the child: no watch is to be had. Both panes show a directory in which
// another program creates and removes entries, round after round, and moves
// on and back; each time both panes become exact. Then the limit is lifted
// and the panes watch again.
TEST(NoWatch, ChildPanesFollowTheirDirectoryWithoutAWatch)
{
	const char* limit = getenv(kChildVariable);
	if (limit == nullptr)
		GTEST_SKIP() << "runs as a child of PanesFollowTheirDirectoryWithoutAWatch";
	// The limit holds for this process.
	int instance = inotify_init1(IN_CLOEXEC);
	if (strcmp(limit, "max_inotify_instances") == 0)
		ASSERT_LT(instance, 0);
	else {
		ASSERT_GE(instance, 0);
		ASSERT_LT(inotify_add_watch(instance, "/", IN_CREATE), 0);
		EXPECT_EQ(errno, ENOSPC);
		close(instance);
	}

	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	TempDir other;
	dir.Write("first");
	ASSERT_TRUE(vanto.ShowDirectory(1, dir.Path()));
	ASSERT_TRUE(vanto.ShowDirectory(2, dir.Path()));
	EXPECT_TRUE(FileWindow->Polling());
	EXPECT_TRUE(FileWindow2->Polling());

	std::vector<std::string> expected{"/ Parent Directory", "first"};
	auto same = [&] {
		return sorted_names(vanto, 1) == expected && sorted_names(vanto, 2) == expected;
	};
	// A check a second, each perhaps behind a listing of a busy machine.
	auto exact = [&] { return WaitUntil(same, 3 * kWaitTimeout); };
	ASSERT_TRUE(exact());
	// Entries made and removed back to back, so that some rounds change the
	// directory within one tick of its clock, just after a check.
	std::string previous = "first";
	for (int round = 0; round < 6; round++) {
		std::string made = "made-" + std::to_string(round);
		std::string command = "cd '" + dir.Path() + "' && touch " + made + " && rm " + previous;
		if (round % 2 == 1)
			command += " && mkdir dir-" + std::to_string(round);
		ASSERT_TRUE(run_program(command));
		expected.erase(std::find(expected.begin(), expected.end(), previous));
		expected.push_back(made);
		if (round % 2 == 1)
			expected.push_back("dir-" + std::to_string(round));
		std::sort(expected.begin(), expected.end());
		previous = made;
		ASSERT_TRUE(exact()) << "round " << round;
	}
	// Renamed, and back: both fields follow.
	std::string real = std::filesystem::canonical(dir.Path()).string();
	for (const std::string& to : {real + "-renamed", real}) {
		std::string from = to == real ? real + "-renamed" : real;
		ASSERT_EQ(rename(from.c_str(), to.c_str()), 0);
		auto shown = [&] { return vanto.PathText(1) == to && vanto.PathText(2) == to; };
		EXPECT_TRUE(WaitUntil(shown, 3 * kWaitTimeout)) << vanto.PathText(1);
	}
	// Moving on and back again is still without a watch.
	ASSERT_TRUE(vanto.ShowDirectory(1, other.Path()));
	ASSERT_TRUE(vanto.ShowDirectory(1, dir.Path()));
	ASSERT_TRUE(run_program("cd '" + dir.Path() + "' && rm -r dir-*"));
	auto madeDirectory = [](const std::string& name) { return name.rfind("dir-", 0) == 0; };
	expected.erase(std::remove_if(expected.begin(), expected.end(), madeDirectory), expected.end());
	ASSERT_TRUE(exact());
	EXPECT_TRUE(FileWindow->Polling());

	// Other programs let theirs go: the panes watch again.
	ASSERT_TRUE(write_file(limit_path(limit).c_str(), "100000"));
	EXPECT_TRUE(WaitUntil([] { return !FileWindow->Polling() && !FileWindow2->Polling(); }));
	ASSERT_TRUE(run_program("cd '" + dir.Path() + "' && touch late"));
	expected.push_back("late");
	std::sort(expected.begin(), expected.end());
	EXPECT_TRUE(exact());
}

TEST(NoWatch, PanesFollowTheirDirectoryWithoutAWatch)
{
	if (getenv(kChildVariable) != nullptr)
		GTEST_SKIP();
	for (const char* limit : kLimits) {
		SCOPED_TRACE(limit);
		ChildResult child = run_without(limit,
			"NoWatch.ChildPanesFollowTheirDirectoryWithoutAWatch");
		if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == kNoNamespace)
			GTEST_SKIP() << "cannot lower " << limit << " for a child alone: " << child.output;
		const std::string& out = child.output;
		std::string tail = out.substr(out.size() > 6000 ? out.size() - 6000 : 0);
		ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << tail;
		EXPECT_EQ(count_lines(out, {"[  PASSED  ] 1 test"}), 1) << tail;
		// Once a pane, however often it moved on without a watch.
		EXPECT_EQ(count_lines(out, {"cannot watch", "checking it every second instead"}), 2)
			<< tail;
		EXPECT_EQ(count_lines(out, {"Rorivav: watching", "again"}), 2) << tail;
	}
}

}   // namespace
