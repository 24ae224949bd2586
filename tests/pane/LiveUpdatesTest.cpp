// Live updates: other programs (threads and child processes here) change the
// directory a pane shows, and the pane's rows follow without a new listing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <ColumnListView.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <TestDisplay.h>
#include <TextControl.h>

#include "HelloColumn.h"
#include "Rorivav.h"
#include "TempDir.h"
#include "VantoHarness.h"
#include "VantoWindow.h"
#include "WaitUntil.h"

using namespace vanto_test;

namespace {

ino_t node_of(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs a shell command as another program would.
void run_child(const std::string& command)
{
	pid_t child = fork();
	if (child == 0) {
		execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
		_exit(127);
	}
	int status = 0;
	waitpid(child, &status, 0);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

class LiveUpdates : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fVanto.Started());
		fDir.Write("listed", "12345");
		ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	}

	bool WaitNames(const std::vector<std::string>& names)
	{
		return WaitUntil([&] { return fVanto.Names(1) == names; });
	}

	RowText Row(const std::string& name)
	{
		for (const RowText& row : fVanto.Rows(1)) {
			if (row.name == name)
				return row;
		}
		return RowText{"-", "-", "-"};
	}

	// A made-up notice about fDir, as the node monitor would send it.
	void Post(int32 opcode, ino_t node, const char* name = nullptr)
	{
		struct stat st;
		ASSERT_EQ(stat(fDir.Path().c_str(), &st), 0);
		BMessage notice(B_NODE_MONITOR);
		notice.AddInt32("opcode", opcode);
		notice.AddInt32("device", (int32)st.st_dev);
		notice.AddInt64("directory", (int64)st.st_ino);
		notice.AddInt64("node", (int64)node);
		if (name != nullptr)
			notice.AddString("name", name);
		ASSERT_EQ(FileWindow->PostMessage(&notice), B_OK);
	}

	// Waits until the pane has handled everything posted to it so far.
	void Settle()
	{
		ASSERT_TRUE(WaitUntil([] { return FileWindow->CountQueuedMessages() == 0; }));
		ASSERT_TRUE(FileWindow->Lock());
		FileWindow->Unlock();
	}

	VantoHarness fVanto;
	TempDir fDir;
};

TEST_F(LiveUpdates, EntriesMadeElsewhereAppearLastAndRemovedOnesGo)
{
	const std::string parent = "/ Parent Directory";
	std::thread maker([&] {
		fDir.Write("made", "");
		mkdir(fDir.Path("dir").c_str(), 0755);
		symlink("made", fDir.Path("link").c_str());
	});
	maker.join();
	ASSERT_TRUE(WaitNames({parent, "listed", "made", "dir", "link"}));
	EXPECT_EQ(Row("made").size, "0");
	EXPECT_EQ(Row("dir").size, "Directory");
	EXPECT_EQ(Row("link").size, "Symbolic Link");
	EXPECT_EQ(Row("made").date.size(), 24u);
	// A link's row is the link's own, not its target's.
	fVanto.Locked([] {
		DemoItem* row = (DemoItem*)FileWindow->fileList->ItemAt(4);
		EXPECT_STREQ(row->EntryRef().name, "link");
	});

	// A child process removes a listed entry, a new one, and then a link to
	// the listed one by its own name: exactly their rows go.
	run_child("rm '" + fDir.Path("listed") + "' '" + fDir.Path("link") + "'");
	ASSERT_TRUE(WaitNames({parent, "made", "dir"}));
	// Something that is not shown: nothing changes.
	run_child("touch '" + fDir.Path("dir/inner") + "' && rm '" + fDir.Path("dir/inner") + "'");
	rmdir(fDir.Path("dir").c_str());
	ASSERT_TRUE(WaitNames({parent, "made"}));
}

