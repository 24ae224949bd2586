// The rename and make-directory dialogs as a user drives them: rows clicked
// in a pane, the "Rename" and "MakeDir" buttons, keys typed into the field,
// "Okay", "Cancel" and the close box, against real directories.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <Directory.h>
#include <Entry.h>
#include <Messenger.h>
#include <OS.h>
#include <TestDisplay.h>
#include <TextControl.h>

#include "HeldDirectory.h"
#include "MessageCodes.h"
#include "MessageLog.h"
#include "TempDir.h"
#include "VantoHarness.h"
#include "VantoInputView.h"
#include "VantoInputWindow.h"
#include "VantoMakeDirView.h"
#include "VantoMakeDirWindow.h"
#include "VantoStatusWindow.h"

using namespace vanto_test;

namespace {

const char* const kRenameTitle = "Enter new name for File or Directory";
const char* const kMakeDirTitle = "Enter new name Directory";

bool exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

bool is_dir(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> entries(const std::string& dir)
{
	std::vector<std::string> names;
	for (const auto& e : std::filesystem::directory_iterator(dir))
		names.push_back(e.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// The version alert: the one window with no title.
BMessenger alert_messenger()
{
	for (const kit_test::WindowInfo& info : kit_test::Windows()) {
		if (info.title.empty())
			return BMessenger(nullptr, info.window);
	}
	return BMessenger();
}

bool alert_shown()
{
	return alert_messenger().IsValid();
}

// Closes an alert left open by a failed check, so that the application can
// quit: the main window is blocked until it goes.
struct CloseAlertLeftOpen {
	~CloseAlertLeftOpen()
	{
		BMessenger alert = alert_messenger();
		if (alert.IsValid()) {
			alert.SendMessage(B_QUIT_REQUESTED);
			WaitUntil([] { return !alert_shown(); });
		}
	}
};

// The looper behind messenger has handled everything sent to it so far; never
// waits for its lock.
bool Answered(const BMessenger& messenger)
{
	if (messenger.LockTargetWithTimeout(0) != B_OK)
		return false;
	BLooper* looper = nullptr;
	messenger.Target(&looper);
	bool idle = looper->IsIdle();
	looper->Unlock();
	return idle;
}

bool ThreadRuns(const char* name)
{
	return find_thread(name) >= 0;
}

class Dialogs : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fVanto.Started());
		fDir.Write("a.txt", "alpha");
		fDir.Write("b.txt", "beta");
		fDir.MakeDir("sub");
		ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	}

	// The dialog window of that title; its content area on the screen.
	bool WaitDialog(const char* title)
	{
		return kit_test::WaitForWindow(title, 10000000, &fInfo) && kit_test::WaitForIdle();
	}

	bool OpenRename(const std::string& name)
	{
		if (!fVanto.ClickRow(1, name))
			return false;
		fVanto.ClickButton("Rename");
		return WaitDialog(kRenameTitle);
	}

	bool OpenMakeDir()
	{
		fVanto.ClickButton("MakeDir");
		return WaitDialog(kMakeDirTitle);
	}

	BWindow* Dialog(bool rename) const
	{
		return rename ? (BWindow*)FileWindow->inputWindow : (BWindow*)FileWindow->makeDirWindow;
	}

	// The field's text and whether it has the keyboard focus.
	std::string FieldText(bool rename, bool* focused = nullptr)
	{
		std::string text;
		BWindow* window = Dialog(rename);
		if (window->Lock()) {
			BTextControl* field = rename ? FileWindow->inputWindow->textControl
				: FileWindow->makeDirWindow->textControl;
			text = field->Text();
			if (focused != nullptr)
				*focused = window->CurrentFocus() == field;
			window->Unlock();
		}
		return text;
	}

	// Puts text into the field as a paste would (for texts too long to type).
	void SetField(bool rename, const std::string& text)
	{
		BWindow* window = Dialog(rename);
		if (window->Lock()) {
			BTextControl* field = rename ? FileWindow->inputWindow->textControl
				: FileWindow->makeDirWindow->textControl;
			field->SetText(text.c_str());
			window->Unlock();
		}
	}

	void ClickAt(float x, float y)
	{
		kit_test::Click(fInfo.frame.left + x, fInfo.frame.top + y);
	}
	// Clicks "Okay" or "Cancel" and waits for the dialog to close.
	bool Okay(const char* title)
	{
		ClickAt(290, 55);
		return kit_test::WaitForWindowGone(title) && kit_test::WaitForIdle();
	}
	bool Cancel(const char* title)
	{
		ClickAt(345, 55);
		return kit_test::WaitForWindowGone(title) && kit_test::WaitForIdle();
	}
	// What the close box sends.
	bool CloseBox(bool rename, const char* title)
	{
		BMessenger(Dialog(rename)).SendMessage(B_QUIT_REQUESTED);
		return kit_test::WaitForWindowGone(title) && kit_test::WaitForIdle();
	}

	// Two "Okay" presses with the key "2" typed between them, all queued
	// before the first is handled; waits for the dialog to close.
	bool OkayTwiceAroundAKey(bool rename, const char* title)
	{
		BWindow* dialog = Dialog(rename);
		if (!dialog->Lock())
			return false;
		dialog->PostMessage(Okey);
		kit_test::TypeText("2");
		dialog->PostMessage(Okey);
		dialog->Unlock();
		return kit_test::WaitForWindowGone(title) && kit_test::WaitForIdle();
	}

	// Both panes have listed again since `before` (the application's MUDD).
	bool BothRelisted(int32 before1, int32 before2)
	{
		return fVanto.WaitRelisted(1, before1) && fVanto.WaitRelisted(2, before2);
	}

	VantoHarness fVanto;
	TempDir fDir;
	kit_test::WindowInfo fInfo;
};

TEST_F(Dialogs, RenameOffersTheFirstSelectedEntryAndRenamesIt)
{
	ASSERT_TRUE(fVanto.ClickRow(1, "b.txt"));
	ASSERT_TRUE(fVanto.ClickRow(1, "a.txt", B_CONTROL_KEY));
	int32 first = std::min(fVanto.IndexOfEntry(1, "a.txt"), fVanto.IndexOfEntry(1, "b.txt"));
	std::string expected = first == fVanto.IndexOfEntry(1, "a.txt") ? "a.txt" : "b.txt";
	fVanto.ClickButton("Rename");
	ASSERT_TRUE(WaitDialog(kRenameTitle));

	// Floating, 390 by 90, placed like the progress window on 1024 x 768.
	EXPECT_TRUE(fInfo.floating);
	EXPECT_EQ(fInfo.frame, BRect(311, 333, 701, 423));
	bool focused = false;
	EXPECT_EQ(FieldText(true, &focused), expected);
	EXPECT_TRUE(focused);

	// The whole name is selected: typing replaces it.
	kit_test::TypeText("fresh.txt");
	kit_test::WaitForIdle();
	int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
	ASSERT_TRUE(Okay(kRenameTitle));
	EXPECT_TRUE(BothRelisted(before1, before2));
	std::string other = expected == "a.txt" ? "b.txt" : "a.txt";
	EXPECT_EQ(entries(fDir.Path()), (std::vector<std::string>{other, "fresh.txt", "sub"}));
	EXPECT_GE(fVanto.IndexOfEntry(1, "fresh.txt"), 1);
	EXPECT_LT(fVanto.IndexOfEntry(1, expected), 0);
}

TEST_F(Dialogs, RenameOffersTheSameRowAfterTheRecordIsConsumedAndNothingWithoutASelection)
{
	// Nothing selected yet in the active pane: no dialog.
	fVanto.ClickButton("Rename");
	kit_test::WaitForIdle();
	EXPECT_FALSE(kit_test::FindWindow(kRenameTitle));

	// "Copy" spends the record; "Rename" still offers its first row.
	TempDir other;
	ASSERT_TRUE(fVanto.ShowDirectory(2, other.Path()));
	ASSERT_TRUE(fVanto.ClickRow(1, "a.txt"));
	int32 before = fVanto.Completed(2);
	fVanto.ClickButton("Copy");
	ASSERT_TRUE(fVanto.WaitRelisted(2, before));
	ASSERT_TRUE(exists(other.Path("a.txt")));
	int32 count = -1;
	fVanto.Locked([&] { count = fVanto.Window()->leftCount; });
	ASSERT_EQ(count, 0);
	fVanto.ClickButton("Rename");
	ASSERT_TRUE(WaitDialog(kRenameTitle));
	EXPECT_EQ(FieldText(true), "a.txt");
	EXPECT_TRUE(Cancel(kRenameTitle));
}

// Each typed text against a directory holding a.txt, b.txt and sub: which
// entries there are after "Okay". The dialog closes and both panes are
// re-read in every case.
TEST_F(Dialogs, RenameTakesTheTextRelativeToTheEntrysDirectoryAndNeverReplaces)
{
	const std::string name255(255, 'n'), name256(256, 'n');
	struct Case {
		const char* what;
		std::string text;
		std::vector<std::string> after;   // sorted
		std::vector<std::string> inSub;
	} cases[] = {
		{"the name of a sibling", "b.txt", {"a.txt", "b.txt", "sub"}, {}},
		{"the name unchanged", "a.txt", {"a.txt", "b.txt", "sub"}, {}},
		{"empty", "", {"a.txt", "b.txt", "sub"}, {}},
		{"256 bytes", name256, {"a.txt", "b.txt", "sub"}, {}},
		{"a directory that does not exist", "nowhere/a.txt", {"a.txt", "b.txt", "sub"}, {}},
		{"a trailing slash, which asks for a directory", "zzz/", {"a.txt", "b.txt", "sub"}, {}},
		{"into a subdirectory", "sub/moved", {"b.txt", "sub"}, {"moved"}},
		{"255 bytes", name255, {"b.txt", name255, "sub"}, {}},
	};
	int32 n = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// A directory of its own for each case, kept to the end: a shown
		// directory that goes would move the pane.
		std::string name = "case" + std::to_string(n++);
		fDir.Write(name + "/a.txt", "alpha");
		fDir.Write(name + "/b.txt", "beta");
		fDir.MakeDir(name + "/sub");
		const std::string dir = fDir.Path(name);
		ASSERT_TRUE(fVanto.ShowDirectory(1, dir));

		ASSERT_TRUE(OpenRename("a.txt"));
		SetField(true, c.text);
		int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
		ASSERT_TRUE(Okay(kRenameTitle));
		EXPECT_TRUE(BothRelisted(before1, before2));
		EXPECT_EQ(entries(dir), c.after);
		EXPECT_EQ(entries(dir + "/sub"), c.inSub);
		EXPECT_GE(fVanto.IndexOfEntry(1, c.after[0]), 1);
	}
}

