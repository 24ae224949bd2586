// A command that fails on some of its entries says so in the notice line
// under the menu, in the headless application: which command, how many of
// how many, the reason and the first name. Real faults: a full tmpfs, a
// read-only one, another volume, a name that exists, a path that is not
// there, a directory handed to the roster, a rename onto a name that exists.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <ColumnListView.h>
#include <StringView.h>
#include <TestDisplay.h>
#include <TestVolume.h>

#include "MessageCodes.h"
#include "TempDir.h"
#include "VantoHarness.h"
#include "VantoInputWindow.h"
#include "VantoLauncher.h"

using namespace vanto_test;

namespace {

const char kRenameTitle[] = "Enter new name for File or Directory";

std::string contents(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream out;
	out << in.rdbuf();
	return out.str();
}

// A tmpfs of its own, unmounted (lazily) at the end.
class Mount {
public:
	explicit Mount(const char* options)
	{
		fMounted = mount("vanto-test", fDir.Path().c_str(), "tmpfs", 0, options) == 0;
	}
	~Mount()
	{
		if (fMounted)
			umount2(fDir.Path().c_str(), MNT_DETACH);
	}
	bool Mounted() const { return fMounted; }
	bool ReadOnly()
	{
		return mount("vanto-test", fDir.Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr)
			== 0;
	}
	const TempDir& Dir() const { return fDir; }

private:
	TempDir fDir;
	bool fMounted = false;
};

class FailureNotice : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fVanto.Started());
		for (const char* name : {"one", "two", "three"})
			fLeft.Write(name, std::string("data of ") + name);
		ASSERT_TRUE(fVanto.ShowDirectory(1, fLeft.Path()));
		ASSERT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));
	}

	void TearDown() override
	{
		// Let the panes leave any mount before it goes.
		EXPECT_TRUE(fVanto.ShowDirectory(1, fLeft.Path()));
		EXPECT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));
	}

	void Select(int32 pane, const std::vector<std::string>& names)
	{
		for (size_t i = 0; i < names.size(); i++)
			ASSERT_TRUE(fVanto.ClickRow(pane, names[i], i == 0 ? 0u : (uint32)B_CONTROL_KEY))
				<< names[i];
	}

	std::vector<std::string> RowOrder(int32 pane)
	{
		std::vector<std::string> names;
		fVanto.Locked([&] {
			ColumnListView* list = fVanto.Pane(pane)->fileList;
			for (int32 i = 1; i < list->CountItems(); i++)
				names.push_back(((DemoItem*)list->ItemAt(i))->EntryRef().name);
		});
		return names;
	}

	std::string Notice()
	{
		std::string text;
		fVanto.Locked([&] { text = fVanto.Window()->background->noticeLine->Text(); });
		return text;
	}

	// Presses a command's button and waits until it is through.
	bool Press(const char* button)
	{
		fVanto.ClickButton(button);
		return Done();
	}

	bool Done()
	{
		return WaitUntil([&] {
			return VantoWindow::RunningCommands() == 0 && fVanto.Pane(1)->RunningListings() == 0
				&& fVanto.Pane(2)->RunningListings() == 0;
		}) && kit_test::WaitForIdle();
	}

	VantoHarness fVanto;
	TempDir fLeft;
	TempDir fRight;
};

// Twelve files of 200 KiB onto a 1 MiB tmpfs: the line counts what did not
// arrive whole and names the first of them.
TEST_F(FailureNotice, ACopyOntoAFullDiskSaysHowManyWereNotCopied)
{
	// Shown in a pane by its path, the mount must be the whole process's.
	if (std::string why = kit_test::WhyNotRoot("a tmpfs the whole process sees"); !why.empty())
		GTEST_SKIP() << why;
	Mount full("size=1m");
	ASSERT_TRUE(full.Mounted());
	TempDir from;
	std::string block(200 << 10, 'd');
	for (int i = 0; i < 12; i++) {
		char name[16];
		snprintf(name, sizeof(name), "file%02d.dat", i);
		from.Write(name, block);
	}
	ASSERT_TRUE(fVanto.ShowDirectory(1, from.Path()));
	ASSERT_TRUE(fVanto.ShowDirectory(2, full.Dir().Path()));
	std::vector<std::string> rows = RowOrder(1);
	fVanto.ClickButton("All");
	ASSERT_TRUE(Press("Copy"));

	int whole = 0;
	std::string firstMissing;
	for (const std::string& name : rows) {
		if (contents(full.Dir().Path(name)) == block)
			whole++;
		else if (firstMissing.empty())
			firstMissing = name;
	}
	ASSERT_LT(whole, 12);
	EXPECT_EQ(Notice(), "Copy: " + std::to_string(12 - whole)
		+ " of 12 not copied: No space left on device (" + firstMissing + ")");
}