TEST_F(LiveUpdates, RenamesAndMovesLeaveTheListAsItWas)
{
	TempDir elsewhere;
	elsewhere.Write("incoming", "");
	ASSERT_EQ(rename(fDir.Path("listed").c_str(), fDir.Path("renamed").c_str()), 0);
	ASSERT_EQ(rename(elsewhere.Path("incoming").c_str(), fDir.Path("incoming").c_str()), 0);
	// A creation after them shows the notices before it were handled.
	fDir.Write("marker", "");
	ASSERT_TRUE(WaitNames({"/ Parent Directory", "listed", "marker"}));
	// Moved out: still listed until the next refresh; gone then.
	ASSERT_EQ(rename(fDir.Path("marker").c_str(), elsewhere.Path("marker").c_str()), 0);
	fDir.Write("second", "");
	ASSERT_TRUE(WaitNames({"/ Parent Directory", "listed", "marker", "second"}));
}

TEST_F(LiveUpdates, SizeAndIconFollowFromTheSixthStatNotice)
{
	fDir.Write("grows", "");
	ASSERT_TRUE(WaitUntil([&] { return Row("grows").size == "0"; }));
	// From here the monitor reads nothing: the notices are the made-up
	// ones alone, and a creation notice starts their count.
	kit_private::node_monitor_suspend(true);
	struct Resume {
		~Resume() { kit_private::node_monitor_suspend(false); }
	} resume;
	ASSERT_TRUE(WaitUntil(kit_private::node_monitor_idle));
	Settle();
	fDir.Write("start", "");
	Post(B_ENTRY_CREATED, node_of(fDir.Path("start")), "start");
	Settle();
	ASSERT_EQ(FileWindow->statCount, 0);

	std::ofstream(fDir.Path("grows"), std::ios::app) << "1234567";
	ino_t node = node_of(fDir.Path("grows"));
	for (int32 i = 0; i < 5; i++)
		Post(B_STAT_CHANGED, node);
	Settle();
	EXPECT_EQ(Row("grows").size, "0");
	Post(B_STAT_CHANGED, node);
	Settle();
	EXPECT_EQ(Row("grows").size, "7");
	// A listed entry is refreshed too, as a stat notice names its node.
	std::ofstream(fDir.Path("listed"), std::ios::app) << "6";
	Post(B_STAT_CHANGED, node_of(fDir.Path("listed")));
	Settle();
	EXPECT_EQ(Row("listed").size, "6");

	// A new creation starts the count again.
	fDir.Write("other", "");
	Post(B_ENTRY_CREATED, node_of(fDir.Path("other")), "other");
	std::ofstream(fDir.Path("grows"), std::ios::app) << "89";
	for (int32 i = 0; i < 5; i++)
		Post(B_STAT_CHANGED, node);
	Settle();
	EXPECT_EQ(Row("other").size, "0");
	EXPECT_EQ(Row("grows").size, "7");
	Post(B_STAT_CHANGED, node);
	Settle();
	EXPECT_EQ(Row("grows").size, "9");
}

// A burst by another program, longer than the pane shows at once, that
// removes each new entry but every third right after the next one is made,
// and makes one of the removed names again at its end: each entry shows
// once, and, as long as no notice was lost (no listing since), the new
// ones stand last in the order they were made.
TEST_F(LiveUpdates, ABurstOfCreationsAndRemovalsEndsWithTheEntriesInTheirOrder)
{
	const int kFiles = 3000;
	int32 before = fVanto.Completed(1);
	run_child("cd '" + fDir.Path() + "' && i=0; while [ $i -lt " + std::to_string(kFiles)
		+ " ]; do : > f$i; if [ $((i % 3)) -eq 2 ]; then rm f$((i - 1)); fi; i=$((i + 1));"
		" done; : > f1");
	std::vector<std::string> expected = {"/ Parent Directory", "listed"};
	for (int i = 0; i < kFiles; i++) {
		if (i % 3 != 1)
			expected.push_back("f" + std::to_string(i));
	}
	expected.push_back("f1");
	std::vector<std::string> sorted = expected;
	std::sort(sorted.begin(), sorted.end());
	std::vector<std::string> names;
	EXPECT_TRUE(WaitUntil([&] {
		names = fVanto.Names(1);
		std::sort(names.begin(), names.end());
		return names == sorted && FileWindow->RunningListings() == 0;
	}));
	if (fVanto.Completed(1) == before) {
		EXPECT_EQ(fVanto.Names(1), expected);
	}
}

