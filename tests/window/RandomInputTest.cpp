// The running application under a reproducible pseudo-random stream of
// clicks, drags, wheel turns and keys: it must not crash, trip a sanitizer
// or stop answering, and it must still answer at the end.
//
// Everything it may change is its own: both panes are brought back into a
// disposable fixture tree after every action that took them out of it (the
// copy, move, delete, rename and make-directory commands then act inside
// the tree only), the tree holds no executable file and no link that leads
// out of it, and xdg-open, which opens every other file, is a stub that does
// nothing. "Quit" (the button and its shortcut) and the menu bar are left
// out.
//
// VANTO_RANDOM_START picks the stream number of a run and VANTO_RANDOM_ACTIONS
// its length (scripts/random-input runs long ones); a failure names the
// stream number and the last actions, so that the run can be repeated.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <ColumnListView.h>
#include <Path.h>
#include <TestDisplay.h>
#include <TextControl.h>

#include "TempDir.h"
#include "VantoHarness.h"
#include "VantoView.h"

using namespace vanto_test;

namespace {

// The command buttons it presses, by label ("": a blank one): all but "Quit".
const char* const kButtons[] = {"All", "None", "Copy", "Move", "MakeDir", "Rename", "DELETE",
	"Launch", "Parent", "Root", "About Vanto", ""};

// Keys the stream presses: editing, moving, choosing and dismissing.
const char kKeys[] = {B_UP_ARROW, B_DOWN_ARROW, B_LEFT_ARROW, B_RIGHT_ARROW, B_HOME, B_END,
	B_PAGE_UP, B_PAGE_DOWN, B_TAB, B_ESCAPE, B_BACKSPACE, B_DELETE, B_RETURN, B_SPACE, 'a', 'x',
	'7'};
// What it types into fields: no '/' or '.', so that a typed name stays a name.
const char kTyped[] = "abcxyz 019-_";

int env_number(const char* name, int fallback)
{
	const char* text = getenv(name);
	return text != nullptr && *text != '\0' ? atoi(text) : fallback;
}

class RandomInput : public ::testing::TestWithParam<int> {
protected:
	void SetUp() override
	{
		// Files that are not programs open with xdg-open: a stub here.
		std::string stub = fBin.Write("xdg-open", "#!/bin/sh\nexit 0\n");
		chmod(stub.c_str(), 0755);
		const char* path = getenv("PATH");
		setenv("PATH", (fBin.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);

		fTree.Write("notes.txt", "some text\n");
		fTree.Write("empty");
		fTree.Write("with space.md", "# title\n");
		fTree.Write("odd-\u202Etxt.exe", "");
		fTree.Write("odd-\x1b[31m-name", "");
		fTree.Write("sub/inner.txt", "inner");
		fTree.Write("sub/deeper/leaf", "leaf");
		fTree.MakeDir("sub/empty-dir");
		fTree.MakeDir("locked");
		for (int i = 0; i < 60; i++)
			fTree.Write("many/file-" + std::to_string(i) + ".txt", std::string(i, 'x'));
		symlink("sub", fTree.Path("to-sub").c_str());
		symlink("nowhere", fTree.Path("dangling").c_str());
		symlink("loop-b", fTree.Path("loop-a").c_str());
		symlink("loop-a", fTree.Path("loop-b").c_str());
		mkfifo(fTree.Path("a-fifo").c_str(), 0644);
		chmod(fTree.Path("locked").c_str(), 0);

		// A typed relative path starts here.
		ASSERT_NE(getcwd(fSavedDir, sizeof(fSavedDir)), nullptr);
		ASSERT_EQ(chdir(fTree.Path().c_str()), 0);

		fVanto.reset(new VantoHarness);
		ASSERT_TRUE(fVanto->Started());
		ASSERT_TRUE(Anchor(1));
		ASSERT_TRUE(Anchor(2));
	}

	void TearDown() override
	{
		fVanto.reset();
		if (chdir(fSavedDir) != 0)
			ADD_FAILURE() << "could not return to " << fSavedDir;
		// Rights back, so that the tree can be removed.
		chmod(fTree.Path("locked").c_str(), 0755);
	}

	// Runs f with the main window locked; false when the window did not
	// give its lock within the time (a modal question may hold it).
	bool TryLocked(const std::function<void()>& f, bigtime_t timeout = 2000000)
	{
		VantoWindow* window = fVanto->Window();
		if (window == nullptr || window->LockWithTimeout(timeout) != B_OK)
			return false;
		f();
		window->Unlock();
		return true;
	}

	bool InTree(const std::string& path) const
	{
		const std::string& root = fTree.Path();
		return path.compare(0, root.size(), root) == 0
			&& (path.size() == root.size() || path[root.size()] == '/');
	}

	// Brings the pane back to the tree's root when it shows anything else.
	bool Anchor(int32 pane)
	{
		std::string shown;
		bool locked = TryLocked([&] {
			BPath path(VantoHarness::Pane(pane)->directory, nullptr);
			if (path.InitCheck() == B_OK)
				shown = path.Path();
		}, 100000);
		if (!locked)
			return true;   // a question holds the window: the next actions answer it
		if (!shown.empty() && InTree(shown))
			return true;
		// Committed through the field itself, not typed: a window the actions
		// left above the field (an about window, a dialog) would take a click
		// meant for it, sooner or later as the machine is loaded.
		int32 before = fVanto->Completed(pane);
		locked = TryLocked([&] {
			VantoWindow* window = fVanto->Window();
			BTextControl* field = pane == 2 ? window->rightPathField : window->leftPathField;
			field->SetText(fTree.Path().c_str());
			field->Invoke();
		}, 100000);
		return !locked || fVanto->WaitRelisted(pane, before);
	}

	int32 Rows(int32 pane)
	{
		int32 rows = 0;
		TryLocked([&] { rows = VantoHarness::Pane(pane)->fileList->CountItems(); });
		return rows;
	}

	// The screen rectangle of a view of the main window.
	BRect ScreenFrame(BView* view)
	{
		BRect frame(0, 0, -1, -1);
		TryLocked([&] { frame = view->ConvertToScreen(view->Bounds()); });
		return frame;
	}

	float Between(float from, float to)
	{
		return std::uniform_real_distribution<float>(from, to)(fStream);
	}
	int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(fStream); }
	bool Chance(int percent) { return Pick(100) < percent; }

