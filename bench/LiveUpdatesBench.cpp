// Live updates in the running application (headless), each figure against a
// floor measured in the same run:
//
//   latency  from a file's creation by another thread to its row in the
//            pane, median and 90th percentile of 200 creations; floor: the
//            same creation to its notice reaching a bare looper
//   burst    100,000 files created, then removed, in the shown directory by
//            another thread: the time until the pane is exact again, and
//            the longest the window's lock stays out of reach meanwhile (a
//            click, a key or a redraw waits that long); floor: the pane's
//            listing of the same 100,000 entries
// VANTO_BENCH_PARTS picks parts (comma-separated, all by default);
// VANTO_BENCH_BURST sets the count, VANTO_BENCH_PACE the removals a
// millisecond (as fast as they go by default). EnterBench measures entering a large
// directory. Fixtures live in
// the temporary directory (TMPDIR=/dev/shm makes them quicker to build) and
// are removed at the end. Trace lines go to /dev/null (VANTO_BENCH_TRACE: to
// that file), figures to stderr. To profile the removal phase alone, see
// perf_control.
#include <fcntl.h>
#include <sys/resource.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Application.h>
#include <ColumnListView.h>
#include <Directory.h>
#include <Entry.h>
#include <Looper.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <OS.h>
#include <TestDisplay.h>

#include "FrameProbe.h"
#include "BenchFixture.h"
#include "Rorivav.h"
#include "VantoApplication.h"
#include "VantoWindow.h"

namespace {

std::string new_directory()
{
	std::string templ = (std::filesystem::temp_directory_path() / "vanto-live-XXXXXX").string();
	return mkdtemp(templ.data());
}

void make_files(const std::string& dir, int count, const char* prefix = "f")
{
	for (int i = 0; i < count; i++) {
		std::string name = dir + "/" + prefix + std::to_string(i);
		int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		if (fd >= 0)
			close(fd);
	}
}

bool wanted(const char* part)
{
	const char* parts = getenv("VANTO_BENCH_PARTS");
	if (parts == nullptr)
		return true;
	std::string list = std::string(",") + parts + ",";
	return list.find(std::string(",") + part + ",") != std::string::npos;
}

int count_from(const char* variable, int fallback, int least = 1)
{
	const char* text = getenv(variable);
	return text != nullptr ? std::max(least, atoi(text)) : fallback;
}

// CPU time of the whole process but the calling thread (the one that makes
// the changes): what handling them costs Vanto.
bigtime_t others_cpu()
{
	struct rusage all, mine;
	getrusage(RUSAGE_SELF, &all);
	getrusage(RUSAGE_THREAD, &mine);
	auto micro = [](const struct timeval& t) { return (bigtime_t)t.tv_sec * 1000000 + t.tv_usec; };
	return micro(all.ru_utime) + micro(all.ru_stime) - micro(mine.ru_utime) - micro(mine.ru_stime);
}

// CPU time of each live thread of the process, in microseconds, by thread
// id (name, time), from /proc's per-thread scheduler figures.
std::map<pid_t, std::pair<std::string, bigtime_t>> threads_cpu()
{
	std::map<pid_t, std::pair<std::string, bigtime_t>> threads;
	std::error_code ec;
	for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
		std::ifstream comm(task.path() / "comm"), sched(task.path() / "schedstat");
		std::string name;
		unsigned long long ns = 0;
		if (std::getline(comm, name) && (sched >> ns))
			threads[atoi(task.path().filename().c_str())] = {name, (bigtime_t)(ns / 1000)};
	}
	return threads;
}