// Notices lost in the kit end in a new listing, which makes the list exact.
TEST_F(LiveUpdates, LostNoticesReadTheDirectoryAgain)
{
	FileWindow->StopWatchThis();
	fDir.Write("unseen", "");
	FileWindow->WatchThis();
	int32 before = fVanto.Completed(1);
	Post(B_NODE_MONITOR_OVERFLOW, 0);
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	std::vector<std::string> names = fVanto.Names(1);
	ASSERT_EQ(names.size(), 3u);
	EXPECT_EQ(names[0], "/ Parent Directory");
	std::sort(names.begin() + 1, names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"/ Parent Directory", "listed", "unseen"}));
}

// Losses reported again and again while a burst goes on cost one listing,
// after the notices already waiting; creations in between show once.
TEST_F(LiveUpdates, LossesInARowCostOneListing)
{
	FileWindow->StopWatchThis();
	fDir.Write("unseen", "");
	FileWindow->WatchThis();
	int32 before = fVanto.Completed(1);
	for (int i = 0; i < 3; i++) {
		Post(B_NODE_MONITOR_OVERFLOW, 0);
		fDir.Write("burst" + std::to_string(i), "");
	}
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	Settle();
	ASSERT_TRUE(WaitUntil([] { return FileWindow->RunningListings() == 0; }));
	EXPECT_EQ(fVanto.Completed(1), before + 1);
	std::vector<std::string> names = fVanto.Names(1);
	ASSERT_FALSE(names.empty());
	EXPECT_EQ(names[0], "/ Parent Directory");
	std::sort(names.begin() + 1, names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"/ Parent Directory", "burst0", "burst1", "burst2",
		"listed", "unseen"}));
}

// Notices for a directory the pane has left, and creations of entries a
// listing already shows, change nothing: the parent row stays first and
// each entry shows once.
TEST_F(LiveUpdates, NoticesAroundAListingNeverDoubleARow)
{
	TempDir other;
	other.Write("there", "");
	for (int round = 0; round < 20; round++) {
		std::string name = "n" + std::to_string(round);
		std::thread maker([&] { fDir.Write(name, ""); });
		fVanto.Locked([] { FileWindow->UpdateFileList(); });
		maker.join();
		ASSERT_TRUE(WaitUntil([&] { return fVanto.IndexOf(1, name) > 0; })) << name;
		Post(B_ENTRY_CREATED, node_of(fDir.Path(name)), name.c_str());
		Settle();
		fVanto.Locked([] { FileWindow->UpdateFileList(); });
		ASSERT_TRUE(WaitUntil([] { return FileWindow->RunningListings() == 0; }));
		Settle();
		std::vector<std::string> names = fVanto.Names(1);
		ASSERT_EQ(names.size(), (size_t)round + 3) << name;
		EXPECT_EQ(names[0], "/ Parent Directory");
		std::sort(names.begin(), names.end());
		EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << name;
	}
	ASSERT_TRUE(fVanto.ShowDirectory(1, other.Path()));
	Post(B_ENTRY_CREATED, node_of(fDir.Path("n0")), "n0");   // of fDir, left behind
	Settle();
	EXPECT_EQ(fVanto.Names(1), (std::vector<std::string>{"/ Parent Directory", "there"}));
}