TEST_F(Dialogs, RenameKeepsANameThatIsNotUtf8ByteForByte)
{
	const std::string raw = "caf\xe9-\xff";
	fDir.Write(raw, "latin-1");
	int32 before = fVanto.Completed(1);
	fVanto.Locked([&] { FileWindow->UpdateFileList(); });
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));

	// Okay on the name as offered: the entry keeps its bytes.
	ASSERT_TRUE(OpenRename(raw));
	EXPECT_EQ(FieldText(true), raw);
	int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
	ASSERT_TRUE(Okay(kRenameTitle));
	ASSERT_TRUE(BothRelisted(before1, before2));
	EXPECT_TRUE(exists(fDir.Path(raw)));
	EXPECT_EQ(entries(fDir.Path()).size(), 4u);

	// Typing at the end adds to the bytes there are.
	ASSERT_TRUE(OpenRename(raw));
	kit_test::Key(B_END);
	kit_test::TypeText("1");
	kit_test::WaitForIdle();
	ASSERT_TRUE(Okay(kRenameTitle));
	EXPECT_TRUE(exists(fDir.Path(raw + "1")));
	EXPECT_FALSE(exists(fDir.Path(raw)));
}

TEST_F(Dialogs, RenameOfAnEntryRemovedWhileTheDialogIsOpenDoesNothing)
{
	ASSERT_TRUE(OpenRename("a.txt"));
	ASSERT_EQ(unlink(fDir.Path("a.txt").c_str()), 0);
	kit_test::TypeText("back.txt");
	int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
	ASSERT_TRUE(Okay(kRenameTitle));
	EXPECT_TRUE(BothRelisted(before1, before2));
	EXPECT_EQ(entries(fDir.Path()), (std::vector<std::string>{"b.txt", "sub"}));
}

