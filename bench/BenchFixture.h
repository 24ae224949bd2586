// Fixtures and helpers the application benchmarks share: a mixed directory
// (files of a few sizes, directories, symbolic links to files and to
// directories), the floor of reading it (getdents64 and one statx per
// entry), and the running application with its two panes.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <ColumnListView.h>
#include <Entry.h>
#include <OS.h>
#include <TestDisplay.h>

#include "Rorivav.h"
#include "VantoApplication.h"
#include "VantoWindow.h"

namespace bench {

// A new directory under TMPDIR with entries entries: of every 20, 14 files
// (a third of them with bytes), 4 directories and 2 symbolic links, one to a
// file and one to a directory. Removed with remove_directory.
inline std::string make_mixed_directory(int entries)
{
	std::string templ = (std::filesystem::temp_directory_path() / "vanto-bench-XXXXXX").string();
	std::string path = mkdtemp(templ.data());
	int dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	char name[64];
	for (int i = 0; i < entries; i++) {
		int kind = i % 20;
		if (kind < 14) {
			snprintf(name, sizeof(name), "file-%d%s", i, i % 10 == 0 ? ".txt" : "");
			int fd = openat(dirFd, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
			if (fd >= 0) {
				if (i % 3 == 0)
					(void)!write(fd, "some bytes", 10 + i % 7);
				close(fd);
			}
		} else if (kind < 18) {
			snprintf(name, sizeof(name), "dir-%d", i);
			mkdirat(dirFd, name, 0755);
		} else {
			snprintf(name, sizeof(name), "link-%d", i);
			(void)!symlinkat(kind == 18 ? "file-0.txt" : "dir-14", dirFd, name);
		}
	}
	close(dirFd);
	return path;
}

inline std::string make_empty_directory()
{
	std::string templ = (std::filesystem::temp_directory_path() / "vanto-bench-XXXXXX").string();
	return mkdtemp(templ.data());
}

inline void remove_directory(const std::string& path)
{
	std::error_code ec;
	std::filesystem::remove_all(path, ec);
}

// The floor: what any listing must do at least. Returns the entries read.
inline int64 floor_listing(const std::string& path)
{
	int dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dirFd < 0)
		return 0;
	alignas(8) static thread_local char buffer[65536];
	int64 count = 0;
	for (;;) {
		long n = syscall(SYS_getdents64, dirFd, buffer, sizeof(buffer));
		if (n <= 0)
			break;
		for (long pos = 0; pos < n;) {
			struct dirent64* entry = (struct dirent64*)(buffer + pos);
			pos += entry->d_reclen;
			const char* name = entry->d_name;
			if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
				continue;
			struct statx sx;
			if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0)
				count++;
		}
	}
	close(dirFd);
	return count;
}

inline double median(std::vector<double> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Sends the trace lines of the listings to /dev/null; the figures go to
// stderr.
inline void quiet_stdout()
{
	fflush(stdout);
	int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
	dup2(devnull, STDOUT_FILENO);
	close(devnull);
}

// The application, headless, on its own thread, with both panes listed.
class RunningVanto {
public:
	RunningVanto()
	{
		fLoop = std::thread([this] {
			VantoApplication* a = new VantoApplication;
			fApp = a;
			a->Run();
			fApp = nullptr;
			delete a;
		});
		while (fApp.load() == nullptr || FileWindow2 == nullptr)
			snooze(1000);
		kit_test::WaitForWindow("Vanto");
		WaitListed(FileWindow, 0);
		WaitListed(FileWindow2, 0);
		kit_test::WaitForIdle(60000000);
	}

	~RunningVanto()
	{
		fApp.load()->PostMessage(B_QUIT_REQUESTED);
		fLoop.join();
	}

	VantoWindow* Window() const { return fApp.load()->mainWindow; }
	static Rorivav* Pane(int32 pane) { return pane == 1 ? FileWindow : FileWindow2; }

	static void WaitListed(Rorivav* pane, int32 before, bigtime_t poll = 1000)
	{
		while (pane->CompletedListings() <= before || pane->RunningListings() != 0)
			snooze(poll);
	}

	// Moves the panes (1, 2 or 3 for both) to path and waits until they have
	// listed it and the window has drawn it.
	void Show(int32 panes, const std::string& path)
	{
		entry_ref ref;
		get_ref_for_path(path.c_str(), &ref);
		int32 left = FileWindow->CompletedListings();
		int32 right = FileWindow2->CompletedListings();
		if (Window()->Lock()) {
			if (panes & 1)
				FileWindow->GetDirectory(ref);
			if (panes & 2)
				FileWindow2->GetDirectory(ref);
			Window()->Unlock();
		}
		if (panes & 1)
			WaitListed(FileWindow, left);
		if (panes & 2)
			WaitListed(FileWindow2, right);
		kit_test::WaitForIdle(600000000);
	}

	int32 Rows(int32 pane) const
	{
		int32 rows = 0;
		if (Window()->Lock()) {
			rows = Pane(pane)->fileList->CountItems();
			Window()->Unlock();
		}
		return rows;
	}

private:
	std::atomic<VantoApplication*> fApp{nullptr};
	std::thread fLoop;
};

}  // namespace bench
