// The time from Enter in a path field until the pane is drawn, in the
// running application (headless), medians of interleaved rounds:
//
//   empty:  Enter on an empty directory (from a pane that shows a few
//           entries), against redrawing the same pane unchanged
//   mixed:  Enter on a mixed directory (files, directories, symbolic
//           links) of 100,000 entries, one pane and both panes at once
//           (both path messages posted together), against the floor of
//           getdents64 and one statx per entry, taken between the rounds
//
//   VANTO_BENCH_ROWS      entries of the mixed directory (100,000)
//   VANTO_BENCH_ROUNDS    rounds (20 for the empty directory, 7 mixed)
//   TMPDIR=/dev/shm       a directory in memory, as a warm disk cache is
//   KIT_DISPLAY=desktop   on the desktop display (under Xvfb), where Enter
//                         is the path field's message posted to the window
#include <string.h>

#include <ColumnListView.h>
#include <TextControl.h>

#include "BenchFixture.h"
#include "MessageCodes.h"

namespace {

int env_int(const char* name, int fallback)
{
	const char* text = getenv(name);
	return text != nullptr && atoi(text) > 0 ? atoi(text) : fallback;
}

BTextControl* field_of(VantoWindow* window, int32 pane)
{
	return pane == 1 ? window->leftPathField : window->rightPathField;
}

void set_field(VantoWindow* window, int32 pane, const std::string& text)
{
	if (window->Lock()) {
		field_of(window, pane)->SetText(text.c_str());
		window->Unlock();
	}
}

// Gives the left path field the keyboard focus, with a click, as a user would.
void focus_left_field(VantoWindow* window)
{
	if (!kit_test::IsHeadless())
		return;
	BPoint where;
	if (window->Lock()) {
		BTextControl* field = field_of(window, 1);
		BRect bounds = field->Bounds();
		where = field->ConvertToScreen(BPoint(bounds.right - 20, bounds.top + bounds.Height() / 2));
		window->Unlock();
	}
	kit_test::Click(where.x, where.y);
	kit_test::WaitForIdle();
}

// Until the panes (1, 2, 3 for both) have listed after the counts given
// and the window has drawn it.
double wait_drawn(int32 panes, int32 left, int32 right, bigtime_t start)
{
	if (panes & 1)
		bench::RunningVanto::WaitListed(FileWindow, left, 50);
	if (panes & 2)
		bench::RunningVanto::WaitListed(FileWindow2, right, 50);
	kit_test::WaitForIdle(600000000);
	return (system_time() - start) / 1000.0;
}

// Enter in the left path field, typed text already there.
double enter_left(VantoWindow* window)
{
	int32 left = FileWindow->CompletedListings();
	bigtime_t start = system_time();
	// The desktop display takes no injected keys: the field's message then.
	if (kit_test::IsHeadless())
		kit_test::Key(B_RETURN);
	else
		window->PostMessage(MLTC);
	return wait_drawn(1, left, 0, start);
}

double redraw_left(VantoWindow* window)
{
	bigtime_t start = system_time();
	if (window->Lock()) {
		FileWindow->fileList->Invalidate();
		window->Unlock();
	}
	kit_test::WaitForIdle(600000000);
	return (system_time() - start) / 1000.0;
}

// Both path messages at once, as two Enters in quick succession.
double enter_both(VantoWindow* window)
{
	int32 left = FileWindow->CompletedListings();
	int32 right = FileWindow2->CompletedListings();
	bigtime_t start = system_time();
	window->PostMessage(MLTC);
	window->PostMessage(MRTC);
	return wait_drawn(3, left, right, start);
}

double timed_floor(const std::string& path)
{
	bigtime_t start = system_time();
	bench::floor_listing(path);
	return (system_time() - start) / 1000.0;
}

}  // namespace

int main()
{
	// KIT_DISPLAY=desktop (under Xvfb) measures on the desktop display.
	const char* display = getenv("KIT_DISPLAY");
	if (display == nullptr || strcmp(display, "desktop") != 0)
		kit_test::UseHeadless(1024, 768);
	int entries = env_int("VANTO_BENCH_ROWS", 100000);
	int emptyRounds = env_int("VANTO_BENCH_ROUNDS", 20);
	int mixedRounds = env_int("VANTO_BENCH_ROUNDS", 7);
	fprintf(stderr, "making %d mixed entries\n", entries);
	std::string mixed = bench::make_mixed_directory(entries);
	std::string small = bench::make_mixed_directory(8);
	std::string empty = bench::make_empty_directory();
	bench::quiet_stdout();

	{
		bench::RunningVanto vanto;
		VantoWindow* window = vanto.Window();
		focus_left_field(window);

		std::vector<double> enter, redraw;
		for (int round = 0; round < emptyRounds; round++) {
			vanto.Show(1, small);
			set_field(window, 1, empty);
			kit_test::WaitForIdle();
			enter.push_back(enter_left(window));
			redraw.push_back(redraw_left(window));
		}
		double e = bench::median(enter), r = bench::median(redraw);
		fprintf(stderr, "empty: Enter to drawn %.2f ms (%.1fx redrawing the pane, %.2f ms)\n", e,
			e / r, r);

		std::vector<double> one, both, floor;
		for (int round = 0; round < mixedRounds; round++) {
			floor.push_back(timed_floor(mixed));
			vanto.Show(3, empty);
			set_field(window, 1, mixed);
			kit_test::WaitForIdle();
			one.push_back(enter_left(window));
			floor.push_back(timed_floor(mixed));
			vanto.Show(3, empty);
			set_field(window, 1, mixed);
			set_field(window, 2, mixed);
			kit_test::WaitForIdle();
			both.push_back(enter_both(window));
		}
		double f = bench::median(floor), o = bench::median(one), b = bench::median(both);
		fprintf(stderr, "mixed %d entries: floor %.1f ms; one pane %.1f ms (%.2fx the floor); "
			"both panes %.1f ms (%.2fx two floors)\n", entries, f, o, o / f, b, b / (2 * f));
		vanto.Show(3, empty);
	}

	bench::remove_directory(mixed);
	bench::remove_directory(small);
	bench::remove_directory(empty);
	return 0;
}
