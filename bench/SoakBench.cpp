// A long session in the running application, as a user drives it: rows
// clicked, the command buttons pressed, names typed into the dialogs. One
// cycle, on two temporary directories:
//
//   "Copy"    a 64 KiB file from the left pane into the right one
//   "Rename"  the copy, in the right pane, to a new name
//   "MakeDir" a new directory in the right pane
//   "Move"    the renamed copy into the left pane
//   "DELETE"  the moved file (left pane) and the new directory (right pane)
//   "About"   the about window opened and closed
//
// which leaves both directories as they were. Every SAMPLE cycles the
// resident set (/proc/self/statm) and its part not backed by files, the
// heap in use and held (mallinfo2), the threads and glibc's arenas are
// written down. The figures are the growth per 100 cycles over the last
// quarter of the run against the first WARM cycles (the floor: what the
// first windows, threads and pages cost) and against the first quarter
// after them: a session whose memory levels off has a late growth near
// nothing, ratios near 0; a steady leak keeps late / early near 1. The
// kit's bounded caches fill over the first few thousand cycles, so only a
// run of ten minutes or more shows the level; the short form checks the
// driver and the early figures.
//
//   VANTO_BENCH_CYCLES=300     cycles (bench/run's short form)
//   VANTO_BENCH_MINUTES=M      instead: cycles for M minutes
//   VANTO_BENCH_SAMPLE=25      cycles between samples
//   VANTO_BENCH_WARM=50        warm-up cycles
//   VANTO_BENCH_IDLE=M         then M minutes with nothing to do, sampled
//                              every 30 s
//   VANTO_BENCH_TRIM=1         malloc_trim(0) before each sample, which
//                              tells memory glibc holds free from memory in use
//   KIT_DISPLAY=desktop        on the desktop display (under Xvfb): rows
//                              selected and buttons invoked as messages
//   VANTO_BENCH_LEAVE=1        exits with the session still running, so that a
//                              heap profiler (heaptrack) reports what it holds
#include <malloc.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <Button.h>
#include <Messenger.h>
#include <TextControl.h>

#include "BenchFixture.h"
#include "HelloColumn.h"
#include "MessageCodes.h"
#include "VantoButton.h"
#include "VantoInputWindow.h"
#include "VantoMakeDirWindow.h"
#include "VantoView.h"

namespace {

const char kAboutTitle[] = "Vanto - About Window";
const char kRenameTitle[] = "Enter new name for File or Directory";
const char kMakeDirTitle[] = "Enter new name Directory";
const bigtime_t kTimeout = 60000000;

int env_int(const char* name, int fallback)
{
	const char* text = getenv(name);
	return text != nullptr && atoi(text) > 0 ? atoi(text) : fallback;
}

long resident_bytes()
{
	FILE* statm = fopen("/proc/self/statm", "r");
	long size = 0, resident = 0;
	if (statm != nullptr) {
		if (fscanf(statm, "%ld %ld", &size, &resident) != 2)
			resident = 0;
		fclose(statm);
	}
	return resident * sysconf(_SC_PAGESIZE);
}

// A field of /proc/self/status ("Threads", "RssAnon" in KiB ...).
long status_field(const char* name)
{
	std::ifstream status("/proc/self/status");
	size_t length = strlen(name);
	for (std::string line; std::getline(status, line);) {
		if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
			return atol(line.c_str() + length + 1);
	}
	return 0;
}

// glibc's arenas: the main one and one per thread that found the others
// busy (up to 8 per core).
int arena_count()
{
	char* text = nullptr;
	size_t length = 0;
	FILE* out = open_memstream(&text, &length);
	if (out == nullptr)
		return 0;
	malloc_info(0, out);
	fclose(out);
	int count = 0;
	for (const char* at = text; (at = strstr(at, "<heap nr=")) != nullptr; at++)
		count++;
	free(text);
	return count;
}

struct Sample {
	int cycle;
	double seconds;
	long resident;
	long anonymous;   // of the resident set: not backed by a file
	long heapUsed;    // in use: small blocks and mapped ones
	long heapHeld;    // taken from the system: arenas and mapped blocks
	int threads;
	int arenas;
};

Sample take_sample(int cycle, bigtime_t start, bool trim)
{
	if (trim)
		malloc_trim(0);
	struct mallinfo2 info = mallinfo2();
	return {cycle, (system_time() - start) / 1e6, resident_bytes(), status_field("RssAnon") * 1024,
		(long)(info.uordblks + info.hblkhd), (long)(info.arena + info.hblkhd),
		(int)status_field("Threads"), arena_count()};
}

bool exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

bool wait_until(const std::function<bool()>& condition)
{
	bigtime_t end = system_time() + kTimeout;
	while (!condition()) {
		if (system_time() > end)
			return false;
		snooze(1000);
	}
	return true;
}

int windows_titled(const char* title)
{
	int count = 0;
	for (const kit_test::WindowInfo& info : kit_test::Windows())
		count += info.title == title;
	return count;
}

// The session: the application, its two directories, and the user's hand.
class Session {
public:
	Session(const std::string& left, const std::string& right) : fLeft(left), fRight(right)
	{
		fInjected = kit_test::IsHeadless();
		// The about window of the start floats over the panes.
		kit_test::WaitForWindow(kAboutTitle);
		_CloseWindow(kAboutTitle);
		fVanto.Show(1, fLeft);
		fVanto.Show(2, fRight);
	}