// Enter, "Cancel" and the close box rename nothing and post nothing to the
// application; of two quick "Okay" presses only the first acts.
TEST_F(Dialogs, RenameActsOnlyOnOkayAndOnlyOnce)
{
	ASSERT_TRUE(OpenRename("a.txt"));
	kit_test::TypeText("entered.txt");
	kit_test::Key(B_RETURN);
	kit_test::WaitForIdle();
	EXPECT_TRUE(kit_test::FindWindow(kRenameTitle));
	EXPECT_TRUE(exists(fDir.Path("a.txt")));

	int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
	ASSERT_TRUE(Cancel(kRenameTitle));
	ASSERT_TRUE(OpenRename("a.txt"));
	kit_test::TypeText("closed.txt");
	ASSERT_TRUE(CloseBox(true, kRenameTitle));
	EXPECT_EQ(fVanto.Completed(1), before1);
	EXPECT_EQ(fVanto.Completed(2), before2);
	EXPECT_EQ(entries(fDir.Path()), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));

	// Both presses are queued before the first is handled, with a key
	// between them: a second rename would take "once.txt2".
	ASSERT_TRUE(OpenRename("a.txt"));
	kit_test::TypeText("once.txt");
	kit_test::WaitForIdle();
	ASSERT_TRUE(OkayTwiceAroundAKey(true, kRenameTitle));
	EXPECT_EQ(entries(fDir.Path()), (std::vector<std::string>{"b.txt", "once.txt", "sub"}));
}

