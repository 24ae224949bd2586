// What the user does with the mouse and the keyboard in the panes: typed
// paths, double-clicks, selections and the pane command buttons, against
// real directories.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <ColumnListView.h>
#include <Directory.h>
#include <Path.h>
#include <TestDisplay.h>
#include <Volume.h>

#include "MessageCodes.h"
#include "TempDir.h"
#include "VantoHarness.h"

using namespace vanto_test;

namespace {


bool exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

// A script that leaves a marker file when it runs.
std::string write_script(const TempDir& dir, const std::string& name, const std::string& marker)
{
	std::string path = dir.Write(name, "#!/bin/sh\ntouch '" + marker + "'\n");
	chmod(path.c_str(), 0755);
	return path;
}

class PaneCommands : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fVanto.Started());
		fDir.MakeDir("sub/deeper");
		fDir.Write("sub/inside", "1");
		fDir.Write("plain.txt", "hello");
		symlink("sub", fDir.Path("to-sub").c_str());
		symlink("nowhere", fDir.Path("dangling").c_str());
	}

	int32 Active()
	{
		int32 active = 0;
		fVanto.Locked([&] { active = fVanto.Window()->activePane; });
		return active;
	}

	// The selection record of a pane: its indices and the unconsumed count.
	std::vector<int32> Record(int32 pane, int32* count = nullptr)
	{
		std::vector<int32> indices;
		fVanto.Locked([&] {
			VantoWindow* w = fVanto.Window();
			int32* selection = pane == 1 ? w->leftSelection : w->rightSelection;
			int32 size = w->Side(pane).size;
			for (int32 i = 0; i < size; i++)
				indices.push_back(selection[i]);
			if (count != nullptr)
				*count = pane == 1 ? w->leftCount : w->rightCount;
		});
		return indices;
	}

	std::string Remembered(int32 pane, int32 i)
	{
		std::string name = "-";
		fVanto.Locked([&] {
			entry_ref ref;
			if (fVanto.Window()->RememberedEntry(pane, i, &ref))
				name = ref.name;
		});
		return name;
	}

	void ClickRow(int32 pane, const std::string& name, uint32 modifiers = 0)
	{
		int32 index = fVanto.IndexOf(pane, name);
		ASSERT_GE(index, 0) << name;
		BPoint where = fVanto.RowPoint(pane, index);
		kit_test::Click(where.x, where.y, 1, B_PRIMARY_MOUSE_BUTTON, modifiers);
		kit_test::WaitForIdle();
	}

	// Double-clicks a row and waits for whatever listing it starts.
	bool DoubleClickRow(int32 pane, const std::string& name, bool relists = true)
	{
		int32 index = fVanto.IndexOf(pane, name);
		if (index < 0)
			return false;
		BPoint where = fVanto.RowPoint(pane, index);
		int32 before = fVanto.Completed(pane);
		kit_test::DoubleClick(where.x, where.y);
		kit_test::WaitForIdle();
		return !relists || fVanto.WaitRelisted(pane, before);
	}

	std::string Shown(int32 pane)
	{
		std::string path;
		fVanto.Locked([&] {
			BPath shown(fVanto.Pane(pane)->directory, nullptr);
			path = shown.Path() != nullptr ? shown.Path() : "";
		});
		return path;
	}

	VantoHarness fVanto;
	TempDir fDir;
};

TEST_F(PaneCommands, ATypedPathListsThatDirectoryInOnePaneOnly)
{
	ASSERT_TRUE(fVanto.ShowDirectory(2, fDir.Path()));
	EXPECT_EQ(Shown(2), fDir.Path());
	EXPECT_EQ(Shown(1), "/");
	EXPECT_EQ(fVanto.PathText(2), fDir.Path());
	EXPECT_EQ(Active(), 1);   // typing does not make a pane active

	std::vector<RowText> rows = fVanto.Rows(2);
	ASSERT_EQ(rows.size(), 5u);
	EXPECT_EQ(rows[0].name, "/ Parent Directory");
	std::map<std::string, std::string> sizes;
	for (size_t i = 1; i < rows.size(); i++)
		sizes[rows[i].name] = rows[i].size;
	EXPECT_EQ(sizes, (std::map<std::string, std::string>{{"sub", "Directory"},
		{"plain.txt", "5"}, {"to-sub", "Symbolic Link"}, {"dangling", "Symbolic Link"}}));
}