// Rows removed by another program shift the rows below them: the selection
// record still names the entries the user selected, where they are now.
TEST_F(LiveUpdates, ARemovalAboveASelectionKeepsTheRecordOnTheSelectedEntries)
{
	for (const char* name : {"a", "b", "c", "d"})
		fDir.Write(name, "");
	ASSERT_TRUE(WaitUntil([&] { return fVanto.Names(1).size() == 6; }));
	int32 c = fVanto.IndexOf(1, "c"), d = fVanto.IndexOf(1, "d");
	fVanto.Locked([&] {
		FileWindow->fileList->Select(c, d);
	});
	ASSERT_TRUE(WaitUntil([&] {
		entry_ref ref;
		bool found = false;
		fVanto.Locked([&] { found = fVanto.Window()->RememberedEntry(1, 1, &ref); });
		return found;
	}));
	ASSERT_EQ(unlink(fDir.Path("a").c_str()), 0);
	ASSERT_EQ(unlink(fDir.Path("listed").c_str()), 0);
	ASSERT_TRUE(WaitUntil([&] { return fVanto.Names(1).size() == 4; }));
	std::vector<std::string> remembered;
	fVanto.Locked([&] {
		for (int32 i = 0; i < 2; i++) {
			entry_ref ref;
			if (fVanto.Window()->RememberedEntry(1, i, &ref))
				remembered.push_back(ref.name);
		}
	});
	EXPECT_EQ(remembered, (std::vector<std::string>{"c", "d"}));

	// "DELETE" then removes exactly the selected entries.
	int32 before = fVanto.Completed(1);
	fVanto.ClickButton("DELETE");
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	EXPECT_EQ(fVanto.Names(1), (std::vector<std::string>{"/ Parent Directory", "b"}));
	EXPECT_EQ(access(fDir.Path("b").c_str(), F_OK), 0);
	EXPECT_NE(access(fDir.Path("c").c_str(), F_OK), 0);
	EXPECT_NE(access(fDir.Path("d").c_str(), F_OK), 0);
}

// Notices that name entries gone already, or nothing at all, leave the
// rows as they were.
TEST_F(LiveUpdates, NoticesForEntriesAlreadyGoneChangeNothing)
{
	fDir.Write("brief", "");
	ino_t brief = node_of(fDir.Path("brief"));
	ASSERT_EQ(unlink(fDir.Path("brief").c_str()), 0);
	const std::vector<std::string> before = {"/ Parent Directory", "listed"};
	ASSERT_TRUE(WaitNames(before));
	struct Case {
		const char* what;
		int32 opcode;
		ino_t node;
		const char* name;
		int32 times;
	} cases[] = {
		{"a creation of an entry gone since", B_ENTRY_CREATED, brief, "brief", 1},
		{"a creation without a name", B_ENTRY_CREATED, brief, nullptr, 1},
		{"a removal of an entry never shown", B_ENTRY_REMOVED, brief, "brief", 1},
		{"a removal of the listed entry's name with another node", B_ENTRY_REMOVED, brief,
			"listed", 1},
		{"stat changes of a node gone, past the fifth", B_STAT_CHANGED, brief, nullptr, 7},
		{"a move", B_ENTRY_MOVED, brief, "brief", 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		for (int32 i = 0; i < c.times; i++)
			Post(c.opcode, c.node, c.name);
		Settle();
		EXPECT_EQ(fVanto.Names(1), before);
		EXPECT_EQ(Row("listed").size, "5");
	}
}

// Back in a directory shown before, a removal notice may be a late one of
// the first visit: the row of an entry that is still there stays, and a
// true removal still takes its row.
TEST_F(LiveUpdates, InADirectoryShownBeforeARowStaysWhileItsEntryIsThere)
{
	TempDir other;
	other.Write("there", "");
	ASSERT_TRUE(fVanto.ShowDirectory(1, other.Path()));
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	Post(B_ENTRY_REMOVED, node_of(fDir.Path("listed")), "listed");
	Settle();
	EXPECT_EQ(fVanto.Names(1), (std::vector<std::string>{"/ Parent Directory", "listed"}));
	ASSERT_EQ(unlink(fDir.Path("listed").c_str()), 0);
	EXPECT_TRUE(WaitNames({"/ Parent Directory"}));
}

// "Copy" into the shown directory lifts the pane's watch around each entry:
// its creations reach the pane through no notice (a creation notice would
// set the stat count back to 0), only through the re-listing after the
// batch, once each.
TEST_F(LiveUpdates, CopiesByTheCopyCommandMakeNoRowsThroughNotices)
{
	TempDir source;
	source.Write("copied", "data");
	source.MakeDir("tree");
	source.Write("tree/inner", "x");
	ASSERT_TRUE(fVanto.ShowDirectory(2, source.Path()));
	// A directory: a file written would close after its creation, a stat
	// notice of its own if the pane watches it by then.
	fDir.MakeDir("marker");
	ASSERT_TRUE(WaitUntil([&] { return fVanto.IndexOf(1, "marker") > 0; }));
	for (int32 i = 0; i < 3; i++)
		Post(B_STAT_CHANGED, node_of(fDir.Path("listed")));
	Settle();
	ASSERT_EQ(FileWindow->statCount, 3);

	ASSERT_TRUE(fVanto.ClickRow(2, "copied"));
	ASSERT_TRUE(fVanto.ClickRow(2, "tree", B_CONTROL_KEY));
	int32 before = fVanto.Completed(1);
	fVanto.ClickButton("Copy");
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	ASSERT_TRUE(WaitUntil([] { return FileWindow->RunningListings() == 0; }));
	// The monitor tells one target in order: once this removal is shown, a
	// notice the copy caused would have been handled.
	ASSERT_EQ(rmdir(fDir.Path("marker").c_str()), 0);
	ASSERT_TRUE(WaitUntil([&] { return fVanto.IndexOf(1, "marker") < 0; }));
	Settle();
	EXPECT_EQ(FileWindow->statCount, 3);
	std::vector<std::string> names = fVanto.Names(1);
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"/ Parent Directory", "copied", "listed", "tree"}));
	EXPECT_EQ(access(fDir.Path("tree/inner").c_str(), F_OK), 0);
}