// Where a phase's CPU went, by thread name; threads that ended meanwhile
// (the listings') count under "ended".
std::string cpu_by_thread(const std::map<pid_t, std::pair<std::string, bigtime_t>>& before,
	bigtime_t total)
{
	std::map<std::string, bigtime_t> byName;
	bigtime_t seen = 0;
	for (const auto& [tid, now] : threads_cpu()) {
		auto was = before.find(tid);
		bigtime_t spent = now.second - (was != before.end() ? was->second.second : 0);
		if (tid == gettid() || spent <= 0)
			continue;
		byName[now.first] += spent;
		seen += spent;
	}
	byName["ended"] = std::max<bigtime_t>(total - seen, 0);
	std::string text;
	for (const auto& [name, spent] : byName) {
		if (spent >= 1000)
			text += " " + name + " " + std::to_string(spent / 1000) + " ms;";
	}
	return text;
}

int32 rows_of(VantoWindow* window, Rorivav* pane)
{
	int32 rows = -1;
	if (window->Lock()) {
		rows = pane->fileList->CountItems();
		window->Unlock();
	}
	return rows;
}

void wait_listed(Rorivav* pane, int32 before)
{
	bench::RunningVanto::WaitListed(pane, before, 500);
}

// Moves pane to path on the calling thread with the window locked, as the
// window's own thread does for a typed path; returns how long that took.
bigtime_t enter(VantoWindow* window, Rorivav* pane, const std::string& path)
{
	entry_ref ref;
	get_ref_for_path(path.c_str(), &ref);
	bigtime_t start = system_time();
	if (window->Lock()) {
		pane->GetDirectory(ref);
		window->Unlock();
	}
	return system_time() - start;
}

// A bare looper that notes when a creation notice arrives.
class Witness : public BLooper {
public:
	Witness() : BLooper("witness") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_NODE_MONITOR || message->GetInt32("opcode", 0) != B_ENTRY_CREATED)
			return;
		std::lock_guard<std::mutex> guard(fLock);
		fLast = message->GetString("name", "");
		fAt = system_time();
		fChanged.notify_all();
	}
	bigtime_t WaitFor(const std::string& name)
	{
		std::unique_lock<std::mutex> guard(fLock);
		fChanged.wait(guard, [&] { return fLast == name; });
		return fAt;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::string fLast;
	bigtime_t fAt = 0;
};

double median(std::vector<bigtime_t> values, double at = 0.5)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	return values[std::min(values.size() - 1, (size_t)(at * values.size()))] / 1000.0;
}

void latency(VantoWindow* window)
{
	std::string dir = new_directory();
	make_files(dir, 1000, "old");
	int32 before = FileWindow->CompletedListings();
	enter(window, FileWindow, dir);
	wait_listed(FileWindow, before);
	kit_test::WaitForIdle(60000000);

	// Floor: the same creations seen by a bare looper watching the directory.
	Witness* witness = new Witness;
	witness->Run();
	BDirectory watched(dir.c_str());
	node_ref node;
	watched.GetNodeRef(&node);
	watch_node(&node, B_WATCH_DIRECTORY, witness);
	std::vector<bigtime_t> floor, pane;
	const int kSamples = 200;
	for (int i = 0; i < kSamples; i++) {
		std::string name = "w" + std::to_string(i);
		bigtime_t start = system_time();
		make_files(dir, 1, name.c_str());
		floor.push_back(witness->WaitFor(name + "0") - start);
	}
	stop_watching(witness);
	if (witness->Lock())
		witness->Quit();

	while (rows_of(window, FileWindow) != 1000 + kSamples + 1)
		snooze(500);
	entry_ref dirRef;
	get_ref_for_path(dir.c_str(), &dirRef);
	BEntry dirEntry(&dirRef);
	node_ref dirNode;
	dirEntry.GetNodeRef(&dirNode);
	auto shown = [&](const std::string& name) {
		bool found = false;
		if (window->Lock()) {
			found = FileWindow->RowForEntry(entry_ref(dirNode.device, dirNode.node,
				name.c_str())) != nullptr;
			window->Unlock();
		}
		return found;
	};
	for (int i = 0; i < kSamples; i++) {
		std::string name = "p" + std::to_string(i);
		bigtime_t start = system_time();
		make_files(dir, 1, name.c_str());
		while (!shown(name + "0"))
			snooze(50);
		pane.push_back(system_time() - start);
	}
	fprintf(stderr, "latency: creation to row: median %.2f ms, 90%% %.2f ms; floor (creation "
		"to notice): median %.2f ms; %.1fx the floor\n", median(pane), median(pane, 0.9),
		median(floor), median(pane) / std::max(median(floor), 0.001));
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}

