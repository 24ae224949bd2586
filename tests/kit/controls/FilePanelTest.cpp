// The open panel on a real temporary directory: choosing files sends their
// refs, directories are entered, the parent entry leads up, Cancel sends
// nothing.
#include "ControlsTestSupport.h"

#include <algorithm>
#include <string>

#include "Entry.h"
#include "FilePanel.h"
#include "ListView.h"
#include "Path.h"
#include "StringView.h"
#include "TempDir.h"
#include "WaitUntil.h"

namespace {

class RefsLooper : public Recording<BLooper> {
public:
	RefsLooper() : Recording<BLooper>("refs target") {}
};

// The leaf names of the refs of a message.
std::vector<std::string> Names(const BMessage& message)
{
	std::vector<std::string> names;
	entry_ref ref;
	// FindRef fails past the last ref, which ends the loop; a message without refs gives an empty
	// list. A ref without a name still adds an empty string, so positions match the message.
	for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++)
		names.push_back(ref.name ? ref.name : "");
	return names;
}

// Gives an empty string when there is no such ref or it has no path, so a comparison with the
// expected path fails cleanly instead of building a string from a null pointer.
std::string PathOf(const BMessage& message, int32 index)
{
	entry_ref ref;
	if (message.FindRef("refs", index, &ref) != B_OK)
		return "";
	BPath path(&ref);
	return path.Path() ? path.Path() : "";
}

class FilePanelTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The files are written in reverse order, so a sorted list cannot come from the order of
		// creation. "Zebra" and "sub" differ in case: the tests expect "sub" first, while plain
		// byte order would put the capital Z first.
		fDir.Write("b.txt", "bee");
		fDir.Write("a.txt", "a");
		fDir.Write("sub/c.txt", "see");
		fDir.MakeDir("Zebra");
		fTarget = new RefsLooper();
		fTarget->Run();
	}

	void TearDown() override
	{
		// The panel goes before its target, and its window must be gone before the next test looks
		// for one titled "Open". Deleting a null panel is harmless if Open() was never called.
		delete fPanel;
		fPanel = nullptr;
		EXPECT_TRUE(kit_test::WaitForWindowGone("Open"));
		fTarget->Lock();
		fTarget->Quit();
	}

	void Open(uint32 flavors = 0, bool multiple = true, BMessage* message = nullptr)
	{
		BMessenger target(fTarget);
		entry_ref start;
		ASSERT_EQ(get_ref_for_path(fDir.Path().c_str(), &start), B_OK);
		fPanel = new BFilePanel(B_OPEN_PANEL, &target, &start, flavors, multiple, message);
		fPanel->Show();
		ASSERT_TRUE(kit_test::WaitForWindow("Open"));
		ASSERT_TRUE(kit_test::WaitForIdle());
		// Window and list are looked up once and used again after the panel hides and is shown
		// once more, so the tests rely on the panel keeping both.
		fWindow = fPanel->Window();
		// The cast gives null both when no view has this name and when it is not a list, and the
		// check below catches either.
		fList = dynamic_cast<BListView*>(fWindow->FindView("_entries_"));
		ASSERT_NE(fList, nullptr);
	}

	// Rows: the parent entry, the directories, then the files, by name.
	BPoint Row(int32 index)
	{
		// The point holds only for the rows as they are now, so tests ask again after entering a
		// directory. The lock is released before any click, because the window's thread needs it
		// to handle the input.
		BPoint p;
		EXPECT_TRUE(fWindow->Lock());
		BRect frame = fList->ItemFrame(index);
		p = fList->ConvertToScreen(BPoint(60, (frame.top + frame.bottom) / 2));
		fWindow->Unlock();
		return p;
	}

	std::string Shown()
	{
		std::string text;
		EXPECT_TRUE(fWindow->Lock());
		// The text is copied while the window is locked, because the pointer belongs to the view
		// and may not outlast a change of directory.
		text = static_cast<BStringView*>(fWindow->FindView("_path_"))->Text();
		fWindow->Unlock();
		return text;
	}

	int32 Rows()
	{
		int32 count;
		EXPECT_TRUE(fWindow->Lock());
		count = fList->CountItems();
		fWindow->Unlock();
		return count;
	}

	void ClickButton(const char* name)
	{
		EXPECT_TRUE(fWindow->Lock());
		BView* button = fWindow->FindView(name);
		BPoint p = button->ConvertToScreen(BPoint(10, 10));
		fWindow->Unlock();
		kit_test::Click(p.x, p.y);
		ASSERT_TRUE(kit_test::WaitForIdle());
	}

	bool WaitForMessages(size_t count)
	{
		// Counts all messages since the target was made, not just new ones: to wait for a second
		// message, pass 2.
		return WaitUntil([&] { return fTarget->Count() >= count; });
	}

	TempDir fDir;
	RefsLooper* fTarget = nullptr;
	BFilePanel* fPanel = nullptr;
	BWindow* fWindow = nullptr;
	BListView* fList = nullptr;
};