// Another program renames the directory a pane shows, then moves it into
// another directory, then within it: the pane stays on it with its rows, and its path field
// shows where the directory is each time; "Parent" then goes to where it is
// now. The other pane, on another directory, keeps its field.
TEST_F(LiveUpdates, AMovedDirectoryStaysShownAndItsFieldFollowsIt)
{
	fDir.MakeDir("shown");
	fDir.Write("shown/inside", "x");
	fDir.MakeDir("elsewhere");
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path("shown")));
	ASSERT_TRUE(fVanto.ShowDirectory(2, fDir.Path("elsewhere")));
	std::string otherField = fVanto.PathText(2);
	std::vector<std::string> rows = fVanto.Names(1);
	ASSERT_EQ(rows, (std::vector<std::string>{"/ Parent Directory", "inside"}));

	// The last move is listed before the pane hears of it (its thread held
	// meanwhile): the field follows all the same.
	struct Move {
		const char* to;
		bool listedFirst;
	};
	std::string at = fDir.Path("shown");
	for (Move move : {Move{"renamed", false}, Move{"elsewhere/moved", false},
			 Move{"elsewhere/again", true}}) {
		SCOPED_TRACE(move.to);
		std::string now = fDir.Path(move.to);
		if (move.listedFirst) {
			ASSERT_TRUE(FileWindow->Lock());
		}
		run_child("mv '" + at + "' '" + now + "'");
		at = now;
		if (move.listedFirst) {
			int32 before = fVanto.Completed(1);
			fVanto.Locked([] { FileWindow->UpdateFileList(); });
			EXPECT_TRUE(fVanto.WaitRelisted(1, before));
			FileWindow->Unlock();
		}
		std::string expected = std::filesystem::canonical(now).string();
		EXPECT_TRUE(WaitUntil([&] { return fVanto.PathText(1) == expected; }))
			<< fVanto.PathText(1);
		EXPECT_EQ(fVanto.Names(1), rows);
	}
	EXPECT_EQ(fVanto.PathText(2), otherField);

	int32 before = fVanto.Completed(1);
	fVanto.ClickButton("Parent");
	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	EXPECT_EQ(fVanto.PathText(1), std::filesystem::canonical(fDir.Path("elsewhere")).string());
	EXPECT_GE(fVanto.IndexOf(1, "again"), 1);
}

