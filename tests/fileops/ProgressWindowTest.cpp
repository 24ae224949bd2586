// The progress window on the headless display, as the pane's engines drive
// it: where it opens, what it shows for a copy and a delete, its own
// message, "Cancel" (after which every call does nothing), and the delete
// question.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <Alert.h>
#include <Button.h>
#include <ColumnListView.h>
#include <Directory.h>
#include <Entry.h>
#include <Messenger.h>
#include <StatusBar.h>
#include <TestDisplay.h>

#include "EngineTestSupport.h"
#include "Rorivav.h"
#include "VantoOutcome.h"
#include "VantoStatusWindow.h"
#include "WaitUntil.h"

using namespace engine_test;

namespace {

const bool kHeadless = kit_test::UseHeadless(1024, 768);

struct Bar {
	std::string label, text;
	float value = -1, max = -1;
};

class ProgressWindow : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(kHeadless);
		fPane = new Rorivav(BRect(0, 0, 400, 300), &fContainer, BMessage('MLFS'), BMessage('MLFI'));
	}
	void TearDown() override
	{
		fPane->CloseStatusWindow();
		EXPECT_TRUE(kit_test::WaitForWindowGone("Vanto"));
		if (fPane->Lock())
			fPane->Quit();
		delete (BView*)fContainer;
	}

	// Opens the pane's progress window and waits until it shows.
	void Open()
	{
		fPane->Status_Window();
		ASSERT_TRUE(kit_test::WaitForWindow("Vanto"));
		ASSERT_TRUE(kit_test::WaitForIdle());
	}

	// The window the pane opened last, or nullptr once it has quit.
	VantoStatusWindow* Shown()
	{
		BLooper* looper = nullptr;
		fPane->statusMessenger.Target(&looper);
		return dynamic_cast<VantoStatusWindow*>(looper);
	}

	Bar Read()
	{
		Bar bar;
		if (fPane->statusMessenger.LockTarget()) {
			BStatusBar* status = Shown()->statusBar;
			bar = {status->Label(), status->Text(), status->CurrentValue(), status->MaxValue()};
			Shown()->Unlock();
		}
		return bar;
	}

	static entry_ref RefOf(const std::string& path)
	{
		entry_ref ref;
		get_ref_for_path(path.c_str(), &ref);
		return ref;
	}

	Rorivav* fPane = nullptr;
	BetterScrollView* fContainer = nullptr;
	TempDir fDir;
};

