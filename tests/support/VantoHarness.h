// Runs the real Vanto application inside a test process: the application's
// loop on a thread of its own, the test body driving it with clicks and keys
// through the headless display (TestDisplay.h), reading the panes' rows
// through FileWindow and FileWindow2 with the main window locked.
//
// One application per process: ctest runs every test case in a process of
// its own. Header-only, for the test folders of the application.
//
// Vanto opens its about window at start, floating over the middle of the
// main window; the harness waits for it and closes it, so that clicks and
// keys reach the main window, unless asked to keep it.
//
// Waits use WaitUntil (WaitUntil.h); command buttons are named by the label
// they show (VantoApp.h).
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <Application.h>
#include <ColumnListView.h>
#include <Messenger.h>
#include <OS.h>
#include <TestDisplay.h>
#include <TextControl.h>
#include <Window.h>

#include "HelloColumn.h"
#include "Rorivav.h"
#include "VantoApp.h"
#include "VantoApplication.h"
#include "VantoView.h"
#include "VantoWindow.h"
#include "WaitUntil.h"

namespace vanto_test {

// The old name of WaitUntil, kept until the tests written against it have
// landed; new tests call WaitUntil.
inline bool WaitFor(const std::function<bool()>& condition, bigtime_t timeout = kWaitTimeout)
{
	return WaitUntil(condition, timeout);
}

struct RowText {
	std::string name;
	std::string size;
	std::string date;
};

const char kAboutTitle[] = "Vanto - About Window";

inline void ExpectRect(BRect actual, BRect expected)
{
	EXPECT_FLOAT_EQ(actual.left, expected.left);
	EXPECT_FLOAT_EQ(actual.top, expected.top);
	EXPECT_FLOAT_EQ(actual.right, expected.right);
	EXPECT_FLOAT_EQ(actual.bottom, expected.bottom);
}

// Where a test saves a window for a person to look at:
// build/screenshots/name.
inline std::string ScreenshotPath(const char* name)
{
	std::string dir = std::string(TEST_BINARY_DIR) + "/screenshots";
	mkdir(dir.c_str(), 0755);
	return dir + "/" + name;
}

// A messenger to the frontmost shown window with this title (invalid when
// there is none). Windows that quit themselves are reached only this way.
inline BMessenger WindowMessenger(const char* title)
{
	kit_test::WindowInfo info;
	if (!kit_test::FindWindow(title, &info))
		return BMessenger();
	// Looked up by address in the looper registry: a window gone by now
	// gives an invalid messenger.
	return BMessenger(nullptr, info.window);
}

// Runs f with the window behind messenger locked (alive while locked);
// false when it has gone.
inline bool WithLockedWindow(const BMessenger& messenger, const std::function<void(BWindow*)>& f)
{
	if (!messenger.LockTarget())
		return false;
	BLooper* looper = nullptr;
	messenger.Target(&looper);
	BWindow* window = dynamic_cast<BWindow*>(looper);
	if (window != nullptr)
		f(window);
	looper->Unlock();
	return window != nullptr;
}

// The shown windows with this title, front to back.
inline std::vector<kit_test::WindowInfo> WindowsTitled(const char* title)
{
	std::vector<kit_test::WindowInfo> found;
	for (const kit_test::WindowInfo& info : kit_test::Windows()) {
		if (info.title == title)
			found.push_back(info);
	}
	return found;
}

// Asks the frontmost window with this title to quit and waits until it has
// gone from the screen.
inline bool CloseWindow(const char* title)
{
	kit_test::WindowInfo info;
	if (!kit_test::FindWindow(title, &info))
		return false;
	int32 before = (int32)WindowsTitled(title).size();
	BMessenger(nullptr, info.window).SendMessage(B_QUIT_REQUESTED);
	return WaitUntil([&] { return (int32)WindowsTitled(title).size() < before; })
		&& kit_test::WaitForIdle();
}

class VantoHarness {
public:
	enum AboutAtStart { kCloseAbout, kKeepAbout };