	uint32 Modifiers()
	{
		switch (Pick(8)) {
			case 0: return B_SHIFT_KEY;
			case 1: return B_CONTROL_KEY;
			default: return 0;
		}
	}

	void Log(const std::string& line)
	{
		if (fVerbose)
			fprintf(stderr, "%lld %s\n", (long long)(system_time() / 1000), line.c_str());
		fLog.push_back(line);
		if (fLog.size() > 40)
			fLog.pop_front();
	}

	// One action on whatever window is in front.
	void Act()
	{
		// A question that holds the main window (what the window is sent
		// meanwhile waits for its answer) takes every action; another window
		// in front a third of them.
		std::vector<kit_test::WindowInfo> windows = kit_test::Windows();
		if (!windows.empty() && windows.front().title != "Vanto"
			&& (Chance(33) || !TryLocked([] {}, 100000))) {
			ActOnOther(windows.front());
			return;
		}
		int kind = Pick(100);
		int32 pane = 1 + Pick(2);
		if (kind < 25) {
			int32 rows = Rows(pane);
			if (rows == 0)
				return;
			int32 index = Pick(rows);
			uint32 modifiers = Modifiers();
			Log("click row " + std::to_string(index) + " of pane " + std::to_string(pane)
				+ " modifiers " + std::to_string(modifiers));
			BPoint where = fVanto->RowPoint(pane, index);
			kit_test::Click(where.x, where.y, 1, B_PRIMARY_MOUSE_BUTTON, modifiers);
		} else if (kind < 33) {
			int32 rows = Rows(pane);
			if (rows == 0)
				return;
			int32 index = Pick(rows);
			Log("double-click row " + std::to_string(index) + " of pane " + std::to_string(pane));
			BPoint where = fVanto->RowPoint(pane, index);
			kit_test::DoubleClick(where.x, where.y);
		} else if (kind < 48) {
			const char* label = kButtons[Pick((int)std::size(kButtons))];
			Log(std::string("button \"") + label + "\"");
			BPoint where = fVanto->ButtonPoint(label);
			kit_test::Click(where.x, where.y);
		} else if (kind < 58) {
			Log("path field of pane " + std::to_string(pane));
			fVanto->ClickPathField(pane);
			kit_test::WaitForIdle();
			for (int n = Pick(4); n > 0; n--) {
				if (Chance(30)) {
					kit_test::Key(Chance(50) ? B_BACKSPACE : B_LEFT_ARROW, Modifiers());
				} else {
					char text[2] = {kTyped[Pick(sizeof(kTyped) - 1)], '\0'};
					kit_test::TypeText(text);
				}
			}
			if (Chance(50))
				kit_test::Key(B_RETURN);
		} else if (kind < 78) {
			char key = kKeys[Pick(sizeof(kKeys))];
			uint32 modifiers = Modifiers();
			Log("key " + std::to_string((int)key) + " modifiers " + std::to_string(modifiers));
			kit_test::Key(key, modifiers);
		} else if (kind < 86) {
			// Anywhere over the panes and fields: headers, scroll bars, rows.
			BRect area = PaneArea();
			float x = Between(area.left, area.right), y = Between(area.top, area.bottom);
			Log("click at " + std::to_string((int)x) + "," + std::to_string((int)y));
			kit_test::Click(x, y, 1 + (Chance(10) ? 1 : 0), Chance(10) ? B_SECONDARY_MOUSE_BUTTON
				: B_PRIMARY_MOUSE_BUTTON, Modifiers());
		} else if (kind < 92) {
			BRect area = PaneArea();
			float x0 = Between(area.left, area.right), y0 = Between(area.top, area.bottom);
			float x1 = Between(area.left, area.right), y1 = Between(area.top, area.bottom);
			Log("drag " + std::to_string((int)x0) + "," + std::to_string((int)y0) + " to "
				+ std::to_string((int)x1) + "," + std::to_string((int)y1));
			kit_test::MouseDown(x0, y0);
			for (int step = 1; step <= 4; step++)
				kit_test::MouseMove(x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4);
			kit_test::MouseUp(x1, y1);
		} else if (kind < 97) {
			BRect list = ScreenFrame(VantoHarness::Pane(pane)->fileList);
			if (!list.IsValid())
				return;
			float steps = (float)(Pick(11) - 5);
			Log("wheel " + std::to_string((int)steps) + " on pane " + std::to_string(pane));
			kit_test::Wheel((list.left + list.right) / 2, (list.top + list.bottom) / 2, steps);
		} else {
			BPoint where(-1, -1);
			TryLocked([&] {
				BView* volumes = fVanto->Window()->background->volumeArea;
				BView* button = volumes != nullptr ? volumes->ChildAt(0) : nullptr;
				if (button != nullptr) {
					BRect b = button->Bounds();
					where = button->ConvertToScreen(BPoint(b.Width() / 2, b.Height() / 2));
				}
			});
			if (where.x < 0)
				return;
			Log("volume button");
			kit_test::Click(where.x, where.y);
		}
	}