TEST_F(Dialogs, MakeDirCreatesTheTypedDirectoryInTheShownDirectory)
{
	ASSERT_TRUE(OpenMakeDir());
	EXPECT_TRUE(fInfo.floating);
	EXPECT_EQ(fInfo.frame, BRect(311, 333, 701, 423));
	bool focused = false;
	EXPECT_EQ(FieldText(false, &focused), "Enter NewName");
	EXPECT_TRUE(focused);
	kit_test::TypeText("made");
	int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
	ASSERT_TRUE(Okay(kMakeDirTitle));
	EXPECT_TRUE(is_dir(fDir.Path("made")));
	// Nothing re-reads the panes: the new directory comes through the watch.
	EXPECT_TRUE(WaitUntil([&] { return fVanto.IndexOfEntry(1, "made") >= 1; }));
	EXPECT_EQ(fVanto.Completed(1), before1);
	EXPECT_EQ(fVanto.Completed(2), before2);

	// "Okay" on the offered text.
	ASSERT_TRUE(OpenMakeDir());
	ASSERT_TRUE(Okay(kMakeDirTitle));
	EXPECT_TRUE(is_dir(fDir.Path("Enter NewName")));
}

TEST_F(Dialogs, MakeDirWithBadNamesCreatesNothing)
{
	const std::string name255(255, 'd'), name256(256, 'd');
	struct Case {
		const char* what;
		std::string text;
		std::string created;   // relative to fDir; empty: nothing new anywhere
	} cases[] = {
		{"an existing file", "a.txt", ""},
		{"an existing directory", "sub", ""},
		{"empty", "", ""},
		{"256 bytes", name256, ""},
		{"under a directory that does not exist", "nowhere/inner", ""},
		{"255 bytes", name255, name255},
		{"in a subdirectory", "sub/inner", "sub/inner"},
		{"not UTF-8", "caf\xe9-\xff", "caf\xe9-\xff"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<std::string> top = entries(fDir.Path()), inSub = entries(fDir.Path("sub"));
		ASSERT_TRUE(OpenMakeDir());
		SetField(false, c.text);
		ASSERT_TRUE(Okay(kMakeDirTitle));
		if (c.created.empty()) {
			EXPECT_EQ(entries(fDir.Path()), top);
			EXPECT_EQ(entries(fDir.Path("sub")), inSub);
		} else {
			EXPECT_TRUE(is_dir(fDir.Path(c.created)));
		}
		EXPECT_FALSE(is_dir(fDir.Path("a.txt")));
	}
}

TEST_F(Dialogs, MakeDirFollowsThePaneToWhereItIsWhenOkayIsPressed)
{
	ASSERT_TRUE(OpenMakeDir());
	kit_test::TypeText("late");
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path("sub")));
	// Typing the path made the main window active; the dialog's field keeps its text.
	ASSERT_TRUE(kit_test::FindWindow(kMakeDirTitle, &fInfo));
	ASSERT_TRUE(Okay(kMakeDirTitle));
	EXPECT_TRUE(is_dir(fDir.Path("sub/late")));
	EXPECT_FALSE(exists(fDir.Path("late")));
}