	VantoHarness(int32 width = 1024, int32 height = 768, AboutAtStart about = kCloseAbout)
	{
		_Start(width, height, about, nullptr, nullptr);
	}
	// Started as `Vanto leftStart rightStart` (nullptr: no such argument).
	VantoHarness(const char* leftStart, const char* rightStart)
	{
		_Start(1024, 768, kCloseAbout, leftStart, rightStart);
	}

	~VantoHarness() { fRun.Stop(); }

	// False when this process already runs a display of another kind.
	bool Usable() const { return fUsable; }
	bool Started() const { return fStarted; }
	VantoApplication* App() const { return fRun.App(); }
	VantoWindow* Window() const { VantoApplication* app = fRun.App();
		return app != nullptr ? app->mainWindow : nullptr; }

	static Rorivav* Pane(int32 pane) { return pane == 2 ? FileWindow2 : FileWindow; }

	// A pane whose latest listing has handed over and that runs none.
	static bool Listed(Rorivav* pane)
	{
		return pane != nullptr && pane->RunningListings() == 0 && pane->CompletedListings() > 0;
	}

	// Runs f with the main window locked.
	void Locked(const std::function<void()>& f) const
	{
		VantoWindow* window = Window();
		if (window != nullptr && window->Lock()) {
			f();
			window->Unlock();
		}
	}

	std::vector<RowText> Rows(int32 pane) const
	{
		std::vector<RowText> rows;
		Locked([&] {
			ColumnListView* list = Pane(pane)->fileList;
			for (int32 i = 0; i < list->CountItems(); i++) {
				DemoItem* row = (DemoItem*)list->ItemAt(i);
				rows.push_back({row->columnText[0], row->columnText[1], row->columnText[2]});
			}
		});
		return rows;
	}

	std::vector<std::string> Names(int32 pane) const
	{
		std::vector<std::string> names;
		for (const RowText& row : Rows(pane))
			names.push_back(row.name);
		return names;
	}

	int32 IndexOf(int32 pane, const std::string& name) const
	{
		std::vector<std::string> names = Names(pane);
		for (size_t i = 0; i < names.size(); i++) {
			if (names[i] == name)
				return (int32)i;
		}
		return -1;
	}

	std::string PathText(int32 pane) const
	{
		std::string text;
		Locked([&] {
			BTextControl* field = pane == 2 ? Window()->rightPathField : Window()->leftPathField;
			text = field->Text();
		});
		return text;
	}

	// Screen point inside the Name cell of row index (scrolled into view).
	BPoint RowPoint(int32 pane, int32 index) const
	{
		BPoint point(-1, -1);
		Locked([&] {
			ColumnListView* list = Pane(pane)->fileList;
			BRect frame = list->ItemFrame(index);
			BRect visible = list->Bounds();
			if (frame.top < visible.top || frame.bottom > visible.bottom) {
				list->ScrollTo(BPoint(visible.left, frame.top));
				frame = list->ItemFrame(index);
			}
			// Inside what is shown, also when the columns scroll sideways.
			float x = std::max(frame.left, visible.left) + 60;
			point = list->ConvertToScreen(BPoint(x, frame.top + frame.Height() / 2));
		});
		kit_test::WaitForIdle();
		return point;
	}

	BPoint ScreenPoint(BView* view, BPoint inView) const
	{
		BPoint point;
		Locked([&] { point = view->ConvertToScreen(inView); });
		return point;
	}

	// The centre of the command button that shows this label, on the screen.
	BPoint ButtonPoint(const char* label) const
	{
		BPoint point(-1, -1);
		Locked([&] { point = CommandButtonCentre(Window(), label); });
		return point;
	}

