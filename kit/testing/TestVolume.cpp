// Root's capability and private mounts for tests (TestVolume.h).
#include "TestVolume.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace kit_test {

namespace {

const int kCapSysAdmin = 21;

// Tests the effective capability mask rather than the uid, as root in a container may lack the
// capability. The mask is hexadecimal: 0000000000200000 shifted right by 21 leaves 1. If the file
// cannot be read, the answer is false.
bool HasSysAdmin()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("CapEff:", 0) == 0)
			return (std::stoull(line.substr(7), nullptr, 16) >> kCapSysAdmin & 1) != 0;
	}
	return false;
}

// In the child: writes text to a file of /proc/self, with calls that are
// safe after fork in a process with threads.
bool WriteProcFile(const char* path, const char* text)
{
	int fd = open(path, O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	size_t length = strlen(text);
	// The kernel takes an id map in a single write, so a partial one counts as failure and is not
	// continued.
	bool written = write(fd, text, length) == (ssize_t)length;
	close(fd);
	return written;
}

// Crosses the pipe as raw bytes, so it must stay plain data without pointers.
struct ChildFailure {
	char step;   // 0: mounted
	int error;
};

// In the child, which has one thread: the namespaces, then the mount.
ChildFailure MountInChild(bool root, const std::string& uidMap, const std::string& gidMap,
	const char* type, const char* at, const char* options)
{
	// For a user who is not root, the new user namespace grants the capability that the mounts
	// below need.
	if (unshare(CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER)) != 0)
		return {'u', errno};
	// The order matters: without privilege, gid_map can be written only after setgroups is denied.
	if (!root
		&& (!WriteProcFile("/proc/self/uid_map", uidMap.c_str())
			|| !WriteProcFile("/proc/self/setgroups", "deny")
			|| !WriteProcFile("/proc/self/gid_map", gidMap.c_str())))
		return {'i', errno};
	// Nothing of this namespace reaches the one it came from.
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return {'p', errno};
	if (mount(type, at, type, 0, options) != 0)
		return {'m', errno};
	return {0, 0};
}

std::string Describe(ChildFailure failure, bool root, const char* type)
{
	const char* step = "the child ended";
	switch (failure.step) {
		case 'u': step = root ? "no mount namespace" : "no user namespace"; break;
		case 'i': step = "cannot map the user into its namespace"; break;
		case 'p': step = "cannot make the mounts private"; break;
		case 'm': step = "cannot mount"; break;
	}
	return std::string(step) + " for a " + type + " (" + strerror(failure.error) + ")";
}

}   // namespace

std::string WhyNotRoot(const char* what)
{
	if (HasSysAdmin())
		return "";
	return std::string("needs root: ") + what + " (uid " + std::to_string(geteuid())
		+ " without CAP_SYS_ADMIN)";
}

PrivateVolume::PrivateVolume(const std::string& directory, const char* type, const char* options)
{
	bool root = HasSysAdmin();
	// Everything the child needs, made before the fork.
	std::string uidMap = std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1\n";
	// Each map reads inside id, outside id, count: gid 1000 gives "1000 1000 1", so ids look the
	// same on both sides.
	std::string gidMap = std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1\n";
	const char* at = directory.c_str();
	int report[2], hold[2];
	if (pipe2(report, O_CLOEXEC) != 0)
		fError = "no pipe";
	else if (pipe2(hold, O_CLOEXEC) != 0) {
		close(report[0]);
		close(report[1]);
		fError = "no pipe";
	}
	if (!fError.empty())
		return;
	pid_t child = fork();
	if (child == 0) {
		close(report[0]);
		// If the child kept this write end, its read below would never see the end of the pipe.
		close(hold[1]);
		ChildFailure failure = MountInChild(root, uidMap, gidMap, type, at, options);
		if (write(report[1], &failure, sizeof(failure)) != sizeof(failure))
			_exit(1);
		close(report[1]);
		char byte;
		// Nothing is ever written to hold: the read returns when the parent closes its end or
		// dies, and the mount goes with the child.
		while (read(hold[0], &byte, 1) < 0 && errno == EINTR) {
		}
		// _exit skips the exit handlers and stdio buffers copied from the parent.
		_exit(0);
	}
	// Otherwise the read below would wait forever on a child that died without reporting.
	close(report[1]);
	close(hold[0]);
	if (child < 0) {
		close(report[0]);
		close(hold[1]);
		fError = "cannot fork";
		return;
	}
	fChild = child;
	fHold = hold[1];
	// 'x' stays in place when no report arrives and matches no case in Describe, which then says
	// that the child ended.
	ChildFailure failure = {'x', 0};
	ssize_t got;
	while ((got = read(report[0], &failure, sizeof(failure))) < 0 && errno == EINTR) {
	}
	close(report[0]);
	if (got == sizeof(failure) && failure.step == 0) {
		// directory is appended as it is, so it must be absolute: child 4242 and "/tmp/v" give
		// "/proc/4242/root/tmp/v".
		fPath = "/proc/" + std::to_string(child) + "/root" + directory;
		return;
	}
	fError = Describe(failure, root, type);
	Unmount();
}

PrivateVolume::~PrivateVolume() { Unmount(); }

// The pipe is closed before the wait, since the child exits only then; the other order would hang.
// Resetting both fields makes a second call, such as the destructor's, do nothing.
void PrivateVolume::Unmount()
{
	fPath.clear();
	if (fHold >= 0)
		close(fHold);
	fHold = -1;
	if (fChild > 0) {
		while (waitpid(fChild, nullptr, 0) < 0 && errno == EINTR) {
		}
	}
	fChild = -1;
}

}   // namespace kit_test
