// A pane's listing against the floor of reading a directory (getdents64 and
// one statx per entry) in the same run, the memory a row costs, and the time
// from start until both panes of the main window have listed.
//
//   bench_listing                       everything
//   bench_listing --benchmark_filter=.. the usual Google Benchmark flags
//
// The listing prints one trace line per entry; stdout goes to /dev/null
// while it runs (the writing still counts), the figures go to stderr.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include <Application.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <OS.h>
#include <TestDisplay.h>

#include "BenchFixture.h"
#include "HelloColumn.h"
#include "Rorivav.h"
#include "VantoApplication.h"
#include "VantoWindow.h"

namespace {

// The fixture directories, removed when the program ends.
struct Fixtures {
	std::map<int, std::string> made;
	~Fixtures()
	{
		std::error_code ec;
		for (const auto& [files, path] : made)
			std::filesystem::remove_all(path, ec);
	}
};
Fixtures sFixtures;

std::string make_directory(int files)
{
	std::map<int, std::string>& made = sFixtures.made;
	auto found = made.find(files);
	if (found != made.end())
		return found->second;
	std::string templ = (std::filesystem::temp_directory_path() / "vanto-bench-XXXXXX").string();
	std::string path = mkdtemp(templ.data());
	for (int i = 0; i < files; i++) {
		std::string name = path + "/file-" + std::to_string(i) + (i % 10 == 0 ? ".txt" : "");
		int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
		if (fd >= 0) {
			if (i % 3 == 0)
				(void)!write(fd, "some bytes", 10);
			close(fd);
		}
	}
	made[files] = path;
	return path;
}

// The floor: what any listing must do at least.
using bench::floor_listing;

void BM_Floor(benchmark::State& state)
{
	std::string path = make_directory(state.range(0));
	for (auto _ : state)
		benchmark::DoNotOptimize(floor_listing(path));
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A pane outside any window: its list takes no lock but its own.
struct BenchPane {
	BenchPane()
	{
		pane = new Rorivav(BRect(0, 0, 400, 300), &container, BMessage('MLFS'), BMessage('MLFI'));
	}
	void Show(const std::string& path)
	{
		entry_ref ref;
		get_ref_for_path(path.c_str(), &ref);
		int32 before = pane->CompletedListings();
		pane->GetDirectory(ref);
		Wait(before);
	}
	void Wait(int32 before)
	{
		while (pane->CompletedListings() <= before || pane->RunningListings() != 0)
			snooze(20);
	}
	Rorivav* pane = nullptr;
	BetterScrollView* container = nullptr;
};

BenchPane* bench_pane()
{
	static BenchPane* pane = new BenchPane;
	return pane;
}

void BM_UpdateFileList(benchmark::State& state)
{
	std::string path = make_directory(state.range(0));
	BenchPane* p = bench_pane();
	p->Show(path);
	for (auto _ : state) {
		int32 before = p->pane->CompletedListings();
		p->pane->UpdateFileList();
		p->Wait(before);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	state.counters["rows"] = p->pane->fileList->CountItems();
}

BENCHMARK(BM_Floor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_UpdateFileList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);

// Heap bytes per row of a listing of 100,000 entries: the rows alone (the
// directory listed but not watched), and with the pane's directory watch,
// whose node monitor remembers every entry's name and node.
void measure_memory()
{
	std::string path = make_directory(100000);
	entry_ref ref;
	get_ref_for_path(path.c_str(), &ref);
	BenchPane* p = bench_pane();

	p->Show(make_directory(10));
	malloc_trim(0);
	size_t before = mallinfo2().uordblks;
	int32 completed = p->pane->CompletedListings();
	p->pane->directory->SetTo(&ref);
	p->pane->UpdateFileList();
	p->Wait(completed);
	size_t rowsOnly = mallinfo2().uordblks - before;
	int32 rows = p->pane->fileList->CountItems();

	p->Show(make_directory(10));
	malloc_trim(0);
	before = mallinfo2().uordblks;
	p->Show(path);
	size_t watched = mallinfo2().uordblks - before;

	fprintf(stderr, "memory: %d rows: %.1f heap bytes per row; %.1f with the directory watch\n",
		(int)rows, double(rowsOnly) / rows, double(watched) / rows);
	fprintf(stderr, "memory: sizeof(DemoItem) = %zu\n", sizeof(DemoItem));
}

// From constructing the application (and with it the main window and both
// panes, which list the boot volume's root) until both panes have handed
// over the rows of a directory of 1,000 entries, asked for as soon as the
// window is up: start-up and a listing of that size, in one figure.
void measure_start()
{
	std::string path = make_directory(1000);
	std::atomic<VantoApplication*> app{nullptr};
	std::atomic<bigtime_t> constructed{0};
	bigtime_t start = system_time();
	std::thread loop([&] {
		VantoApplication* a = new VantoApplication;
		constructed = system_time();
		app = a;
		a->Run();
		app = nullptr;
		delete a;
	});
	while (app.load() == nullptr)
		snooze(20);
	while (!(FileWindow->CompletedListings() > 0 && FileWindow2->CompletedListings() > 0))
		snooze(20);
	bigtime_t rootListed = system_time();

	entry_ref ref;
	get_ref_for_path(path.c_str(), &ref);
	int32 left = FileWindow->CompletedListings();
	int32 right = FileWindow2->CompletedListings();
	bigtime_t asked = system_time();
	VantoWindow* window = app.load()->mainWindow;
	if (window->Lock()) {
		FileWindow->GetDirectory(ref);
		FileWindow2->GetDirectory(ref);
		window->Unlock();
	}
	while (FileWindow->CompletedListings() <= left || FileWindow2->CompletedListings() <= right)
		snooze(20);
	bigtime_t listed = system_time();
	int32 rows = 0;
	if (window->Lock()) {
		rows = FileWindow->fileList->CountItems();
		window->Unlock();
	}

	fprintf(stderr, "start: application and window constructed in %.1f ms\n",
		(constructed - start) / 1000.0);
	fprintf(stderr, "start: both panes listed the root %.1f ms after start\n",
		(rootListed - start) / 1000.0);
	fprintf(stderr, "floor: %.1f ms for the 1,000 entries\n", [&] {
		bigtime_t t = system_time();
		floor_listing(path);
		return (system_time() - t) / 1000.0;
	}());
	fprintf(stderr, "start: both panes listed %d rows of 1,000 entries %.1f ms after start "
		"(%.1f ms for that listing)\n", (int)rows, (listed - start) / 1000.0,
		(listed - asked) / 1000.0);

	app.load()->PostMessage(B_QUIT_REQUESTED);
	loop.join();
}

}  // namespace

int main(int argc, char** argv)
{
	kit_test::UseHeadless(1024, 768);
	// The listings' trace lines go to /dev/null; the table to the real stdout.
	fflush(stdout);
	int saved = dup(STDOUT_FILENO);
	int devnull = open("/dev/null", O_WRONLY);
	dup2(devnull, STDOUT_FILENO);
	// Appending, so that a log file the output goes to is not emptied.
	std::ofstream table("/proc/self/fd/" + std::to_string(saved), std::ios::app);

	measure_start();

	benchmark::Initialize(&argc, argv);
	benchmark::ConsoleReporter reporter;
	reporter.SetOutputStream(&table);
	reporter.SetErrorStream(&std::cerr);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	table.flush();
	measure_memory();
	benchmark::Shutdown();
	return 0;
}