// VANTO_BENCH_PERF_CTL and VANTO_BENCH_PERF_ACK: the control and ack fifos
// of `perf record -D -1 --control=fifo:CTL,ACK`, so that a profile covers
// the removal phase alone.
void perf_control(const char* command)
{
	const char* control = getenv("VANTO_BENCH_PERF_CTL");
	if (control == nullptr)
		return;
	int fd = open(control, O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return;
	(void)!write(fd, command, strlen(command));
	close(fd);
	const char* ack = getenv("VANTO_BENCH_PERF_ACK");
	int answer = ack != nullptr ? open(ack, O_RDONLY | O_CLOEXEC) : -1;
	if (answer >= 0) {
		char reply[8];
		(void)!read(answer, reply, sizeof(reply));
		close(answer);
	}
}

void burst(VantoWindow* window, Ticker* ticker, int count)
{
	std::string dir = new_directory();
	int32 before = FileWindow->CompletedListings();
	enter(window, FileWindow, dir);
	wait_listed(FileWindow, before);
	kit_test::WaitForIdle(60000000);

	int32 listingsBefore = FileWindow->CompletedListings();
	Frames createProbe(window, ticker);
	auto createThreads = threads_cpu();
	bigtime_t cpuStart = others_cpu();
	bigtime_t start = system_time();
	make_files(dir, count);
	bigtime_t made = system_time() - start;
	while (rows_of(window, FileWindow) != count + 1 || FileWindow->RunningListings() != 0)
		snooze(500);
	bigtime_t created = system_time() - start;
	bigtime_t createCpu = others_cpu() - cpuStart;
	std::string createSpread = cpu_by_thread(createThreads, createCpu);
	bigtime_t createBlocked = 0, createGap = 0;
	createProbe.Stop(&createGap, &createBlocked);
	int32 relistings = FileWindow->CompletedListings() - listingsBefore;

	// Floor: the pane's own listing of those entries.
	kit_test::WaitForIdle(60000000);
	before = FileWindow->CompletedListings();
	bigtime_t listStart = system_time();
	bigtime_t listCpuStart = others_cpu();
	if (window->Lock()) {
		FileWindow->UpdateFileList();
		window->Unlock();
	}
	wait_listed(FileWindow, before);
	bigtime_t listing = system_time() - listStart;
	bigtime_t listingCpu = others_cpu() - listCpuStart;
	kit_test::WaitForIdle(60000000);

	// What the frame probe itself costs a second, with nothing else to do:
	// taken off the CPU of the phases it watches.
	bigtime_t idleCpuStart = others_cpu();
	bigtime_t idleStart = system_time();
	{
		Frames idleProbe(window, ticker);
		snooze(1000000);
	}
	double probePerSecond = double(others_cpu() - idleCpuStart) / (system_time() - idleStart);
	kit_test::WaitForIdle(60000000);

	listingsBefore = FileWindow->CompletedListings();
	perf_control("enable\n");
	Frames removeProbe(window, ticker);
	auto removeThreads = threads_cpu();
	cpuStart = others_cpu();
	start = system_time();
	// VANTO_BENCH_PACE: removals a millisecond at most (0: as fast as they go),
	// for a program that removes at a pace the pane keeps up with.
	int pace = count_from("VANTO_BENCH_PACE", 0, 0);
	for (int i = 0; i < count; i++) {
		unlink((dir + "/f" + std::to_string(i)).c_str());
		if (pace > 0 && i % pace == pace - 1) {
			while (system_time() - start < (bigtime_t)(i + 1) * 1000 / pace)
				snooze(100);
		}
	}
	bigtime_t unlinked = system_time() - start;
	while (rows_of(window, FileWindow) != 1 || FileWindow->RunningListings() != 0)
		snooze(500);
	bigtime_t removed = system_time() - start;
	bigtime_t removeCpu = others_cpu() - cpuStart;
	perf_control("disable\n");
	std::string removeSpread = cpu_by_thread(removeThreads, removeCpu);
	bigtime_t removeBlocked = 0, removeGap = 0;
	removeProbe.Stop(&removeGap, &removeBlocked);
	int32 removeRelistings = FileWindow->CompletedListings() - listingsBefore;

	fprintf(stderr, "burst of %d: creating took %.0f ms, the pane exact after %.0f ms "
		"(%d re-listings), longest frame gap %.1f ms, window's lock out of reach at most %.1f ms\n",
		count, made / 1000.0, created / 1000.0, (int)relistings, createGap / 1000.0,
		createBlocked / 1000.0);
	fprintf(stderr, "burst of %d: removing took %.0f ms, the pane exact after %.0f ms "
		"(%d re-listings), longest frame gap %.1f ms, window's lock out of reach at most %.1f ms\n",
		count, unlinked / 1000.0, removed / 1000.0, (int)removeRelistings, removeGap / 1000.0,
		removeBlocked / 1000.0);
	fprintf(stderr, "burst: CPU of the creations by thread:%s\nburst: CPU of the removals by "
		"thread:%s\n", createSpread.c_str(), removeSpread.c_str());
	bigtime_t removeNet = std::max<bigtime_t>(removeCpu - probePerSecond * removed, 0);
	bigtime_t createNet = std::max<bigtime_t>(createCpu - probePerSecond * created, 0);
	fprintf(stderr, "burst: floor, the pane listing the %d entries: %.0f ms, %.0f ms of CPU; "
		"every row's removal handled in %.2fx that time (exact %.0f ms after the last "
		"unlink), %.2fx that CPU; the creations in %.2fx that CPU\n", count, listing / 1000.0,
		listingCpu / 1000.0, double(removed) / listing,
		std::max<bigtime_t>(removed - unlinked, 0) / 1000.0,
		double(removeCpu) / std::max<bigtime_t>(listingCpu, 1),
		double(createCpu) / std::max<bigtime_t>(listingCpu, 1));
	fprintf(stderr, "burst: the frame probe alone costs %.0f ms of CPU a second; net of it, "
		"the removals took %.0f ms of CPU (%.2fx the listing's), the creations %.0f ms (%.2fx)\n",
		probePerSecond * 1000.0, removeNet / 1000.0,
		double(removeNet) / std::max<bigtime_t>(listingCpu, 1), createNet / 1000.0,
		double(createNet) / std::max<bigtime_t>(listingCpu, 1));
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}

}  // namespace

int main()
{
	kit_test::UseHeadless(1024, 768);
	fflush(stdout);
	// VANTO_BENCH_TRACE names a file for the trace lines, to see what a slow run did.
	const char* trace = getenv("VANTO_BENCH_TRACE");
	int devnull = trace != nullptr ? open(trace, O_WRONLY | O_CREAT | O_TRUNC, 0644)
		: open("/dev/null", O_WRONLY);
	dup2(devnull, STDOUT_FILENO);

	bench::RunningVanto vanto;
	VantoWindow* window = vanto.Window();
	Ticker* ticker = new Ticker;
	if (window->Lock()) {
		window->AddChild(ticker);
		window->Unlock();
	}

	if (wanted("latency"))
		latency(window);
	if (wanted("burst"))
		burst(window, ticker, count_from("VANTO_BENCH_BURST", 100000));
	return 0;
}