TEST_F(Dialogs, MakeDirInADirectoryRemovedWhileTheDialogIsOpenCreatesNothing)
{
	TempDir gone;
	ASSERT_TRUE(fVanto.ShowDirectory(1, gone.Path()));
	ASSERT_TRUE(OpenMakeDir());
	kit_test::TypeText("orphan");
	ASSERT_EQ(rmdir(gone.Path().c_str()), 0);
	ASSERT_TRUE(Okay(kMakeDirTitle));
	EXPECT_FALSE(exists(gone.Path()));
	EXPECT_FALSE(exists(gone.Path("orphan")));
	std::filesystem::path parent = std::filesystem::path(gone.Path()).parent_path();
	EXPECT_FALSE(exists((parent / "orphan").string()));
	// The application goes on.
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
}

TEST_F(Dialogs, MakeDirActsOnlyOnOkayAndOnlyOnce)
{
	ASSERT_TRUE(OpenMakeDir());
	kit_test::TypeText("entered");
	kit_test::Key(B_RETURN);
	kit_test::WaitForIdle();
	EXPECT_TRUE(kit_test::FindWindow(kMakeDirTitle));
	ASSERT_TRUE(Cancel(kMakeDirTitle));
	ASSERT_TRUE(OpenMakeDir());
	kit_test::TypeText("closed");
	ASSERT_TRUE(CloseBox(false, kMakeDirTitle));
	EXPECT_EQ(entries(fDir.Path()), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));

	ASSERT_TRUE(OpenMakeDir());
	kit_test::TypeText("once");
	kit_test::WaitForIdle();
	ASSERT_TRUE(OkayTwiceAroundAKey(false, kMakeDirTitle));
	EXPECT_EQ(entries(fDir.Path()), (std::vector<std::string>{"a.txt", "b.txt", "once", "sub"}));
}