TEST_F(FilePanelTest, ChosenFilesAreSentAsRefs)
{
	Open();
	EXPECT_EQ(Shown(), fDir.Path());
	ASSERT_EQ(Rows(), 5);     // .., sub, Zebra, a.txt, b.txt
	BPoint a = Row(3), b = Row(4);
	kit_test::Click(a.x, a.y);
	// The control key adds b.txt to the selection; both names are expected in the one message
	// sent.
	kit_test::Click(b.x, b.y, 1, B_PRIMARY_MOUSE_BUTTON, B_CONTROL_KEY);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ClickButton("_open_");
	ASSERT_TRUE(WaitForMessages(1));
	BMessage sent = *fTarget->Received()[0];
	EXPECT_EQ(sent.what, (uint32)B_REFS_RECEIVED);
	EXPECT_EQ(Names(sent), (std::vector<std::string>{"a.txt", "b.txt"}));
	EXPECT_EQ(PathOf(sent, 0), fDir.Path("a.txt"));
	// It hides when done.
	EXPECT_TRUE(kit_test::WaitForWindowGone("Open"));
	EXPECT_FALSE(fPanel->IsShowing());
}

TEST_F(FilePanelTest, DirectoriesAreEnteredAndTheParentLeadsUp)
{
	BMessage refs('refs');
	// With a message of its own the panel sends that code instead of B_REFS_RECEIVED, which the
	// test above gets by passing none.
	Open(0, true, &refs);
	BPoint sub = Row(1);
	kit_test::DoubleClick(sub.x, sub.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Shown(), fDir.Path("sub"));
	// Two rows: the parent entry and c.txt.
	EXPECT_EQ(Rows(), 2);
	// A double-click on a file chooses it, with the panel's own message.
	BPoint c = Row(1);
	kit_test::DoubleClick(c.x, c.y);
	ASSERT_TRUE(WaitForMessages(1));
	EXPECT_EQ(fTarget->Received()[0]->what, (uint32)'refs');
	EXPECT_EQ(PathOf(*fTarget->Received()[0], 0), fDir.Path("sub/c.txt"));

	// Choosing the file hid the panel. Shown again it is still in "sub", so row 0 leads back to
	// the starting directory.
	fPanel->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Open"));
	BPoint up = Row(0);
	kit_test::DoubleClick(up.x, up.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Shown(), fDir.Path());
	// Open with a directory alone selected enters it too.
	BPoint zebra = Row(2);
	kit_test::Click(zebra.x, zebra.y);
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Shown(), fDir.Path("Zebra"));
	// Still the one message from c.txt: entering directories, by double-click or by Enter, sent
	// nothing.
	EXPECT_EQ(fTarget->Count(), 1u);
}

