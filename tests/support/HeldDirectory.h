// A directory that the kernel keeps locked until the test lets it go, as a
// hung or very slow file system would: a thread of the fixture reads the
// directory (getdents64) into a page that is not there yet and that
// userfaultfd makes wait, so the read stops inside the kernel with the
// directory's lock held for reading. A call that creates, removes or renames
// an entry in it then waits in the kernel (state D) until Release(). While
// one waits, a look-up of a name the kernel has not cached waits as well (a
// waiting writer holds back new readers): look at the directory's entries
// only after Release().
//
// userfaultfd for faults in the kernel needs root (or CAP_SYS_PTRACE, or
// vm.unprivileged_userfaultfd = 1); Held() is false elsewhere, with Why().
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

class HeldDirectory {
public:
	explicit HeldDirectory(const std::string& path)
	{
		fFaults = (int)syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK);
		if (fFaults < 0) {
			fWhy = std::string("no userfaultfd: ") + strerror(errno);
			return;
		}
		uffdio_api api = {};
		api.api = UFFD_API;
		if (ioctl(fFaults, UFFDIO_API, &api) != 0) {
			fWhy = std::string("userfaultfd refuses its API: ") + strerror(errno);
			return;
		}
		fPage = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (fPage == MAP_FAILED) {
			fPage = nullptr;
			fWhy = "no page";
			return;
		}
		uffdio_register reg = {};
		reg.range.start = (unsigned long)fPage;
		reg.range.len = kPage;
		reg.mode = UFFDIO_REGISTER_MODE_MISSING;
		if (ioctl(fFaults, UFFDIO_REGISTER, &reg) != 0) {
			fWhy = std::string("userfaultfd takes no page: ") + strerror(errno);
			return;
		}
		fDir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fDir < 0) {
			fWhy = "the directory does not open";
			return;
		}
		fReader = std::thread([this] { syscall(SYS_getdents64, fDir, fPage, kPage); });
		// The read has stopped on the page, the lock held, once its fault
		// arrives; a guard against a hang, not a measure.
		pollfd p = {fFaults, POLLIN, 0};
		uffd_msg message;
		if (poll(&p, 1, 60 * 1000) != 1 || read(fFaults, &message, sizeof(message)) <= 0
			|| message.event != UFFD_EVENT_PAGEFAULT) {
			fWhy = "the read of the directory never stopped";
			Release();
			return;
		}
		fHeld = true;
	}
	~HeldDirectory()
	{
		Release();
		if (fPage != nullptr)
			munmap(fPage, kPage);
		if (fFaults >= 0)
			close(fFaults);
	}
	HeldDirectory(const HeldDirectory&) = delete;
	HeldDirectory& operator=(const HeldDirectory&) = delete;

	bool Held() const { return fHeld; }
	const std::string& Why() const { return fWhy; }

	// Hands the read its page: the directory is free again once the reader
	// has finished.
	void Release()
	{
		if (fReader.joinable()) {
			uffdio_zeropage zero = {};
			zero.range.start = (unsigned long)fPage;
			zero.range.len = kPage;
			ioctl(fFaults, UFFDIO_ZEROPAGE, &zero);
			fReader.join();
		}
		if (fDir >= 0)
			close(fDir);
		fDir = -1;
		fHeld = false;
	}

	// How many threads of this process wait in the kernel (state D) inside
	// the system call of that number.
	static int ThreadsWaitingIn(long call)
	{
		int n = 0;
		std::error_code ec;
		for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
			std::ifstream stat(task.path() / "stat");
			std::string line;
			std::getline(stat, line);
			size_t paren = line.rfind(')');
			if (paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] != 'D')
				continue;
			std::ifstream calls(task.path() / "syscall");
			long number = -1;
			if (calls >> number && number == call)
				n++;
		}
		return n;
	}

private:
	const size_t kPage = (size_t)sysconf(_SC_PAGESIZE);

	int fFaults = -1;
	void* fPage = nullptr;
	int fDir = -1;
	std::thread fReader;
	bool fHeld = false;
	std::string fWhy;
};