// Each case makes its fault, selects in the left pane (the right shows
// fRight unless the case moves it) and presses the button.
TEST_F(FailureNotice, EachCommandThatFailsSaysWhyAndOnWhat)
{
	if (std::string why = kit_test::WhyNotRoot("a tmpfs the whole process sees"); !why.empty())
		GTEST_SKIP() << why;
	Mount other("size=1m");
	ASSERT_TRUE(other.Mounted());
	Mount readOnly("size=1m");
	readOnly.Dir().Write("kept1", "k");
	readOnly.Dir().Write("kept2", "k");
	ASSERT_TRUE(readOnly.ReadOnly());

	struct Case {
		const char* what;
		std::function<void()> act;
		std::string line;
	} cases[] = {
		{"move to another volume",
			[&] {
				ASSERT_TRUE(fVanto.ShowDirectory(2, other.Dir().Path()));
				Select(1, {"two"});
				ASSERT_TRUE(Press("Move"));
			},
			"Move: not moved: Invalid cross-device link (two)"},
		{"move onto a name that exists",
			[&] {
				fRight.Write("three", "theirs");
				ASSERT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));
				Select(1, {"one", "three"});
				ASSERT_TRUE(Press("Move"));
			},
			"Move: 1 of 2 not moved: File exists (three)"},
		{"delete on a read-only disk",
			[&] {
				ASSERT_TRUE(fVanto.ShowDirectory(1, readOnly.Dir().Path()));
				std::vector<std::string> rows = RowOrder(1);
				Select(1, rows);
				ASSERT_TRUE(Press("DELETE"));
			},
			""},
		{"a typed path that is not there",
			[&] {
				fVanto.TypePath(2, fRight.Path("nowhere"));
				fVanto.CommitPath(2);
				ASSERT_TRUE(kit_test::WaitForIdle());
			},
			"Path: not opened: No such file or directory (" + fRight.Path("nowhere") + ")"},
		{"a typed path that names a file",
			[&] {
				fRight.Write("plain", "p");
				fVanto.TypePath(2, fRight.Path("plain"));
				fVanto.CommitPath(2);
				ASSERT_TRUE(kit_test::WaitForIdle());
			},
			"Path: not opened: Not a directory (" + fRight.Path("plain") + ")"},
		{"a directory launched",
			[&] {
				fLeft.MakeDir("folder");
				ASSERT_TRUE(fVanto.ShowDirectory(1, fLeft.Path()));
				Select(1, {"folder"});
				fVanto.ClickButton("Launch");
				ASSERT_TRUE(WaitUntil([&] { return fVanto.Window()->Launcher()->Idle(); }));
				ASSERT_TRUE(kit_test::WaitForIdle());
			},
			"Launch: not started: Is a directory (folder)"},
		{"a rename onto a name that exists",
			[&] {
				Select(1, {"two"});
				fVanto.ClickButton("Rename");
				kit_test::WindowInfo dialog;
				ASSERT_TRUE(kit_test::WaitForWindow(kRenameTitle, 10000000, &dialog));
				ASSERT_TRUE(dialog.window->Lock());
				FileWindow->inputWindow->textControl->SetText("three");
				dialog.window->Unlock();
				kit_test::Click(dialog.frame.left + 290, dialog.frame.top + 55);
				ASSERT_TRUE(kit_test::WaitForWindowGone(kRenameTitle));
				ASSERT_TRUE(WaitUntil([&] { return Notice().rfind("Rename", 0) == 0; }));
			},
			"Rename: not renamed: File exists (three)"},
	};
	for (Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string before = Notice();
		c.act();
		if (c.line.empty()) {
			// The rows of a read-only listing: the first of them is named.
			std::vector<std::string> rows = RowOrder(1);
			ASSERT_FALSE(rows.empty());
			c.line = "DELETE: 2 of 2 not deleted: Read-only file system (" + rows[0] + ")";
		}
		EXPECT_EQ(Notice(), c.line);
		EXPECT_NE(Notice(), before);
	}
	EXPECT_EQ(contents(fLeft.Path("two")), "data of two");
	EXPECT_EQ(contents(fRight.Path("three")), "theirs");
	EXPECT_EQ(contents(fLeft.Path("three")), "data of three");
	EXPECT_EQ(contents(fRight.Path("one")), "data of one");
}