TEST_F(ProgressWindow, OpensCentredWithItsBarViewAndButton)
{
	Open();
	kit_test::WindowInfo info;
	ASSERT_TRUE(kit_test::FindWindow("Vanto", &info));
	EXPECT_EQ(info.frame, BRect(311, 333, 701, 423));
	EXPECT_TRUE(info.floating);
	ASSERT_TRUE(fPane->statusMessenger.LockTarget());
	VantoStatusWindow* window = Shown();
	EXPECT_EQ(window->Flags() & (B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
		(uint32)(B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE));
	ASSERT_EQ(window->CountChildren(), 2);
	EXPECT_EQ(window->ChildAt(0), window->statusBar);
	EXPECT_STREQ(window->statusBar->Name(), "StatusBar");
	BRect bar = window->statusBar->Frame();
	EXPECT_EQ(bar.left, 80);
	EXPECT_EQ(bar.top, 10);
	EXPECT_EQ(bar.right, 370);
	BView* view = window->ChildAt(1);
	EXPECT_STREQ(view->Name(), "Status View");
	EXPECT_EQ(view->Frame(), BRect(0, 0, 390, 90));
	BButton* cancel = dynamic_cast<BButton*>(view->FindView("Cancel Button"));
	ASSERT_NE(cancel, nullptr);
	EXPECT_EQ(cancel->Frame(), BRect(320, 45, 370, 65));
	EXPECT_STREQ(cancel->Label(), "Cancel");
	EXPECT_EQ(cancel->Message()->what, (uint32)B_QUIT_REQUESTED);
	window->Unlock();
	if (getenv("VANTO_SHOTS") != nullptr)
		kit_test::SaveScreenPNG(getenv("VANTO_SHOTS"));
}

// One file of 1,000 bytes: "Copy File: " with its name and a full bar.
// A directory: the label, no text.
TEST_F(ProgressWindow, ACopyShowsTheFileAndFillsTheBar)
{
	fDir.Write("from/file", Random(1000));
	fDir.MakeDir("from/dir");
	fDir.MakeDir("into");
	Open();
	BDirectory into(fDir.Path("into").c_str());
	entry_ref ref = RefOf(fDir.Path("from/file"));
	fPane->CopyEntry(&ref, &into, 1);
	Bar bar = Read();
	EXPECT_EQ(bar.label, "Copy File: ");
	EXPECT_EQ(bar.text, "file");
	EXPECT_EQ(bar.max, 1000);
	EXPECT_EQ(bar.value, 1000);
	EXPECT_EQ(Slurp(fDir.Path("into/file")), Slurp(fDir.Path("from/file")));

	ref = RefOf(fDir.Path("from/dir"));
	fPane->CopyEntry(&ref, &into, 1);
	bar = Read();
	EXPECT_EQ(bar.label, "Copy File: ");
	EXPECT_EQ(bar.text, "");
	EXPECT_EQ(bar.max, 100);
	EXPECT_TRUE(Exists(fDir.Path("into/dir")));
}

// A delete shows the label, the entry's name, the caller's maximum, and
// advances by the caller's progress; a vanished entry only advances.
TEST_F(ProgressWindow, ADeleteShowsTheEntryAndAdvances)
{
	fDir.Write("gone-soon", "x");
	Open();
	entry_ref ref = RefOf(fDir.Path("gone-soon"));
	fPane->DeleteEntry(&ref, 4, 1, 3);
	Bar bar = Read();
	EXPECT_EQ(bar.label, "Deletingfile: ");
	EXPECT_EQ(bar.text, "gone-soon");
	EXPECT_EQ(bar.max, 4);
	EXPECT_EQ(bar.value, 3);
	EXPECT_FALSE(Exists(fDir.Path("gone-soon")));

	fPane->DeleteEntry(&ref, 1000, 1, 2);
	bar = Read();
	EXPECT_EQ(bar.text, "");
	EXPECT_EQ(bar.max, 1000);
	EXPECT_EQ(bar.value, 2);
	fPane->DeleteEntry(nullptr, 1000, 1, 5);
	EXPECT_EQ(Read().value, 5);
}

TEST_F(ProgressWindow, TheStatusBarMessageAdvancesAndOthersDoNot)
{
	Open();
	BMessage update(B_UPDATE_STATUS_BAR);
	update.AddFloat("delta", 10);
	ASSERT_EQ(fPane->statusMessenger.SendMessage(&update), B_OK);
	ASSERT_EQ(fPane->statusMessenger.SendMessage('ABCD'), B_OK);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Read().value, 10);
}

