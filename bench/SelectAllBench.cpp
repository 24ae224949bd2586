// "All" on a pane of many rows in the running application (headless): how
// long the window stays blocked, against the floor of the list's own work.
//
//   blocked: from posting "All" until the window has handled the selection
//   it makes, the longest wait of another thread for the window's lock (a
//   click or a key waits that long before it is handled)
//   floor:   the column list alone selecting the same rows and posting its
//   selection message, on the window's thread with the window locked
//
// VANTO_BENCH_ROWS sets the number of entries (1,000,000 by default); the
// fixture lives in the temporary directory and is removed at the end. The
// trace lines go through the trace output, as in the program, to /dev/null;
// the figures to stderr.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <Application.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <OS.h>
#include <TestDisplay.h>
#include <TraceOutput.h>

#include "MessageCodes.h"
#include "BenchFixture.h"
#include "Rorivav.h"
#include "VantoApplication.h"
#include "VantoWindow.h"

namespace {

std::string make_directory(int files)
{
	std::string templ = (std::filesystem::temp_directory_path() / "vanto-bench-XXXXXX").string();
	std::string path = mkdtemp(templ.data());
	for (int i = 0; i < files; i++) {
		std::string name = path + "/file-" + std::to_string(i);
		int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		if (fd >= 0)
			close(fd);
	}
	return path;
}

void wait_listed(Rorivav* pane, int32 before)
{
	bench::RunningVanto::WaitListed(pane, before);
}

// The longest wait for the window's lock from here until done() holds.
template<typename Done>
bigtime_t longest_block(VantoWindow* window, Done done)
{
	bigtime_t longest = 0;
	for (;;) {
		bigtime_t asked = system_time();
		if (!window->Lock())
			break;
		longest = std::max(longest, system_time() - asked);
		bool finished = done();
		window->Unlock();
		if (finished)
			break;
		snooze(200);
	}
	return longest;
}

}  // namespace

int main()
{
	kit_test::UseHeadless(1024, 768);
	int rows = 1000000;
	if (const char* text = getenv("VANTO_BENCH_ROWS"))
		rows = std::max(1, atoi(text));
	fprintf(stderr, "making %d entries\n", rows);
	std::string path = make_directory(rows);

	// The trace lines go as in Vanto's main: through the trace output, a
	// write per line or per gathered lines, to /dev/null here.
	fflush(stdout);
	int devnull = open("/dev/null", O_WRONLY);
	dup2(devnull, STDOUT_FILENO);
	start_trace_output();

	// The rows' directory goes once the application has (declared before it).
	struct RemoveAfter {
		std::string path;
		~RemoveAfter()
		{
			std::error_code ec;
			std::filesystem::remove_all(path, ec);
		}
	} removeAfter{path};
	bench::RunningVanto vanto;
	VantoWindow* window = vanto.Window();

	entry_ref ref;
	get_ref_for_path(path.c_str(), &ref);
	int32 before = FileWindow->CompletedListings();
	if (window->Lock()) {
		FileWindow->GetDirectory(ref);
		window->Unlock();
	}
	wait_listed(FileWindow, before);
	kit_test::WaitForIdle(600000000);

	// Floor: the list alone, twice (the first pass warms the rows up).
	bigtime_t floor = 0;
	for (int pass = 0; pass < 2; pass++) {
		if (!window->Lock())
			break;
		ColumnListView* list = FileWindow->fileList;
		list->SetSelectionMessage(nullptr);
		bigtime_t start = system_time();
		list->Select(1, list->CountItems() - 1, false);
		BMessage message(MLFS);
		for (int32 i = 0;; i++) {
			int32 index = list->CurrentSelection(i);
			if (index < 0)
				break;
			message.AddInt32("index", index);
		}
		window->PostMessage(&message, (BHandler*)nullptr);
		floor = system_time() - start;
		list->DeselectAll();
		list->SetSelectionMessage(new BMessage(MLFS));
		window->Unlock();
		kit_test::WaitForIdle(600000000);
	}

	if (window->Lock()) {
		window->activePane = 1;
		window->leftCount = 0;
		window->Unlock();
	}
	bigtime_t start = system_time();
	window->PostMessage(MSAL);
	bigtime_t blocked = longest_block(window, [&] {
		return window->leftCount == rows && window->Side(1).generation == FileWindow->Generation();
	});
	bigtime_t total = system_time() - start;
	kit_test::WaitForIdle(600000000);

	fprintf(stderr, "rows: %d\n", rows);
	fprintf(stderr, "floor: the list selects them and posts its message: %.1f ms\n",
		floor / 1000.0);
	fprintf(stderr, "\"All\": the window blocked for at most %.1f ms (%.1fx the floor), "
		"the selection remembered after %.1f ms (%.1fx)\n", blocked / 1000.0,
		double(blocked) / std::max<bigtime_t>(floor, 1), total / 1000.0,
		double(total) / std::max<bigtime_t>(floor, 1));
	return 0;
}