	// A dialog, an alert or the about window is in front: keys or clicks
	// for it.
	void ActOnOther(const kit_test::WindowInfo& info)
	{
		if (Chance(60)) {
			const char keys[] = {B_ESCAPE, B_RETURN, B_TAB, kTyped[Pick(sizeof(kTyped) - 1)]};
			char key = keys[Pick(sizeof(keys))];
			Log("key " + std::to_string((int)key) + " to \"" + info.title + "\"");
			kit_test::Key(key);
		} else {
			float x = Between(info.frame.left, info.frame.right);
			float y = Between(info.frame.top, info.frame.bottom);
			Log("click at " + std::to_string((int)x) + "," + std::to_string((int)y) + " in \""
				+ info.title + "\"");
			kit_test::Click(x, y);
		}
	}

	// Both panes with their path fields, in screen coordinates.
	BRect PaneArea()
	{
		BRect area = ScreenFrame(fVanto->Window()->leftPathField);
		area = area | ScreenFrame(fVanto->Window()->rightPathField);
		BRect lists = ScreenFrame(FileWindow->fileList) | ScreenFrame(FileWindow2->fileList);
		// The list's header and scroll bars lie around its frame.
		lists.InsetBy(-16, -16);
		return area | lists;
	}

	// Until everything has been handled, or a modal question waits for an
	// answer (its window's queue waits with it). False after 20 seconds.
	bool Settle()
	{
		bigtime_t end = system_time() + 20000000;
		while (system_time() < end) {
			if (kit_test::WaitForIdle(250000))
				return true;
			std::vector<kit_test::WindowInfo> windows = kit_test::Windows();
			if (!windows.empty() && windows.front().title != "Vanto" && !TryLocked([] {}, 100000))
				return true;
		}
		return false;
	}

