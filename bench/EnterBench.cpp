// A pane entering a large directory in the running application (headless),
// each figure against a floor measured in the same run:
//
//   frames   the longest gap between two frames of the main window while
//            the left pane enters a directory of N entries through its
//            path field (typed path, Enter: the window's own thread moves
//            the pane and watches the directory) until the rows are drawn;
//            a small view of the window asks for a frame every millisecond.
//            Floor: the longest gap over as long with nothing to do.
//   lock     the longest another thread waits for the window's lock
//            meanwhile (a click or a key waits that long)
//   memory   resident bytes per listed row with both panes on the
//            directory: (RSS with it - RSS with both on an empty one) /
//            rows of both panes
//   leave    the longest frame gap while both panes go back to the empty
//            directory (their rows are freed)
//
// Done for 100,000 and 1,000,000 entries (VANTO_BENCH_COUNTS="100000,1000000"
// sets the list). Fixtures live in the temporary directory (TMPDIR=/dev/shm
// makes them quicker to build) and are removed at the end. Trace lines go
// to /dev/null, figures to stderr.
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Application.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <TestDisplay.h>
#include <TextControl.h>
#include <View.h>

#include "FrameProbe.h"
#include "MessageCodes.h"
#include "BenchFixture.h"
#include "Rorivav.h"
#include "VantoApplication.h"
#include "VantoWindow.h"

namespace {

std::string new_directory()
{
	std::string templ = (std::filesystem::temp_directory_path() / "vanto-enter-XXXXXX").string();
	return mkdtemp(templ.data());
}

void make_files(const std::string& dir, int count)
{
	for (int i = 0; i < count; i++) {
		std::string name = dir + "/f" + std::to_string(i);
		int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		if (fd >= 0)
			close(fd);
	}
}

long resident_bytes()
{
	std::ifstream statm("/proc/self/statm");
	long size = 0, resident = 0;
	statm >> size >> resident;
	return resident * sysconf(_SC_PAGESIZE);
}

void wait_listed(Rorivav* pane, int32 before)
{
	bench::RunningVanto::WaitListed(pane, before, 500);
}

// Types path into the pane's field and commits it, as Enter does: the
// window's thread moves the pane.
void type_path(VantoWindow* window, int32 pane, const std::string& path)
{
	if (window->Lock()) {
		(pane == 1 ? window->leftPathField : window->rightPathField)->SetText(path.c_str());
		window->Unlock();
	}
	window->PostMessage(pane == 1 ? MLTC : MRTC);
}

void move_pane(VantoWindow* window, int32 pane, const std::string& path)
{
	Rorivav* p = pane == 1 ? FileWindow : FileWindow2;
	int32 before = p->CompletedListings();
	type_path(window, pane, path);
	wait_listed(p, before);
	kit_test::WaitForIdle(600000000);
}

void run(VantoWindow* window, Ticker* ticker, int count)
{
	std::string empty = new_directory();
	std::string big = new_directory();
	fprintf(stderr, "making %d entries\n", count);
	make_files(big, count);
	move_pane(window, 1, empty);
	move_pane(window, 2, empty);
	malloc_trim(0);
	long emptyResident = resident_bytes();

	// The first time the directory is shown, as in the measurements that
	// found the freeze.
	bigtime_t gap = 0, lock = 0;
	int32 before = FileWindow->CompletedListings();
	bigtime_t start = system_time();
	{
		Frames frames(window, ticker);
		type_path(window, 1, big);
		wait_listed(FileWindow, before);
		kit_test::WaitForIdle(600000000);
		frames.Stop(&gap, &lock);
	}
	bigtime_t shown = system_time() - start;

	// Floor: as long with nothing going on.
	bigtime_t idleGap = 0;
	{
		Frames frames(window, ticker);
		snooze(std::min<bigtime_t>(shown, 5000000));
		frames.Stop(&idleGap);
	}
	fprintf(stderr, "enter %d: longest frame gap %.1f ms (floor, idle: %.1f ms; %.1fx), window's "
		"lock out of reach at most %.1f ms, shown after %.0f ms\n", count, gap / 1000.0,
		idleGap / 1000.0, double(gap) / std::max<bigtime_t>(idleGap, 1), lock / 1000.0,
		shown / 1000.0);

	move_pane(window, 2, big);
	malloc_trim(0);
	long bigResident = resident_bytes();
	int32 rows = 0;
	if (window->Lock()) {
		rows = FileWindow->fileList->CountItems() + FileWindow2->fileList->CountItems() - 2;
		window->Unlock();
	}
	fprintf(stderr, "memory %d: both panes on it: %.0f bytes resident per listed row (%d rows)\n",
		count, double(bigResident - emptyResident) / std::max(rows, 1), (int)rows);

	{
		Frames frames(window, ticker);
		move_pane(window, 1, empty);
		move_pane(window, 2, empty);
		frames.Stop(&gap);
	}
	fprintf(stderr, "leave %d: both panes back on an empty directory: longest frame gap "
		"%.1f ms\n", count, gap / 1000.0);
	std::error_code ec;
	std::filesystem::remove_all(big, ec);
	std::filesystem::remove_all(empty, ec);
}

}  // namespace

int main()
{
	kit_test::UseHeadless(1024, 768);
	fflush(stdout);
	int devnull = open("/dev/null", O_WRONLY);
	dup2(devnull, STDOUT_FILENO);

	std::vector<int> counts = {100000, 1000000};
	if (const char* text = getenv("VANTO_BENCH_COUNTS")) {
		counts.clear();
		std::stringstream list(text);
		std::string one;
		while (std::getline(list, one, ','))
			counts.push_back(std::max(1, atoi(one.c_str())));
	}

	bench::RunningVanto vanto;
	VantoWindow* window = vanto.Window();
	Ticker* ticker = new Ticker;
	if (window->Lock()) {
		window->AddChild(ticker);
		window->Unlock();
	}

	for (int count : counts)
		run(window, ticker, count);

	return 0;
}