// What the dialogs send when a rename or a new directory fails, with the
// reason as an errno or in words.
TEST_F(FailureNotice, TheWindowShowsTheFailuresItIsSent)
{
	struct Case {
		const char* command;
		int32 error;
		const char* reason;
		const char* name;
		int32 failed, total;
		const char* line;
	} cases[] = {
		{"Rename", EEXIST, nullptr, "two", 1, 1, "Rename: not renamed: File exists (two)"},
		{"MakeDir", EROFS, nullptr, "New", 1, 1, "MakeDir: not made: Read-only file system (New)"},
		{"Rename", 0, "the name is too long", "x", 1, 1,
			"Rename: not renamed: the name is too long (x)"},
		{"MakeDir", EACCES, nullptr, "", 2, 3, "MakeDir: 2 of 3 not made: Permission denied"},
		// The copy engine's word for a source that changed under it.
		{"Copy", ESTALE, nullptr, "log.txt", 1, 4,
			"Copy: 1 of 4 not copied: it changed while it was copied (log.txt)"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.line);
		BMessage failure(MDOF);
		failure.AddString("command", c.command);
		if (c.reason != nullptr)
			failure.AddString("error", c.reason);
		else
			failure.AddInt32("error", c.error);
		failure.AddString("name", c.name);
		failure.AddInt32("failed", c.failed);
		failure.AddInt32("total", c.total);
		ASSERT_EQ(BMessenger(fVanto.Window()).SendMessage(&failure), B_OK);
		ASSERT_TRUE(kit_test::WaitForIdle());
		EXPECT_EQ(Notice(), c.line);
	}
}

// The line stays through the pulses of the next 8 seconds, then the
// notices go on where they were; a command that went well changes nothing.
TEST_F(FailureNotice, TheLineStaysItsTimeAndTheNoticesGoOn)
{
	ASSERT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));
	Select(1, {"one", "two"});
	std::string quiet = Notice();
	ASSERT_TRUE(Press("Copy"));
	EXPECT_EQ(contents(fRight.Path("two")), "data of two");
	EXPECT_EQ(Notice(), quiet);

	int32 next = -1;
	fVanto.Locked([&] { next = fVanto.Window()->background->noticeIndex; });
	fRight.Write("one", "theirs");
	Select(1, {"one"});
	bigtime_t shown = system_time();
	ASSERT_TRUE(Press("Copy"));
	const std::string line = "Copy: not copied: File exists (one)";
	ASSERT_EQ(Notice(), line);
	fVanto.Locked([&] {
		VantoView* view = fVanto.Window()->background;
		view->Pulse();
		view->NextNotice(shown + VantoView::kNoticeHold - 1);
	});
	EXPECT_EQ(Notice(), line);
	fVanto.Locked([&] {
		fVanto.Window()->background->NextNotice(system_time() + VantoView::kNoticeHold);
	});
	EXPECT_EQ(Notice(), kNotices[next]);
	EXPECT_EQ(contents(fRight.Path("one")), "theirs");
}

}  // namespace