TEST_F(PaneCommands, TypedPathsThatNameNoDirectoryLeaveThePaneAlone)
{
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	int32 generation = FileWindow->Generation();
	const std::vector<std::string> texts = {
		fDir.Path("plain.txt"),        // a file
		fDir.Path("missing"),          // nothing
		fDir.Path("dangling"),         // a link to nothing
		"/" + std::string(4999, 'x'),  // longer than any path
	};
	for (const std::string& text : texts) {
		SCOPED_TRACE(text.substr(0, 60));
		if (text.size() < 200) {
			fVanto.TypePath(1, text);
		} else {
			// Too long to type key by key: put it in and commit it with Enter.
			fVanto.Locked([&] { fVanto.Window()->leftPathField->SetText(text.c_str()); });
			fVanto.CommitPath(1);
		}
		EXPECT_EQ(FileWindow->Generation(), generation);
		EXPECT_EQ(Shown(1), fDir.Path());
		// The field keeps what was typed.
		EXPECT_TRUE(fVanto.PathText(1) == text) << fVanto.PathText(1).size() << " bytes";
	}
	EXPECT_EQ(fVanto.Rows(1).size(), 5u);
}

// A relative path starts at the directory the pane shows, whatever the
// process's working directory; "~" is the home directory.
TEST_F(PaneCommands, TypedPathsStartFromThePanesDirectoryOrHome)
{
	// "deeper" exists both in the shown directory and in the working one.
	fDir.MakeDir("deeper");
	TempDir home;
	home.MakeDir("inside");
	std::string realHome = home.Path();
	const char* oldHome = getenv("HOME");
	std::string savedHome = oldHome != nullptr ? oldHome : "";
	char saved[4096];
	ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
	ASSERT_EQ(chdir(fDir.Path("sub").c_str()), 0);
	setenv("HOME", realHome.c_str(), 1);

	struct Case {
		const char* typed;
		std::string shown;
	};
	const std::string parent = fDir.Path().substr(0, fDir.Path().rfind('/'));
	const Case cases[] = {
		{"deeper", fDir.Path("deeper")},
		{"sub/deeper", fDir.Path("sub/deeper")},
		{"./sub", fDir.Path("sub")},
		{"..", parent.empty() ? "/" : parent},
		{"to-sub", fDir.Path("sub")},
		{"~", realHome},
		{"~/inside", realHome + "/inside"},
		{"~/", realHome},
	};
	std::vector<std::string> shown;
	std::vector<bool> listed;
	for (const Case& c : cases) {
		fVanto.ShowDirectory(1, fDir.Path());
		listed.push_back(fVanto.ShowDirectory(1, c.typed));
		shown.push_back(Shown(1));
	}
	// No pane shows "~" itself as a name.
	fDir.MakeDir("~");
	fVanto.ShowDirectory(1, fDir.Path());
	listed.push_back(fVanto.ShowDirectory(1, "~"));
	shown.push_back(Shown(1));

	ASSERT_EQ(chdir(saved), 0);
	if (oldHome != nullptr)
		setenv("HOME", savedHome.c_str(), 1);
	else
		unsetenv("HOME");
	for (size_t i = 0; i < std::size(cases); i++) {
		SCOPED_TRACE(cases[i].typed);
		EXPECT_TRUE(listed[i]);
		EXPECT_EQ(shown[i], cases[i].shown);
	}
	EXPECT_EQ(shown.back(), realHome);
}

TEST_F(PaneCommands, DoubleClicksOpenDirectoriesAndGoUp)
{
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	// A selection in the right pane first: the double-click's own selection
	// makes the left pane active again.
	ClickRow(2, "/ Parent Directory");
	EXPECT_EQ(Active(), 2);

	ASSERT_TRUE(DoubleClickRow(1, "sub"));
	EXPECT_EQ(Active(), 1);
	EXPECT_EQ(Shown(1), fDir.Path("sub"));
	EXPECT_EQ(fVanto.PathText(1), fDir.Path("sub"));
	EXPECT_GE(fVanto.IndexOf(1, "deeper"), 1);

	ASSERT_TRUE(DoubleClickRow(1, "/ Parent Directory"));
	EXPECT_EQ(Shown(1), fDir.Path());
	EXPECT_EQ(fVanto.PathText(1), fDir.Path());

	// A link to a directory opens its target.
	ASSERT_TRUE(DoubleClickRow(1, "to-sub"));
	EXPECT_EQ(Shown(1), fDir.Path("sub"));
	EXPECT_EQ(fVanto.PathText(1), fDir.Path("sub"));
}