	// Run with VANTO_RANDOM_LOG=1: every action on standard error.
	std::string Recent() const
	{
		std::string text;
		for (const std::string& line : fLog)
			text += "  " + line + "\n";
		return text;
	}

	TempDir fBin;
	TempDir fTree;
	char fSavedDir[4096] = {};
	std::unique_ptr<VantoHarness> fVanto;
	std::mt19937 fStream;
	std::deque<std::string> fLog;
	bool fVerbose = env_number("VANTO_RANDOM_LOG", 0) != 0;
};

TEST_P(RandomInput, NoCrashAndTheWindowStillAnswers)
{
	int start = env_number("VANTO_RANDOM_START", GetParam());
	int actions = env_number("VANTO_RANDOM_ACTIONS", 1000);
	fStream = std::mt19937(start);
	SCOPED_TRACE("stream number " + std::to_string(start));
	fprintf(stderr, "random input: stream number %d, %d actions\n", start, actions);

	// The trace lines of thousands of actions would swamp the test's log.
	fflush(stdout);
	int savedOut = dup(STDOUT_FILENO);
	int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
	dup2(devnull, STDOUT_FILENO);
	close(devnull);

	std::string failure;
	for (int i = 0; i < actions && failure.empty(); i++) {
		Act();
		if (!Settle())
			failure = "the application stopped answering after action " + std::to_string(i);
		else if (!Anchor(1) || !Anchor(2))
			failure = "a pane could not be brought back after action " + std::to_string(i);
	}

	fflush(stdout);
	dup2(savedOut, STDOUT_FILENO);
	close(savedOut);
	ASSERT_EQ(failure, "") << "last actions:\n" << Recent();

	// Still answering: questions closed, a listing hands over, a click
	// selects, and the window takes its lock at once.
	// Every other window is asked to quit: the about window takes no Escape
	// and may have been dragged over the rows. The commands still running
	// (a delete may ask again) are let finish: their end re-reads a pane.
	for (int i = 0; i < 200; i++) {
		std::string other;
		for (const kit_test::WindowInfo& info : kit_test::Windows()) {
			if (info.title != "Vanto") {
				other = info.title;
				break;
			}
		}
		if (other.empty() && VantoWindow::RunningCommands() == 0)
			break;
		if (!other.empty()) {
			CloseWindow(other.c_str());
			continue;
		}
		WaitUntil([] {
			if (VantoWindow::RunningCommands() == 0)
				return true;
			for (const kit_test::WindowInfo& info : kit_test::Windows()) {
				if (info.title != "Vanto")
					return true;
			}
			return false;
		});
	}
	ASSERT_EQ(VantoWindow::RunningCommands(), 0);
	ASSERT_TRUE(TryLocked([] {}));
	ASSERT_TRUE(fVanto->ShowDirectory(1, fTree.Path()));
	ASSERT_GE(Rows(1), 1);
	BPoint where = fVanto->RowPoint(1, 0);
	kit_test::Click(where.x, where.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	int32 active = 0, selected = -1;
	ASSERT_TRUE(TryLocked([&] {
		active = fVanto->Window()->activePane;
		selected = FileWindow->fileList->CurrentSelection(0);
	}));
	EXPECT_EQ(active, 1);
	EXPECT_EQ(selected, 0);
}

// Three streams of a thousand actions each.
INSTANTIATE_TEST_SUITE_P(Streams, RandomInput, ::testing::Values(1, 2, 3));

}  // namespace