	// One cycle; false (with the step on stderr) when a step did not come
	// to its end.
	bool Cycle(int cycle)
	{
		std::string renamed = "renamed-" + std::to_string(cycle);
		std::string made = "made-" + std::to_string(cycle);

		int32 right = _Completed(2);
		if (!_ClickRow(1, "sample") || !_ClickButton("Copy"))
			return _Failed("copy: the row or the button");
		if (!wait_until([&] {
				return _Completed(2) > right && windows_titled("Vanto") == 1
					&& exists(fRight + "/sample");
			})
			|| !_Idle())
			return _Failed("copy");

		if (!_ClickRow(2, "sample") || !_ClickButton("Rename")
			|| !kit_test::WaitForWindow(kRenameTitle, kTimeout) || !_Idle())
			return _Failed("rename: the dialog");
		int32 left = _Completed(1);
		right = _Completed(2);
		if (!_Type(kRenameTitle, renamed) || !_Okay(kRenameTitle)
			|| !wait_until([&] { return _Completed(1) > left && _Completed(2) > right; })
			|| !_Idle() || !exists(fRight + "/" + renamed))
			return _Failed("rename");

		if (!_ClickButton("MakeDir") || !kit_test::WaitForWindow(kMakeDirTitle, kTimeout)
			|| !_Idle())
			return _Failed("make-directory: the dialog");
		if (!_Type(kMakeDirTitle, made) || !_Okay(kMakeDirTitle)
			|| !wait_until([&] { return _IndexOf(2, made) > 0; }) || !_Idle())
			return _Failed("make-directory");

		left = _Completed(1);
		right = _Completed(2);
		if (!_ClickRow(2, renamed) || !_ClickButton("Move")
			|| !wait_until([&] { return _Completed(1) > left && _Completed(2) > right; })
			|| !_Idle() || !exists(fLeft + "/" + renamed))
			return _Failed("move");

		for (int32 pane : {1, 2}) {
			const std::string& name = pane == 1 ? renamed : made;
			int32 before = _Completed(pane);
			if (!_ClickRow(pane, name) || !_ClickButton("DELETE") || !wait_until([&] {
					return _Completed(pane) > before && windows_titled("Vanto") == 1;
				})
				|| !_Idle() || exists((pane == 1 ? fLeft : fRight) + "/" + name))
				return _Failed("delete");
		}

		fVanto.Window()->PostMessage(B_ABOUT_REQUESTED);
		if (!kit_test::WaitForWindow(kAboutTitle, kTimeout) || !_Idle()
			|| !_CloseWindow(kAboutTitle))
			return _Failed("about");
		return true;
	}

private:
	static bool _Failed(const char* step)
	{
		fprintf(stderr, "the cycle stopped at: %s\n", step);
		return false;
	}

	static bool _Idle() { return kit_test::WaitForIdle(kTimeout); }

	int32 _Completed(int32 pane) const
	{
		return bench::RunningVanto::Pane(pane)->CompletedListings();
	}

	// The row of that entry, or -1. Window locked.
	static int32 _IndexOfLocked(int32 pane, const std::string& name)
	{
		ColumnListView* list = bench::RunningVanto::Pane(pane)->fileList;
		for (int32 i = 1; i < list->CountItems(); i++) {
			const entry_ref& ref = ((DemoItem*)list->ItemAt(i))->EntryRef();
			if (ref.name != nullptr && name == ref.name)
				return i;
		}
		return -1;
	}

	int32 _IndexOf(int32 pane, const std::string& name) const
	{
		int32 found = -1;
		if (fVanto.Window()->Lock()) {
			found = _IndexOfLocked(pane, name);
			fVanto.Window()->Unlock();
		}
		return found;
	}