// Another program removes a directory's entries, oldest first, while the pane
// lists it. On tmpfs the directory's read may then start over from the newest
// entries, which the listing has shown already: the pane still ends with no
// row left of them. Rounds, as the race goes either way.
TEST_F(LiveUpdates, RemovalsWhileThePaneListsLeaveNoRowBehind)
{
	TempDir shown(TempDir::OnTmpfs());
	ASSERT_FALSE(shown.Path().empty());
	const int kEntries = 20000;
	for (int round = 0; round < 5; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		// Made while the pane shows another directory: no notices.
		ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
		for (int i = 0; i < kEntries; i++)
			close(open(shown.Path("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
		ASSERT_TRUE(fVanto.ShowDirectory(1, shown.Path()));
		ASSERT_EQ(fVanto.Names(1).size(), (size_t)kEntries + 1);

		fVanto.Locked([] { FileWindow->UpdateFileList(); });
		std::thread remover([&] {
			for (int i = 0; i < kEntries; i++)
				unlink(shown.Path("f" + std::to_string(i)).c_str());
		});
		remover.join();
		std::vector<std::string> names;
		bool exact = WaitUntil([&] {
			names = fVanto.Names(1);
			return names.size() == 1 && FileWindow->RunningListings() == 0;
		}, 10000000, 20000);
		ASSERT_TRUE(exact) << names.size() - 1 << " rows left, the first " << names.at(1);
	}
}

// Leaving a directory lifts the watches of the entries made there: later
// changes to them reach the pane no more.
TEST_F(LiveUpdates, LeavingADirectoryLiftsItsEntriesWatches)
{
	TempDir other;
	other.Write("x", "");
	fDir.Write("made", "");
	ASSERT_TRUE(WaitUntil([&] { return Row("made").size == "0"; }));
	ASSERT_TRUE(fVanto.ShowDirectory(1, other.Path()));
	Settle();
	int32 before = FileWindow->statCount;
	for (int i = 0; i < 3; i++)
		std::ofstream(fDir.Path("made"), std::ios::app) << "x";
	// The monitor tells one target in order: once this removal is shown,
	// any stat notice of the writes would have been counted.
	ASSERT_EQ(unlink(other.Path("x").c_str()), 0);
	ASSERT_TRUE(WaitUntil([&] { return fVanto.IndexOf(1, "x") < 0; }));
	Settle();
	EXPECT_EQ(FileWindow->statCount, before);
}

}  // namespace

namespace {

// The window's thread never waits for a pane's watch to learn about a
// directory's entries. Here the left pane watches an entry the node monitor
// must look for in the directory (as in a very large one, its read held
// until the end): the creation notice names it where it no longer is;
// meanwhile the window takes a typed path for the right pane, moves it and
// lists it, and echoes the keys.
TEST_F(LiveUpdates, TheWindowGoesOnWhileAPanesWatchIsBeingSetUp)
{
	struct Release {
		~Release() { kit_private::node_monitor_hold_searches(false); }
	} release;
	TempDir other;
	other.Write("there", "");
	// Made and moved unwatched: the monitor never saw either.
	FileWindow->StopWatchThis();
	fDir.Write("late", "");
	ino_t late = node_of(fDir.Path("late"));
	ASSERT_EQ(rename(fDir.Path("late").c_str(), fDir.Path("moved").c_str()), 0);
	FileWindow->WatchThis();
	kit_private::node_monitor_hold_searches(true);
	Post(B_ENTRY_CREATED, late, "late");
	ASSERT_TRUE(WaitUntil([] { return kit_private::node_monitor_waiting_searches() == 1; }));

	int32 before = fVanto.Completed(2);
	fVanto.TypePath(2, other.Path());
	EXPECT_TRUE(kit_test::WaitForIdle());
	// Only bounded waits on the window until the read is let go.
	std::string typed;
	VantoWindow* window = fVanto.Window();
	if (window->LockWithTimeout(5000000) == B_OK) {
		typed = window->rightPathField->Text();
		window->Unlock();
	}
	EXPECT_EQ(typed, other.Path());
	EXPECT_TRUE(WaitUntil([&] {
		return FileWindow2->CompletedListings() > before && FileWindow2->RunningListings() == 0;
	}));
	EXPECT_EQ(kit_private::node_monitor_waiting_searches(), 1)
		<< "the left pane's watch was to be still setting up";

	kit_private::node_monitor_hold_searches(false);
	// The notice's entry is gone from its name: no row comes of it.
	EXPECT_TRUE(WaitUntil([] { return kit_private::node_monitor_waiting_searches() == 0; }));
	EXPECT_TRUE(kit_test::WaitForIdle());
	EXPECT_TRUE(WaitNames({"/ Parent Directory", "listed"}));
	EXPECT_EQ(fVanto.Names(2), (std::vector<std::string>{"/ Parent Directory", "there"}));
}

}  // namespace