	// The row whose entry has this leaf name (a name that need not be text).
	int32 IndexOfEntry(int32 pane, const std::string& name) const
	{
		int32 found = -1;
		Locked([&] {
			ColumnListView* list = Pane(pane)->fileList;
			for (int32 i = 1; i < list->CountItems() && found < 0; i++) {
				const entry_ref& ref = ((DemoItem*)list->ItemAt(i))->EntryRef();
				if (ref.name != nullptr && name == ref.name)
					found = i;
			}
		});
		return found;
	}

	// Clicks the row of that entry (modifiers: B_CONTROL_KEY adds to the
	// selection, B_SHIFT_KEY extends it); false when there is none.
	bool ClickRow(int32 pane, const std::string& name, uint32 modifiers = 0) const
	{
		int32 index = IndexOfEntry(pane, name);
		if (index < 0)
			return false;
		BPoint where = RowPoint(pane, index);
		kit_test::Click(where.x, where.y, 1, B_PRIMARY_MOUSE_BUTTON, modifiers);
		return kit_test::WaitForIdle();
	}

	// Waits for the pane's next listing after completedBefore to hand over.
	bool WaitRelisted(int32 pane, int32 completedBefore) const
	{
		return WaitUntil([&] {
			Rorivav* p = Pane(pane);
			return p->CompletedListings() > completedBefore && p->RunningListings() == 0;
		}) && kit_test::WaitForIdle();
	}

	int32 Completed(int32 pane) const { return Pane(pane)->CompletedListings(); }

	void ClickButton(const char* label) const
	{
		BPoint where = ButtonPoint(label);
		kit_test::Click(where.x, where.y);
		kit_test::WaitForIdle();
	}

	// Clicks into a pane's path field, near its right end.
	void ClickPathField(int32 pane) const
	{
		BPoint where;
		Locked([&] {
			BTextControl* field = pane == 2 ? Window()->rightPathField : Window()->leftPathField;
			BRect bounds = field->Bounds();
			where = field->ConvertToScreen(BPoint(bounds.right - 20, bounds.top + bounds.Height() / 2));
		});
		kit_test::Click(where.x, where.y);
	}

	// Clicks into a path field, replaces its text and presses Enter.
	void TypePath(int32 pane, const std::string& path) const
	{
		ClickPathField(pane);
		kit_test::WaitForIdle();
		// Select the whole text (Alt+A belongs to the menu's About).
		kit_test::Key(B_HOME);
		kit_test::Key(B_END, B_SHIFT_KEY);
		kit_test::TypeText(path.c_str());
		kit_test::Key(B_RETURN);
		kit_test::WaitForIdle();
	}

	// Clicks into a path field and presses Enter.
	void CommitPath(int32 pane) const
	{
		ClickPathField(pane);
		kit_test::Key(B_RETURN);
		kit_test::WaitForIdle();
	}

	// Types path into the pane's field and waits until it is listed.
	bool ShowDirectory(int32 pane, const std::string& path) const
	{
		int32 before = Completed(pane);
		TypePath(pane, path);
		return WaitRelisted(pane, before);
	}

private:
	void _Start(int32 width, int32 height, AboutAtStart about, const char* leftStart,
		const char* rightStart)
	{
		fUsable = kit_test::UseHeadless(width, height);
		if (!fUsable)
			return;
		fRun.Start(leftStart != nullptr ? leftStart : "", rightStart != nullptr ? rightStart : "");
		fStarted = WaitUntil([this] { return fRun.App() != nullptr && FileWindow2 != nullptr; })
			&& kit_test::WaitForWindow("Vanto")
			&& WaitUntil([] { return Listed(FileWindow) && Listed(FileWindow2); })
			&& kit_test::WaitForWindow(kAboutTitle);
		if (fStarted && about == kCloseAbout)
			fStarted = CloseWindow(kAboutTitle);
	}

	bool fUsable = false;
	bool fStarted = false;
	VantoAppThread fRun;
};

}  // namespace vanto_test