TEST_F(PaneCommands, DoubleClickingALinkToNothingChangesNothing)
{
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	int32 generation = FileWindow->Generation();
	testing::internal::CaptureStdout();
	ASSERT_TRUE(DoubleClickRow(1, "dangling", false));
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("You have now doubleclicked an SYMLINK"), std::string::npos);
	EXPECT_EQ(FileWindow->Generation(), generation);
	EXPECT_EQ(fVanto.PathText(1), fDir.Path());
}

TEST_F(PaneCommands, DoubleClickingAProgramStartsIt)
{
	std::string marker = fDir.Path("ran");
	write_script(fDir, "tool.sh", marker);
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	int32 generation = FileWindow->Generation();
	ASSERT_TRUE(DoubleClickRow(1, "tool.sh", false));
	EXPECT_TRUE(WaitUntil([&] { return exists(marker); }));
	EXPECT_EQ(FileWindow->Generation(), generation);
	EXPECT_EQ(fVanto.PathText(1), fDir.Path());
}

TEST_F(PaneCommands, ADoubleClickOnARowThatARelistingRemovedDoesNothing)
{
	TempDir lone;
	lone.MakeDir("solo");
	ASSERT_TRUE(fVanto.ShowDirectory(1, lone.Path()));
	BPoint where = fVanto.RowPoint(1, fVanto.IndexOf(1, "solo"));
	// The double-click waits in the window's queue while the directory loses
	// its entry and the pane is re-listed: the row it was aimed at is gone.
	int32 before = fVanto.Completed(1);
	fVanto.Locked([&] {
		kit_test::DoubleClick(where.x, where.y);
		rename(lone.Path("solo").c_str(), fDir.Path("solo-moved").c_str());
		FileWindow->UpdateFileList();
	});
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	kit_test::WaitForIdle();
	EXPECT_EQ(Shown(1), lone.Path());
	EXPECT_EQ(fVanto.PathText(1), lone.Path());
	EXPECT_EQ(fVanto.Names(1), (std::vector<std::string>{"/ Parent Directory"}));
}

TEST_F(PaneCommands, SelectionsAreRememberedPerPaneAndMakeThatPaneActive)
{
	ASSERT_TRUE(fVanto.ShowDirectory(2, fDir.Path()));
	std::string fieldBefore = fVanto.PathText(2);

	ClickRow(2, "sub");
	ClickRow(2, "plain.txt", B_CONTROL_KEY);
	ClickRow(2, "dangling", B_CONTROL_KEY);
	EXPECT_EQ(Active(), 2);
	int32 count = 0;
	std::vector<int32> record = Record(2, &count);
	std::vector<int32> expected = {fVanto.IndexOf(2, "sub"), fVanto.IndexOf(2, "plain.txt"),
		fVanto.IndexOf(2, "dangling")};
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(record, expected);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(fVanto.PathText(2), fieldBefore);
	// The record names what was selected: a link as the link itself.
	std::set<std::string> names = {Remembered(2, 0), Remembered(2, 1), Remembered(2, 2)};
	EXPECT_EQ(names, (std::set<std::string>{"sub", "plain.txt", "dangling"}));
	EXPECT_TRUE(Record(1).empty());

	// Clearing the selection keeps the pane active with an empty record.
	ClickRow(1, "/ Parent Directory");
	EXPECT_EQ(Active(), 1);
	fVanto.ClickButton("None");
	EXPECT_EQ(Active(), 1);
	EXPECT_TRUE(Record(1, &count).empty());
	EXPECT_EQ(count, 0);
	EXPECT_EQ(Record(2).size(), 3u);
}

TEST_F(PaneCommands, ARecordNeverNamesRowsOfAnotherListing)
{
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	ClickRow(1, "plain.txt");
	ASSERT_EQ(Remembered(1, 0), "plain.txt");

	// A row taken out before it shifts it away from the remembered index;
	// the record still names the selected entry, where its row is now.
	int32 index = fVanto.IndexOf(1, "plain.txt");
	fVanto.Locked([&] { FileWindow->fileList->RemoveItem(index - 1); });
	ASSERT_EQ(fVanto.IndexOf(1, "plain.txt"), index - 1);
	EXPECT_EQ(Remembered(1, 0), "plain.txt");

	// A new listing of the same directory: the old record is spent.
	int32 before = fVanto.Completed(1);
	fVanto.Locked([&] { FileWindow->UpdateFileList(); });
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	EXPECT_EQ(Remembered(1, 0), "-");

	// A selection message sent before that listing began, handled after it:
	// its indices name rows that are gone, so nothing is remembered.
	ClickRow(1, "sub");
	ASSERT_EQ(Remembered(1, 0), "sub");
	BMessage late(MLFS);
	late.AddInt64("when", FileWindow->EmptiedAt() - 1);
	late.AddInt32("index", fVanto.IndexOf(1, "plain.txt"));
	fVanto.Window()->PostMessage(&late);
	kit_test::WaitForIdle();
	int32 count = -1;
	EXPECT_EQ(Record(1, &count).size(), 1u);
	EXPECT_EQ(Remembered(1, 0), "-");
	EXPECT_EQ(Active(), 1);
}