// "Okay" while the main window is busy (its version alert is open): the
// dialog answers meanwhile and stays open; the directory is made once the main
// window is free, and "Cancel" in the meantime makes nothing.
TEST_F(Dialogs, MakeDirWaitsForABusyMainWindowWithoutFreezing)
{
	struct Case {
		const char* what;
		bool cancel;
	} cases[] = {
		{"Okay", false},
		{"Okay, then Cancel", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string name = c.cancel ? "withdrawn" : "afterwards";
		ASSERT_TRUE(OpenMakeDir());
		SetField(false, name);
		BMessenger dialog(Dialog(false));
		CloseAlertLeftOpen closeAlert;
		ASSERT_EQ(BMessenger(fVanto.Window()).SendMessage(MVOP), B_OK);
		ASSERT_TRUE(WaitUntil(alert_shown));

		ASSERT_EQ(dialog.SendMessage(Okey), B_OK);
		ASSERT_EQ(dialog.SendMessage(MZFF), B_OK);
		EXPECT_TRUE(WaitUntil([&] { return Answered(dialog); }));
		EXPECT_TRUE(kit_test::FindWindow(kMakeDirTitle));
		EXPECT_FALSE(exists(fDir.Path(name)));

		// No WaitForIdle while the alert is up: the main window is blocked.
		if (c.cancel) {
			ASSERT_EQ(dialog.SendMessage(B_QUIT_REQUESTED), B_OK);
			ASSERT_TRUE(kit_test::WaitForWindowGone(kMakeDirTitle));
		}
		ASSERT_EQ(alert_messenger().SendMessage(B_QUIT_REQUESTED), B_OK);
		ASSERT_TRUE(WaitUntil([] { return !alert_shown(); }));
		ASSERT_TRUE(kit_test::WaitForWindowGone(kMakeDirTitle));
		ASSERT_TRUE(WaitUntil([] { return !ThreadRuns("MakeDir_Thread"); }));
		EXPECT_EQ(is_dir(fDir.Path(name)), !c.cancel);
		ASSERT_TRUE(kit_test::WaitForIdle());
	}
}

// The rename and the make-directory call wait in the kernel on a directory
// that the kernel keeps locked (as on a hung file system): meanwhile the
// dialog and the main window answer, and once the directory is free the call
// is made and the dialog closes.
TEST_F(Dialogs, TheDiskCallWaitsOffEveryWindowsThread)
{
	struct Case {
		const char* what;
		bool rename;
		long call;
		const char* name;
	} cases[] = {
		{"rename", true, SYS_renameat2, "renamed.txt"},
		{"make a directory", false, SYS_mkdirat, "made"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const char* title = c.rename ? kRenameTitle : kMakeDirTitle;
		ASSERT_TRUE(c.rename ? OpenRename("a.txt") : OpenMakeDir());
		SetField(c.rename, c.name);
		BMessenger dialog(Dialog(c.rename));
		int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
		{
			HeldDirectory held(fDir.Path());
			if (!held.Held()) {
				Cancel(title);
				GTEST_SKIP() << held.Why();
			}
			ASSERT_EQ(dialog.SendMessage(Okey), B_OK);
			ASSERT_TRUE(WaitUntil([&] { return HeldDirectory::ThreadsWaitingIn(c.call) > 0; }));
			ASSERT_EQ(dialog.SendMessage(MZFF), B_OK);
			ASSERT_EQ(BMessenger(fVanto.Window()).SendMessage(MZFF), B_OK);
			EXPECT_TRUE(kit_test::WaitForIdle());
			EXPECT_TRUE(kit_test::FindWindow(title));
		}
		ASSERT_TRUE(kit_test::WaitForWindowGone(title));
		ASSERT_TRUE(kit_test::WaitForIdle());
		if (c.rename) {
			EXPECT_TRUE(BothRelisted(before1, before2));
			EXPECT_EQ(entries(fDir.Path()),
				(std::vector<std::string>{"b.txt", "renamed.txt", "sub"}));
		} else {
			EXPECT_TRUE(is_dir(fDir.Path(c.name)));
		}
	}
}

// A rename or make-directory that fails tells the window that opened the
// dialog what failed, for its notice line; one that works tells nothing.
TEST_F(Dialogs, AFailureIsToldToTheWindowThatOpenedTheDialog)
{
	Recording<BLooper>* opener = new Recording<BLooper>("opener");
	opener->Run();
	BDirectory shown(fDir.Path().c_str());
	struct Case {
		const char* what;
		bool rename;
		const char* name;
		int32 error;   // 0: works
	} cases[] = {
		{"a free name", true, "c.txt", 0},
		{"the name of a sibling", true, "b.txt", EEXIST},
		{"a trailing slash on a file", true, "zzz/", ENOTDIR},
		{"into a directory that does not exist", true, "nowhere/c.txt", ENOENT},
		{"a new directory", false, "new", 0},
		{"an existing entry", false, "b.txt", EEXIST},
		{"under a directory that does not exist", false, "nowhere/new", ENOENT},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const char* title = c.rename ? kRenameTitle : kMakeDirTitle;
		fDir.Write("a.txt", "alpha");
		BRect frame = VantoStatusWindow::PlacedFrame();
		BWindow* dialog;
		BTextControl* field;
		if (c.rename) {
			entry_ref ref;
			ASSERT_EQ(get_ref_for_path(fDir.Path("a.txt").c_str(), &ref), B_OK);
			VantoInputWindow* window = new VantoInputWindow(frame, &ref, opener);
			window->AddChild(new VantoInputView(frame.OffsetToCopy(0, 0), "About View"),
				window->ChildAt(0));
			dialog = window;
			field = window->textControl;
		} else {
			VantoMakeDirWindow* window = new VantoMakeDirWindow(frame, &shown, opener);
			window->AddChild(new VantoMakeDirView(frame.OffsetToCopy(0, 0), "Makedir View"),
				window->ChildAt(0));
			dialog = window;
			field = window->textControl;
		}
		dialog->Show();
		BMessenger messenger(dialog);
		ASSERT_TRUE(WithLockedWindow(messenger, [&](BWindow*) { field->SetText(c.name); }));
		ASSERT_EQ(messenger.SendMessage(Okey), B_OK);
		ASSERT_TRUE(kit_test::WaitForWindowGone(title));
		const char* thread = c.rename ? "Rename_Thread" : "MakeDir_Thread";
		ASSERT_TRUE(WaitUntil([&] { return !ThreadRuns(thread); }));
		// Whatever the thread sent has been handled once a later message is.
		const uint32 kLater = 'LATR';
		ASSERT_EQ(opener->PostMessage(kLater), B_OK);
		ASSERT_TRUE(opener->WaitFor(kLater));

		std::vector<std::shared_ptr<BMessage>> told = opener->Received(MDOF);
		opener->Forget();
		if (c.error == 0) {
			EXPECT_TRUE(told.empty());
			continue;
		}
		ASSERT_EQ(told.size(), 1u);
		const BMessage& message = *told[0];
		const char* command = nullptr;
		const char* name = nullptr;
		int32 error = 0;
		EXPECT_EQ(message.FindString("command", &command), B_OK);
		EXPECT_STREQ(command, c.rename ? "Rename" : "MakeDir");
		EXPECT_EQ(message.FindString("name", &name), B_OK);
		EXPECT_STREQ(name, c.name);
		EXPECT_EQ(message.FindInt32("error", &error), B_OK);
		EXPECT_EQ(error, c.error) << strerror(error);
	}
	std::filesystem::remove(fDir.Path("c.txt"));
	if (opener->Lock())
		opener->Quit();
}

// "Rename" on a selection that starts with the parent row opens nothing and
// says in the trace that the row has no entry, not that it has gone.
TEST_F(Dialogs, RenameOnASelectionThatStartsWithTheParentRowSaysSo)
{
	BPoint parent = fVanto.RowPoint(1, 0);
	kit_test::Click(parent.x, parent.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ASSERT_TRUE(fVanto.ClickRow(1, "a.txt", B_CONTROL_KEY));
	testing::internal::CaptureStdout();
	fVanto.ClickButton("Rename");
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Vanto: the parent row has no entry to rename\n"), std::string::npos)
		<< out;
	EXPECT_EQ(out.find("not there any more"), std::string::npos) << out;
	EXPECT_FALSE(kit_test::FindWindow(kRenameTitle));
}

// A message a dialog does not know is named in the trace by its code as
// written.
TEST_F(Dialogs, TracesNameUnknownCodesAsWritten)
{
	struct Case {
		bool rename;
		const char* line;
	} cases[] = {
		{true, "Rename dialog: message MUDD ignored\n"},
		{false, "Makedir dialog: message MUDD ignored\n"},
	};
	for (const Case& c : cases) {
		ASSERT_TRUE(c.rename ? OpenRename("a.txt") : OpenMakeDir());
		testing::internal::CaptureStdout();
		BMessenger(Dialog(c.rename)).SendMessage(MUDD);
		kit_test::WaitForIdle();
		fflush(stdout);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_NE(out.find(c.line), std::string::npos) << out;
		ASSERT_TRUE(Cancel(c.rename ? kRenameTitle : kMakeDirTitle));
	}
}

// The progress window and the two dialogs lie on the same ground under the
// same decoration: where nothing else is drawn, in the left band, in the
// bottom band and where the two bands cross.
TEST_F(Dialogs, TheDialogsAndTheProgressWindowDrawTheSameBackground)
{
	const BPoint points[] = {{60, 60}, {385, 5}, {20, 60}, {60, 80}, {20, 80}};
	auto read = [&](const kit_test::WindowInfo& info) {
		std::vector<rgb_color> colors;
		for (BPoint p : points)
			colors.push_back(kit_test::WindowPixel(info.id, (int32)p.x, (int32)p.y));
		return colors;
	};
	auto text = [](rgb_color c) {
		return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
	};

	ASSERT_TRUE(OpenRename("a.txt"));
	std::vector<rgb_color> rename = read(fInfo);
	if (getenv("VANTO_SHOTS") != nullptr)
		kit_test::SaveWindowPNG(fInfo.window, ScreenshotPath("rename-dialog.png").c_str());
	ASSERT_TRUE(Cancel(kRenameTitle));
	ASSERT_TRUE(OpenMakeDir());
	std::vector<rgb_color> makeDir = read(fInfo);
	if (getenv("VANTO_SHOTS") != nullptr)
		kit_test::SaveWindowPNG(fInfo.window, ScreenshotPath("makedir-dialog.png").c_str());
	ASSERT_TRUE(Cancel(kMakeDirTitle));

	fVanto.Locked([] { FileWindow->Status_Window(); });
	kit_test::WindowInfo progress{};
	ASSERT_TRUE(WaitUntil([&] {
		for (const kit_test::WindowInfo& info : WindowsTitled("Vanto")) {
			if (info.floating)
				progress = info;
		}
		return progress.window != nullptr;
	}));
	ASSERT_TRUE(kit_test::WaitForIdle());
	std::vector<rgb_color> status = read(progress);
	if (getenv("VANTO_SHOTS") != nullptr)
		kit_test::SaveWindowPNG(progress.window, ScreenshotPath("progress-window.png").c_str());
	fVanto.Locked([] { FileWindow->CloseStatusWindow(); });

	for (size_t i = 0; i < std::size(points); i++) {
		SCOPED_TRACE(
			"at " + std::to_string((int)points[i].x) + "," + std::to_string((int)points[i].y));
		EXPECT_EQ(text(rename[i]), text(makeDir[i]));
		EXPECT_EQ(text(status[i]), text(makeDir[i]));
	}
	// The ground is the kit's own view colour.
	EXPECT_EQ(text(makeDir[0]), "255,255,255");
	EXPECT_EQ(text(makeDir[1]), "255,255,255");
}

}  // namespace
