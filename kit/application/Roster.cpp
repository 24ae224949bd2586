// Launching: an executable regular file runs as a process of its own, any
// other regular file is handed to the desktop's opener (xdg-open). Neither
// goes through a shell: the path is one argument, whatever it holds.
//
// The new process is a grandchild: the child calls setsid() (a session and
// process group of its own, so it outlives us and gets none of our terminal's
// signals), forks the program and exits at once. We reap only that child, so
// nothing is left as a zombie and no other child's status is touched. A pipe
// that closes on exec tells whether the exec worked: it reaches end-of-file
// with nothing written when it did, and carries the errno when it did not.
//
// What cannot be launched: no such entry (B_ENTRY_NOT_FOUND), a directory
// (B_IS_A_DIRECTORY: opening directories is the file manager's own job), a
// device, pipe or socket (B_NOT_SUPPORTED), a failed fork or exec, or no
// xdg-open on the PATH (B_LAUNCH_FAILED).
#include "Roster.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Entry.h"
#include "KitEnvironment.h"
#include "Path.h"
#include "TraceOutput.h"

namespace {

BRoster sRoster;

// Records the children write into the pipe.
struct Report {
	char tag;    // 'P': the program's pid follows; 'E': an errno follows
	int32 value;
};

// Only async-signal-safe calls from here on: the parent may have had other
// threads, whose locks the child inherits in whatever state they were.
[[noreturn]] void run_child(int reportFd, const char* program, char* const* argv, char* const* envp)
{
	setsid();
	pid_t pid = fork();
	if (pid != 0) {
		Report report = pid > 0 ? Report {'P', pid} : Report {'E', errno};
		ssize_t ignored = write(reportFd, &report, sizeof(report));
		(void)ignored;
		_exit(0);
	}
	// The program starts with default signal handling and mask, and input
	// from /dev/null rather than our terminal.
	struct sigaction defaults;
	memset(&defaults, 0, sizeof(defaults));
	defaults.sa_handler = SIG_DFL;
	for (int sig = 1; sig < NSIG; sig++)
		sigaction(sig, &defaults, nullptr);
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
	// Our standard output is the trace pipe; the program gets the real one.
	int output = trace_original_output();
	if (output >= 0)
		dup2(output, STDOUT_FILENO);
	int devNull = open("/dev/null", O_RDONLY);
	if (devNull >= 0 && devNull != STDIN_FILENO) {
		dup2(devNull, STDIN_FILENO);
		close(devNull);
	}
#ifdef SYS_close_range
	// Descriptors we hold must not leak into the program.
	syscall(SYS_close_range, 3, ~0U, 4 /* CLOSE_RANGE_CLOEXEC */);
#endif
	execve(program, argv, envp);
	Report report {'E', errno};
	ssize_t ignored = write(reportFd, &report, sizeof(report));
	(void)ignored;
	_exit(127);
}

// The absolute path of a program found on PATH, or "".
std::string find_on_path(const char* name)
{
	const char* path = getenv("PATH");
	std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
	// One candidate built by appending: assigning "." to a string here makes
	// GCC 12 report a false -Wrestrict overlap once it is inlined.
	std::string candidate;
	size_t start = 0;
	while (start <= dirs.size()) {
		size_t end = dirs.find(':', start);
		if (end == std::string_view::npos)
			end = dirs.size();
		std::string_view dir = dirs.substr(start, end - start);
		candidate.clear();
		candidate.append(dir.empty() ? std::string_view(".") : dir);
		candidate += '/';
		candidate += name;
		struct stat st;
		if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)
			&& access(candidate.c_str(), X_OK) == 0)
			return candidate;
		start = end + 1;
	}
	return "";
}

status_t spawn_detached(const std::string& program, const std::vector<std::string>& args,
	team_id* team)
{
	std::vector<char*> argv;
	argv.reserve(args.size() + 1);
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	// Built here: the child may not allocate.
	std::vector<std::string> environment = kit_private::LaunchEnvironment();
	std::vector<char*> envp;
	envp.reserve(environment.size() + 1);
	for (std::string& entry : environment)
		envp.push_back(entry.data());
	envp.push_back(nullptr);

	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0)
		return status_from_errno();
	pid_t child = fork();
	if (child == 0)
		run_child(fds[1], program.c_str(), argv.data(), envp.data());
	int forkError = errno;
	close(fds[1]);
	if (child < 0) {
		close(fds[0]);
		return forkError == EAGAIN || forkError == ENOMEM ? B_NO_MEMORY : B_LAUNCH_FAILED;
	}

	pid_t programPid = -1;
	bool failed = false;
	Report report;
	for (;;) {
		ssize_t got = read(fds[0], &report, sizeof(report));
		if (got < 0 && errno == EINTR)
			continue;
		if (got != static_cast<ssize_t>(sizeof(report)))
			break;   // end of file: the exec worked (or both children are gone)
		if (report.tag == 'P')
			programPid = report.value;
		else
			failed = true;
	}
	close(fds[0]);
	while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
	}
	if (failed || programPid < 0)
		return B_LAUNCH_FAILED;
	if (team != nullptr)
		*team = programPid;
	return B_OK;
}

} // namespace

const BRoster* be_roster = &sRoster;

BRoster::BRoster() {}

BRoster::~BRoster() {}

status_t BRoster::Launch(const entry_ref* ref, const BMessage* initialMessage, team_id* team) const
{
	return Launch(ref, 0, nullptr, team);
}

// args are passed to an executable as its arguments after its path; a file
// opened with xdg-open gets none of them.
status_t BRoster::Launch(const entry_ref* ref, int argc, const char* const* args,
	team_id* team) const
{
	if (ref == nullptr || ref->name == nullptr || argc < 0 || (argc > 0 && args == nullptr))
		return B_BAD_VALUE;
	BEntry entry(ref, true);
	status_t status = entry.InitCheck();
	if (status != B_OK)
		return status;
	if (!entry.Exists())
		return B_ENTRY_NOT_FOUND;
	BPath path;
	status = entry.GetPath(&path);
	if (status != B_OK)
		return status;
	struct stat st;
	if (stat(path.Path(), &st) != 0)
		return status_from_errno();
	if (S_ISDIR(st.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(st.st_mode))
		return B_NOT_SUPPORTED;

	std::vector<std::string> argv;
	std::string program;
	if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
		program = path.Path();
		argv.push_back(program);
		for (int i = 0; i < argc; i++) {
			if (args[i] != nullptr)
				argv.push_back(args[i]);
		}
	} else {
		program = find_on_path("xdg-open");
		if (program.empty())
			return B_LAUNCH_FAILED;
		argv.push_back("xdg-open");
		argv.push_back(path.Path());
	}
	return spawn_detached(program, argv, team);
}