	bool _ClickRow(int32 pane, const std::string& name)
	{
		if (!wait_until([&] { return _IndexOf(pane, name) > 0; }))
			return false;
		BPoint where(-1, -1);
		if (fVanto.Window()->Lock()) {
			ColumnListView* list = bench::RunningVanto::Pane(pane)->fileList;
			int32 index = _IndexOfLocked(pane, name);
			if (index > 0) {
				BRect frame = list->ItemFrame(index);
				where = list->ConvertToScreen(
					BPoint(frame.left + 60, frame.top + frame.Height() / 2));
				if (!fInjected)
					list->Select(index);
			}
			fVanto.Window()->Unlock();
		}
		if (where.x < 0)
			return false;
		if (fInjected)
			kit_test::Click(where.x, where.y);
		return _Idle();
	}

	bool _ClickButton(const char* label)
	{
		BPoint where(-1, -1);
		VantoWindow* window = fVanto.Window();
		if (window->Lock()) {
			for (int32 i = 0; i < kCommandButtonCount; i++) {
				const char* shown = window->background->commandButtons[i]->Label();
				if (shown != nullptr && strcmp(shown, label) == 0) {
					BRect frame = window->background->FrameOf(i);
					where = window->background->ConvertToScreen(
						BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
					if (!fInjected)
						window->background->commandButtons[i]->Invoke();
					break;
				}
			}
			window->Unlock();
		}
		if (where.x < 0)
			return false;
		if (fInjected)
			kit_test::Click(where.x, where.y);
		return _Idle();
	}

	// The dialog's field has the focus with its whole text selected.
	bool _Type(const char* title, const std::string& text)
	{
		if (fInjected) {
			kit_test::TypeText(text.c_str());
			return _Idle();
		}
		kit_test::WindowInfo info;
		if (!kit_test::FindWindow(title, &info))
			return false;
		BMessenger dialog(nullptr, info.window);
		if (!dialog.LockTarget())
			return false;
		BLooper* looper = nullptr;
		dialog.Target(&looper);
		BTextControl* field = nullptr;
		if (auto* rename = dynamic_cast<VantoInputWindow*>(looper))
			field = rename->textControl;
		else if (auto* makeDir = dynamic_cast<VantoMakeDirWindow*>(looper))
			field = makeDir->textControl;
		if (field != nullptr)
			field->SetText(text.c_str());
		looper->Unlock();
		return field != nullptr && _Idle();
	}

	bool _Okay(const char* title)
	{
		kit_test::WindowInfo info;
		if (!kit_test::FindWindow(title, &info))
			return false;
		if (fInjected)
			kit_test::Click(info.frame.left + 290, info.frame.top + 55);
		else
			BMessenger(nullptr, info.window).SendMessage(Okey);
		return kit_test::WaitForWindowGone(title, kTimeout) && _Idle();
	}

	static bool _CloseWindow(const char* title)
	{
		kit_test::WindowInfo info;
		if (!kit_test::FindWindow(title, &info))
			return false;
		BMessenger(nullptr, info.window).SendMessage(B_QUIT_REQUESTED);
		return kit_test::WaitForWindowGone(title, kTimeout) && _Idle();
	}

	std::string fLeft;
	std::string fRight;
	// The headless display takes clicks and keys; on the desktop the rows
	// are selected and the buttons invoked through the list and the button.
	bool fInjected = false;
	bench::RunningVanto fVanto;
};

// Growth of one figure per 100 cycles between two samples.
double growth(const Sample& from, const Sample& to, long Sample::*field)
{
	return to.cycle == from.cycle ? 0
								  : double(to.*field - from.*field) / (to.cycle - from.cycle) * 100;
}

const Sample& at_cycle(const std::vector<Sample>& samples, int cycle)
{
	for (const Sample& sample : samples) {
		if (sample.cycle >= cycle)
			return sample;
	}
	return samples.back();
}

}   // namespace

int main()
{
	// KIT_DISPLAY=desktop (under Xvfb) runs on the desktop display.
	const char* display = getenv("KIT_DISPLAY");
	if (display == nullptr || strcmp(display, "desktop") != 0)
		kit_test::UseHeadless(1024, 768);
	bench::quiet_stdout();
	int sampleEvery = env_int("VANTO_BENCH_SAMPLE", 25);
	int warm = env_int("VANTO_BENCH_WARM", 50);
	int minutes = env_int("VANTO_BENCH_MINUTES", 0);
	int cycles = minutes > 0 ? INT32_MAX : env_int("VANTO_BENCH_CYCLES", 300);
	bool trim = env_int("VANTO_BENCH_TRIM", 0) != 0;

	std::string left = bench::make_empty_directory();
	std::string right = bench::make_empty_directory();
	{
		std::mt19937_64 gen(1);
		std::vector<uint64_t> bytes(65536 / sizeof(uint64_t));
		for (uint64_t& word : bytes)
			word = gen();
		std::ofstream(left + "/sample", std::ios::binary)
			.write((const char*)bytes.data(), (std::streamsize)(bytes.size() * sizeof(uint64_t)));
	}

	int status = 0;
	std::vector<Sample> samples;
	{
		Session session(left, right);
		bigtime_t start = system_time();
		bigtime_t end = minutes > 0 ? start + (bigtime_t)minutes * 60000000 : INT64_MAX;
		samples.push_back(take_sample(0, start, trim));
		fprintf(stderr, "%7s %8s %9s %9s %9s %9s %7s %6s\n", "cycle", "seconds", "RSS MB",
			"anon MB", "heap MB", "held MB", "threads", "arenas");
		auto print = [](const Sample& s) {
			fprintf(stderr, "%7d %8.1f %9.2f %9.2f %9.2f %9.2f %7d %6d\n", s.cycle, s.seconds,
				s.resident / 1048576.0, s.anonymous / 1048576.0, s.heapUsed / 1048576.0,
				s.heapHeld / 1048576.0, s.threads, s.arenas);
		};
		print(samples.back());
		for (int cycle = 1; cycle <= cycles && system_time() < end; cycle++) {
			if (!session.Cycle(cycle)) {
				status = 1;
				break;
			}
			if (cycle % sampleEvery == 0) {
				samples.push_back(take_sample(cycle, start, trim));
				print(samples.back());
			}
		}
		// Then the application left alone (its pulse, the notices): what grows
		// with time rather than with work.
		int idle = status == 0 ? env_int("VANTO_BENCH_IDLE", 0) : 0;
		if (idle > 0) {
			Sample before = take_sample(samples.back().cycle, start, trim);
			for (int half = 1; half <= 2 * idle; half++) {
				snooze(30000000);
				Sample now = take_sample(samples.back().cycle, start, trim);
				fprintf(stderr,
					"idle %4.1f min: RSS %.2f MB (%+.0f KiB), heap %.2f MB (%+.0f KiB)\n",
					half / 2.0, now.resident / 1048576.0, (now.resident - before.resident) / 1024.0,
					now.heapUsed / 1048576.0, (now.heapUsed - before.heapUsed) / 1024.0);
			}
		}
		// For a heap profiler: what is alive now shows as never freed.
		if (getenv("VANTO_BENCH_LEAVE") != nullptr)
			exit(status);
	}
	bench::remove_directory(left);
	bench::remove_directory(right);

	int last = samples.back().cycle;
	if (status != 0 || last < warm + 4 * sampleEvery) {
		fprintf(stderr, "too few cycles for a figure (%d)\n", last);
		return 1;
	}
	// The first quarter after warm-up against the last quarter.
	int quarter = std::max(sampleEvery, (last - warm) / 4);
	const Sample& warmed = at_cycle(samples, warm);
	const Sample& early = at_cycle(samples, warm + quarter);
	const Sample& lateFrom = at_cycle(samples, last - quarter);
	const Sample& end = samples.back();
	const Sample& first = samples.front();
	for (auto [what, field] :
		{std::pair{"resident", &Sample::resident}, std::pair{"anonymous", &Sample::anonymous},
			std::pair{"heap in use", &Sample::heapUsed},
			std::pair{"heap held", &Sample::heapHeld}}) {
		double warmUp = growth(first, warmed, field);
		double before = growth(warmed, early, field);
		double after = growth(lateFrom, end, field);
		fprintf(stderr,
			"%-12s per 100 cycles: warm-up (0-%d) %8.1f KiB, early (%d-%d) %8.1f KiB, "
			"late (%d-%d) %8.1f KiB; late / early %.2f, late / warm-up %.2f\n",
			what, warmed.cycle, warmUp / 1024, warmed.cycle, early.cycle, before / 1024,
			lateFrom.cycle, end.cycle, after / 1024, before != 0 ? after / before : 0,
			warmUp != 0 ? after / warmUp : 0);
	}
	fprintf(stderr, "%d cycles in %.0f s (%.2f s a cycle)\n", last, end.seconds,
		end.seconds / last);
	return 0;
}