// "Cancel" closes the window and stops the operation: an entry after it is
// neither copied nor deleted, and the outcome says cancelled. The close box
// only closes the window: the copy goes on, and every later progress call
// and the final close do nothing.
TEST_F(ProgressWindow, CancelStopsTheOperationAndTheCloseBoxDoesNot)
{
	fDir.Write("from/file", Random(300000));
	fDir.MakeDir("into");
	for (bool closeBox : {false, true}) {
		SCOPED_TRACE(closeBox ? "close box" : "Cancel");
		Open();
		if (closeBox)
			fPane->statusMessenger.SendMessage(B_QUIT_REQUESTED);
		else
			kit_test::Click(311 + 345, 333 + 55);
		ASSERT_TRUE(kit_test::WaitForWindowGone("Vanto"));
		// The window leaves the display before its looper is deleted.
		EXPECT_TRUE(WaitUntil([&] { return !fPane->statusMessenger.IsValid(); }));
		std::string into = fDir.MakeDir(closeBox ? "into/box" : "into/cancel");
		BDirectory intoDir(into.c_str());
		entry_ref ref = RefOf(fDir.Path("from/file"));
		VantoOutcome copied, deleted;
		fPane->CopyEntry(&ref, &intoDir, 1, &copied);
		fPane->DeleteEntry(&ref, 1000, 1, 0, &deleted);
		fPane->CloseStatusWindow();
		if (closeBox) {
			EXPECT_EQ(Told(copied), "done");
			EXPECT_EQ(Told(deleted), "done");
			EXPECT_EQ(Slurp(into + "/file").size(), 300000u);
			EXPECT_FALSE(Exists(fDir.Path("from/file")));
		} else {
			EXPECT_EQ(Told(copied), "cancelled");
			EXPECT_EQ(Told(deleted), "cancelled");
			EXPECT_FALSE(Exists(into + "/file"));
			EXPECT_TRUE(Exists(fDir.Path("from/file")));
		}
	}
	// A new progress window starts uncancelled.
	fDir.Write("from/again", "again");
	Open();
	BDirectory intoDir(fDir.Path("into").c_str());
	entry_ref ref = RefOf(fDir.Path("from/again"));
	VantoOutcome again;
	fPane->CopyEntry(&ref, &intoDir, 1, &again);
	EXPECT_EQ(Told(again), "done");
}

// A selected directory that still holds entries is asked about once, as
// "Delete" with "Okay" and "Cancel" (the default, for Enter); nested
// directories are not asked about.
TEST_F(ProgressWindow, ADirectoryWithEntriesIsAskedAboutOnce)
{
	fDir.Write("full/a", "a");
	fDir.Write("full/sub/b", "b");
	fDir.MakeDir("empty");
	Open();
	entry_ref empty = RefOf(fDir.Path("empty"));
	fPane->DeleteEntry(&empty, 1000, 1, 0);   // no question: it would hang here
	EXPECT_FALSE(Exists(fDir.Path("empty")));

	entry_ref full = RefOf(fDir.Path("full"));
	for (bool okay : {false, true}) {
		std::atomic<bool> done{false};
		std::thread deleter([&] {
			fPane->DeleteEntry(&full, 1000, 1, 0);
			done = true;
		});
		kit_test::WindowInfo info;
		ASSERT_TRUE(kit_test::WaitForWindow("Delete", 10000000, &info));
		ASSERT_TRUE(kit_test::WaitForIdle());
		BAlert* alert = static_cast<BAlert*>(info.window);
		BPoint okayAt;
		if (alert->Lock()) {
			EXPECT_STREQ(alert->Text(),
				"You are about to delete a directory containing one or more files!\n\n"
				"Are you sure you want to do this?");
			EXPECT_EQ(alert->CountButtons(), 2);
			EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Okay");
			EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Cancel");
			EXPECT_EQ(alert->DefaultButton(), alert->ButtonAt(1));
			EXPECT_EQ(alert->Type(), B_WARNING_ALERT);
			BRect bounds = alert->ButtonAt(0)->Bounds();
			okayAt = alert->ButtonAt(0)->ConvertToScreen(
				BPoint(bounds.Width() / 2, bounds.Height() / 2));
			alert->Unlock();
		}
		if (okay)
			kit_test::Click(okayAt.x, okayAt.y);
		else
			kit_test::Key(B_ENTER);
		EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
		deleter.join();
		EXPECT_TRUE(kit_test::WaitForWindowGone("Delete"));
		EXPECT_EQ(Exists(fDir.Path("full")), !okay);
		EXPECT_EQ(Exists(fDir.Path("full/sub/b")), !okay);
	}
}

}  // namespace