TEST_F(FilePanelTest, CancelEscapeAndTheCloseBoxSendNothing)
{
	Open();
	// A file is selected first, so that there is something Cancel could wrongly send.
	BPoint a = Row(3);
	kit_test::Click(a.x, a.y);
	ClickButton("_cancel_");
	EXPECT_TRUE(kit_test::WaitForWindowGone("Open"));
	fPanel->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Open"));
	kit_test::Key(B_ESCAPE);
	EXPECT_TRUE(kit_test::WaitForWindowGone("Open"));
	fPanel->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Open"));
	fWindow->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(kit_test::WaitForWindowGone("Open"));
	// The panel survives its close box and shows again.
	fPanel->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Open"));
	// The log is not emptied in between, so this one check covers the button, the key and the
	// close request.
	EXPECT_EQ(fTarget->Count(), 0u);
}

TEST_F(FilePanelTest, DirectoryFlavorChoosesDirectoriesAndRefreshSeesNewEntries)
{
	// With this flavor Open sends the selected directory's ref, where the default flavor in the
	// test above enters the directory.
	Open(B_DIRECTORY_NODE, false);
	BPoint sub = Row(1);
	kit_test::Click(sub.x, sub.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	ClickButton("_open_");
	ASSERT_TRUE(WaitForMessages(1));
	EXPECT_EQ(PathOf(*fTarget->Received()[0], 0), fDir.Path("sub"));

	fDir.Write("new.txt");
	fPanel->Refresh();
	fPanel->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Open"));
	// The five rows from before plus new.txt. Files stay listed although directories are what is
	// chosen, and choosing "sub" did not enter it.
	EXPECT_EQ(Rows(), 6);
	entry_ref shown;
	fPanel->GetPanelDirectory(&shown);
	EXPECT_EQ(BPath(&shown).Path(), fDir.Path());
}

// The way a window takes its answer: the panel is destroyed in the handler
// of the message it sent.
class TakingWindow : public BWindow {
public:
	TakingWindow() : BWindow(BRect(600, 100, 699, 159), "Taker", B_TITLED_WINDOW, 0) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_REFS_RECEIVED) {
			entry_ref ref;
			if (message->FindRef("refs", &ref) == B_OK)
				taken = ref.name ? ref.name : "";
			delete panel;
			// Cleared last, after the name is stored: the test takes null as the sign that the
			// answer is complete.
			panel = nullptr;
			return;
		}
		BWindow::MessageReceived(message);
	}
	BFilePanel* panel = nullptr;
	std::string taken;
};

TEST(FilePanelLifetime, DestroyedByItsTargetOrNeverShown)
{
	// A panel that was never shown must be deletable as well.
	delete new BFilePanel();

	TempDir dir;
	dir.Write("only.txt", "x");
	TakingWindow* window = new TakingWindow();
	window->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Taker"));
	BMessenger target(window);
	entry_ref start;
	ASSERT_EQ(get_ref_for_path(dir.Path().c_str(), &start), B_OK);
	BFilePanel* panel = new BFilePanel(B_OPEN_PANEL, &target, &start);
	// The pointer is handed over before Show(), so it is set before any choice can reach the
	// handler that deletes the panel.
	window->Lock();
	window->panel = panel;
	window->Unlock();
	panel->Show();
	ASSERT_TRUE(kit_test::WaitForWindow("Open"));
	BWindow* panelWindow = panel->Window();
	BListView* list = dynamic_cast<BListView*>(panelWindow->FindView("_entries_"));
	ASSERT_NE(list, nullptr);
	BPoint row;
	ASSERT_TRUE(panelWindow->Lock());
	// Row 0 is the parent entry, so row 1 is only.txt.
	BRect frame = list->ItemFrame(1);
	row = list->ConvertToScreen(BPoint(60, (frame.top + frame.bottom) / 2));
	panelWindow->Unlock();
	// From here on the handler may delete the panel at any moment, so neither the panel nor its
	// window is touched again.
	kit_test::DoubleClick(row.x, row.y);
	EXPECT_TRUE(kit_test::WaitForWindowGone("Open"));
	std::string taken;
	// The panel's window can vanish before the handler is done, so the test polls for the cleared
	// pointer. Name and pointer are read under one lock and therefore belong together.
	WaitUntil([&] {
		window->Lock();
		taken = window->taken;
		bool gone = window->panel == nullptr;
		window->Unlock();
		return gone;
	});
	EXPECT_EQ(taken, "only.txt");
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

} // namespace
