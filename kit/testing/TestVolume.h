// Test access to what is root's: why a test cannot do something only root
// may, and file systems of a test's own (a small tmpfs to fill, a ramfs
// without attributes) that any user can mount, in namespaces of their own.
#pragma once

#include <sys/types.h>

#include <string>

namespace kit_test {

// Empty when this process may do what needs root (the administrator
// capability, CAP_SYS_ADMIN); else the reason, for GTEST_SKIP() << ...:
// "needs root: <what> (uid 1000 without CAP_SYS_ADMIN)".
std::string WhyNotRoot(const char* what);

// A file system mounted at directory (which must exist) in a mount
// namespace that a child process holds, and a user namespace too when this
// process is not root, so that any user may mount it. Nothing shows outside:
// the process reaches it through Path() (/proc/<child>/root/<directory>),
// and it goes when the object does, or with the process. directory itself,
// as this process sees it, stays the empty directory it was.
class PrivateVolume {
public:
	// type and options as for mount(2): ("tmpfs", "size=1m"), ("ramfs", "mode=755").
	PrivateVolume(const std::string& directory, const char* type, const char* options);
	~PrivateVolume();
	PrivateVolume(const PrivateVolume&) = delete;
	PrivateVolume& operator=(const PrivateVolume&) = delete;

	bool IsMounted() const { return !fPath.empty(); }
	// Why it is not mounted, for GTEST_SKIP() << ...
	const std::string& Error() const { return fError; }
	// Where this process reaches the file system; empty unless mounted.
	const std::string& Path() const { return fPath; }
	std::string Path(const std::string& relative) const { return fPath + "/" + relative; }

	// Lets the child go; what this process still holds open on the file
	// system keeps it until closed.
	void Unmount();

private:
	pid_t fChild = -1;
	int fHold = -1;   // the child waits until this closes
	std::string fPath;
	std::string fError;
};

}   // namespace kit_test