TEST_F(PaneCommands, ParentAndRootMoveTheActivePane)
{
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path("sub/deeper")));
	ASSERT_TRUE(fVanto.ShowDirectory(2, fDir.Path()));
	// Typing into the right field leaves the left pane active.
	int32 before = fVanto.Completed(1);
	fVanto.ClickButton("Parent");
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	EXPECT_EQ(Shown(1), fDir.Path("sub"));
	EXPECT_EQ(fVanto.PathText(1), fDir.Path("sub"));
	EXPECT_EQ(Shown(2), fDir.Path());

	before = fVanto.Completed(1);
	fVanto.ClickButton("Root");
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	EXPECT_EQ(Shown(1), "/");
	EXPECT_EQ(fVanto.PathText(1), fDir.Path("sub"));   // Root leaves the field as it was

	// At the top "Parent" stays there.
	int32 generation = FileWindow->Generation();
	fVanto.ClickButton("Parent");
	EXPECT_EQ(Shown(1), "/");
	EXPECT_EQ(FileWindow->Generation(), generation);
	EXPECT_EQ(fVanto.PathText(1), "/");
}

TEST_F(PaneCommands, AVolumeButtonShowsItsRootInTheActivePane)
{
	ASSERT_TRUE(fVanto.ShowDirectory(2, fDir.Path()));
	ClickRow(2, "sub");
	ASSERT_EQ(Active(), 2);

	BPoint where;
	std::string root;
	fVanto.Locked([&] {
		BView* button = fVanto.Window()->background->volumeArea->ChildAt(0);
		BRect bounds = button->Bounds();
		where = button->ConvertToScreen(BPoint(bounds.Width() / 2, bounds.Height() / 2));
		BDirectory dir;
		fVanto.Window()->volumes[0].GetRootDirectory(&dir);
		BPath path(&dir, nullptr);
		root = path.Path();
	});
	int32 before = fVanto.Completed(2);
	kit_test::Click(where.x, where.y);
	ASSERT_TRUE(fVanto.WaitRelisted(2, before));
	EXPECT_EQ(Shown(2), root);
	EXPECT_EQ(fVanto.PathText(2), root);
	EXPECT_EQ(Shown(1), "/");

	// A number past the table is ignored.
	BMessage bogus(MHD1);
	bogus.AddInt32("Device_Number", 99);
	int32 generation = FileWindow2->Generation();
	fVanto.Window()->PostMessage(&bogus);
	kit_test::WaitForIdle();
	EXPECT_EQ(FileWindow2->Generation(), generation);
}

TEST_F(PaneCommands, AllThenLaunchStartsEveryEntryOnce)
{
	TempDir programs;
	std::vector<std::string> markers;
	for (int i = 0; i < 3; i++) {
		markers.push_back(fDir.Path("marker" + std::to_string(i)));
		write_script(programs, "run" + std::to_string(i) + ".sh", markers.back());
	}
	ASSERT_TRUE(fVanto.ShowDirectory(2, programs.Path()));
	ClickRow(2, "run0.sh");
	ASSERT_EQ(Active(), 2);

	fVanto.ClickButton("All");
	int32 count = 0;
	EXPECT_EQ(Record(2, &count), (std::vector<int32>{1, 2, 3}));
	EXPECT_EQ(count, 3);

	fVanto.ClickButton("Launch");
	for (const std::string& marker : markers)
		EXPECT_TRUE(WaitUntil([&] { return exists(marker); })) << marker;
	Record(2, &count);
	EXPECT_EQ(count, 0);

	// The record is spent: a second press launches nothing.
	for (const std::string& marker : markers)
		unlink(marker.c_str());
	fVanto.ClickButton("Launch");
	snooze(500000);
	for (const std::string& marker : markers)
		EXPECT_FALSE(exists(marker)) << marker;
}

}  // namespace
