// A pane's listing of real directories, without a window: which rows it
// makes, their texts, links, odd names, and listings that overlap.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <Application.h>
#include <ColumnListView.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <OS.h>
#include <Path.h>
#include <Statable.h>
#include <Volume.h>

#include "HelloColumn.h"
#include "Rorivav.h"
#include "TempDir.h"
#include "WaitUntil.h"

namespace {

// The date text a row shows for the node at path: its birth time (or, where
// the file system keeps none, its status-change time), as ctime writes it.
std::string expected_date(const std::string& path, bool follow)
{
	struct statx sx;
	if (statx(AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME,
			&sx) != 0)
		return "?";
	time_t when = creation_time_of(sx);
	char text[64];
	ctime_r(&when, text);
	return std::string(text, 24);
}

// The node at path itself (a link's own when path is a link).
ino_t node_of(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0 ? st.st_ino : (ino_t)-1;
}

// The names of the directory at path in the order it gives them.
std::vector<std::string> directory_order(const std::string& path)
{
	std::vector<std::string> names;
	DIR* dir = opendir(path.c_str());
	if (dir == nullptr)
		return names;
	while (struct dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(name);
	}
	closedir(dir);
	return names;
}

struct Row {
	std::string name, size, date;
	entry_ref ref;
	entry_ref entryRef;
	ino_t node;
	ino_t entryNode;
};

class PaneListing : public ::testing::Test {
protected:
	void SetUp() override
	{
		fPane = new Rorivav(BRect(0, 0, 400, 300), &fContainer, BMessage('MLFS'), BMessage('MLFI'));
	}
	void TearDown() override
	{
		// The pane's looper quits; its list is still ours (never in a window).
		ASSERT_TRUE(WaitUntil([&] { return fPane->RunningListings() == 0; }));
		ColumnListView* list = fPane->fileList;
		if (fPane->Lock())
			fPane->Quit();
		delete (BView*)fContainer;
		(void)list;
	}

	// Shows path in the pane and waits for that listing to hand over.
	void Show(const std::string& path)
	{
		int32 before = fPane->CompletedListings();
		entry_ref ref;
		ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
		fPane->GetDirectory(ref);
		ASSERT_TRUE(WaitUntil([&] {
			return fPane->CompletedListings() > before && fPane->RunningListings() == 0;
		}));
	}

	std::vector<Row> Rows()
	{
		std::vector<Row> rows;
		ColumnListView* list = fPane->fileList;
		// The pane's own thread changes the rows as notices come (with its
		// looper locked): not while they are read.
		if (!fPane->Lock())
			return rows;
		for (int32 i = 0; i < list->CountItems(); i++) {
			DemoItem* item = (DemoItem*)list->ItemAt(i);
			rows.push_back({item->columnText[0], item->columnText[1], item->columnText[2],
				item->ref, item->EntryRef(), item->node, item->EntryNode()});
		}
		fPane->Unlock();
		return rows;
	}

	std::map<std::string, Row> ByName()
	{
		std::map<std::string, Row> byName;
		std::vector<Row> rows = Rows();
		for (size_t i = 1; i < rows.size(); i++) {
			EXPECT_EQ(byName.count(rows[i].name), 0u) << "listed twice: " << rows[i].name;
			byName[rows[i].name] = rows[i];
		}
		return byName;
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

void expect_parent_row(const Row& row)
{
	EXPECT_EQ(row.name, "/ Parent Directory");
	EXPECT_EQ(row.size, " ");
	EXPECT_EQ(row.date, " ");
	EXPECT_EQ(row.ref.name, nullptr);
}

TEST_F(PaneListing, EmptyDirectoryShowsOnlyTheParentRow)
{
	Show(fDir.Path());
	std::vector<Row> rows = Rows();
	ASSERT_EQ(rows.size(), 1u);
	expect_parent_row(rows[0]);
}

TEST_F(PaneListing, EveryKindOfEntryOnceWithItsTexts)
{
	fDir.Write("empty");
	fDir.Write("mega", std::string(1048576, 'x'));
	fDir.Write(".hidden", "abc");
	fDir.MakeDir("sub");
	fDir.Write("sub/inner", "1");
	ASSERT_EQ(symlink("sub", fDir.Path("to-sub").c_str()), 0);
	ASSERT_EQ(symlink("mega", fDir.Path("to-mega").c_str()), 0);
	ASSERT_EQ(symlink("nowhere", fDir.Path("dangling").c_str()), 0);
	ASSERT_EQ(symlink("loop-b", fDir.Path("loop-a").c_str()), 0);
	ASSERT_EQ(symlink("loop-a", fDir.Path("loop-b").c_str()), 0);
	ASSERT_EQ(symlink("to-mega", fDir.Path("to-to-mega").c_str()), 0);
	ASSERT_EQ(symlink("sub/inner", fDir.Path("to-inner").c_str()), 0);
	ASSERT_EQ(symlink(fDir.Path("mega").c_str(), fDir.Path("to-mega-by-path").c_str()), 0);
	const std::string longName(255, 'n');
	fDir.Write(longName, "long");
	const std::string badUtf8 = "bad-\xff\xfe-name";
	fDir.Write(badUtf8, "?");
	fDir.Write("new\nline");

	Show(fDir.Path());
	std::vector<Row> rows = Rows();
	ASSERT_FALSE(rows.empty());
	expect_parent_row(rows[0]);

	struct Case {
		std::string name;
		std::string size;
		std::string datePath;    // whose date the row shows
		bool follow;
		std::string refPath;     // what the row's ref names
	};
	const std::vector<Case> cases = {
		{"empty", "0", "empty", false, "empty"},
		{"mega", "1048576", "mega", false, "mega"},
		{".hidden", "3", ".hidden", false, ".hidden"},
		{"sub", "Directory", "sub", false, "sub"},
		// A link keeps its own name and kind, and shows its target.
		{"to-sub", "Symbolic Link", "sub", false, "sub"},
		{"to-mega", "Symbolic Link", "mega", false, "mega"},
		// Through another link, into a directory, by a full path.
		{"to-to-mega", "Symbolic Link", "mega", false, "mega"},
		{"to-inner", "Symbolic Link", "sub/inner", false, "sub/inner"},
		{"to-mega-by-path", "Symbolic Link", "mega", false, "mega"},
		// A link whose target cannot be had shows itself.
		{"dangling", "Symbolic Link", "dangling", false, "dangling"},
		{"loop-a", "Symbolic Link", "loop-a", false, "loop-a"},
		{"loop-b", "Symbolic Link", "loop-b", false, "loop-b"},
		{longName, "4", longName, false, longName},
		{badUtf8, "1", badUtf8, false, badUtf8},
		{"new\nline", "0", "new\nline", false, "new\nline"},
	};
	std::map<std::string, Row> byName = ByName();
	EXPECT_EQ(rows.size(), cases.size() + 1);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		auto found = byName.find(c.name);
		ASSERT_NE(found, byName.end());
		EXPECT_EQ(found->second.size, c.size);
		EXPECT_EQ(found->second.date, expected_date(fDir.Path(c.datePath), c.follow));
		EXPECT_TRUE(found->second.ref == RefOf(fDir.Path(c.refPath)));
		EXPECT_EQ(found->second.node, node_of(fDir.Path(c.refPath)));
		// What the user selects is always the listed entry itself.
		EXPECT_TRUE(found->second.entryRef == RefOf(fDir.Path(c.name)));
		EXPECT_EQ(found->second.entryNode, node_of(fDir.Path(c.name)));
	}
	EXPECT_EQ(byName["to-sub"].node, byName["sub"].node);

	// The rows keep the directory's own order, links among the others.
	std::vector<std::string> names;
	for (size_t i = 1; i < rows.size(); i++)
		names.push_back(rows[i].name);
	EXPECT_EQ(names, directory_order(fDir.Path()));
}

TEST_F(PaneListing, TheRootOfTheFileSystemShowsTheParentRowFirst)
{
	Show("/");
	std::vector<Row> rows = Rows();
	ASSERT_GT(rows.size(), 1u);
	expect_parent_row(rows[0]);
	std::map<std::string, Row> byName = ByName();
	EXPECT_EQ(byName.count("proc"), 1u);
	EXPECT_EQ(byName["proc"].size, "Directory");
}

TEST_F(PaneListing, RepeatedRefreshesEndWithEachEntryOnce)
{
	const int kFiles = 3000;
	for (int i = 0; i < kFiles; i++)
		fDir.Write("f" + std::to_string(i));
	Show(fDir.Path());

	// Refreshes asked for while the earlier ones still run.
	for (int round = 0; round < 5; round++)
		fPane->UpdateFileList();
	ASSERT_TRUE(WaitUntil([&] { return fPane->RunningListings() == 0; }));

	std::vector<Row> rows = Rows();
	ASSERT_EQ(rows.size(), (size_t)kFiles + 1);
	expect_parent_row(rows[0]);
	EXPECT_EQ(ByName().size(), (size_t)kFiles);
}

TEST_F(PaneListing, MovingOnWhileAListingRunsShowsOnlyTheNewDirectory)
{
	TempDir other;
	for (int i = 0; i < 3000; i++)
		fDir.Write("old" + std::to_string(i));
	other.Write("one");
	other.Write("two");
	Show(fDir.Path());

	fPane->UpdateFileList();   // still running when the pane moves on
	Show(other.Path());
	ASSERT_TRUE(WaitUntil([&] { return fPane->RunningListings() == 0; }));

	std::vector<Row> rows = Rows();
	ASSERT_EQ(rows.size(), 3u);
	expect_parent_row(rows[0]);
	std::map<std::string, Row> byName = ByName();
	EXPECT_EQ(byName.count("one"), 1u);
	EXPECT_EQ(byName.count("two"), 1u);
}

TEST_F(PaneListing, EntriesVanishingDuringAListingAreNotListed)
{
	const int kFiles = 4000;
	for (int i = 0; i < kFiles; i++)
		fDir.Write("v" + std::to_string(i));
	Show(fDir.Path());

	std::atomic<bool> go{false};
	std::thread remover([&] {
		while (!go.load())
			std::this_thread::yield();
		for (int i = 0; i < kFiles; i += 2)
			unlink(fDir.Path("v" + std::to_string(i)).c_str());
	});
	int32 before = fPane->CompletedListings();
	go = true;
	fPane->UpdateFileList();
	remover.join();
	ASSERT_TRUE(WaitUntil([&] {
		return fPane->CompletedListings() > before && fPane->RunningListings() == 0;
	}));

	// Every odd file is listed once; an even one at most once, and only if
	// it was still there when the listing looked at it.
	std::map<std::string, Row> byName = ByName();
	for (int i = 1; i < kFiles; i += 2)
		EXPECT_EQ(byName.count("v" + std::to_string(i)), 1u) << i;
	for (const auto& [name, row] : byName)
		EXPECT_EQ(name[0], 'v');
}

TEST_F(PaneListing, ATypedFileOrNothingLeavesThePaneWhereItWas)
{
	fDir.Write("file");
	Show(fDir.Path());
	int32 generation = fPane->Generation();
	for (const std::string& path : {fDir.Path("file"), fDir.Path("missing"), std::string()}) {
		SCOPED_TRACE(path);
		fPane->GetDirectory(RefOf(path));
		EXPECT_EQ(fPane->Generation(), generation);
		EXPECT_EQ(fPane->RunningListings(), 0);
		BPath shown(fPane->directory, nullptr);
		EXPECT_STREQ(shown.Path(), fDir.Path().c_str());
	}
	EXPECT_EQ(Rows().size(), 2u);
}

// Root reads every directory, so root asks on a thread whose file-system
// identity is an ordinary user's (setfsuid drops the override capabilities
// for that thread only).
TEST_F(PaneListing, AnUnreadableDirectoryLeavesThePaneWhereItWas)
{
	fDir.MakeDir("closed");
	fDir.Write("closed/secret");
	chmod(fDir.Path("closed").c_str(), 0);
	chmod(fDir.Path().c_str(), 0755);
	Show(fDir.Path());
	int32 generation = fPane->Generation();
	entry_ref closed = RefOf(fDir.Path("closed"));
	bool ordinary = false;
	std::thread([&] {
		if (geteuid() == 0) {
			setfsuid(65534);
			setfsgid(65534);
		}
		ordinary = geteuid() != 0 || (int)setfsuid(-1) == 65534;
		if (ordinary)
			fPane->GetDirectory(closed);
	}).join();
	if (!ordinary)
		GTEST_SKIP() << "cannot take another file-system user id";
	EXPECT_EQ(fPane->Generation(), generation);
	BPath shown(fPane->directory, nullptr);
	EXPECT_STREQ(shown.Path(), fDir.Path().c_str());
}

// The descriptor limit lowered so that only `spare` more can be opened;
// restored when it goes.
class ScarceDescriptors {
public:
	explicit ScarceDescriptors(int spare)
	{
		getrlimit(RLIMIT_NOFILE, &fSaved);
		int limit = 0;
		for (int free = -1; free < spare; limit++) {
			if (fcntl(limit, F_GETFD) == -1)
				free++;
		}
		struct rlimit scarce = fSaved;
		scarce.rlim_cur = limit - 1;
		setrlimit(RLIMIT_NOFILE, &scarce);
	}
	~ScarceDescriptors() { setrlimit(RLIMIT_NOFILE, &fSaved); }

private:
	struct rlimit fSaved;
};

TEST_F(PaneListing, MovesShortOfDescriptorsNeverLeaveThePaneWithoutADirectory)
{
	fDir.MakeDir("a/b");
	fDir.MakeDir("c");
	const std::string places[] = {fDir.Path("a"), fDir.Path("a/b"), fDir.Path("c")};
	for (int spare = 0; spare <= 4; spare++) {
		for (int move = 0; move < 2; move++) {
			SCOPED_TRACE("spare " + std::to_string(spare) + (move ? ", parent" : ", open c"));
			Show(fDir.Path("a/b"));
			{
				ScarceDescriptors scarce(spare);
				if (move == 0)
					fPane->GetDirectory(RefOf(fDir.Path("c")));
				else
					fPane->GetParent();
			}
			ASSERT_EQ(fPane->directory->InitCheck(), B_OK);
			BPath shown(fPane->directory, nullptr);
			ASSERT_EQ(shown.InitCheck(), B_OK);
			EXPECT_NE(std::find(std::begin(places), std::end(places), shown.Path()),
				std::end(places)) << shown.Path();
			ASSERT_TRUE(WaitUntil([&] { return fPane->RunningListings() == 0; }));
		}
	}
}

// With no descriptor left and none the cache can give back, the trace names
// the directory that did not open and the reason.
TEST_F(PaneListing, ADirectoryThatDoesNotOpenForWantOfDescriptorsIsNamedInTheTrace)
{
	Show(fDir.Path());
	entry_ref target = RefOf(fDir.MakeDir("target"));
	entry_ref file = RefOf(fDir.Write("file"));
	{
		// Run out once with a file to open: the kit gives back the
		// directories it keeps open for reuse (earlier listings leave some),
		// the file takes one, and closing it leaves no directory kept.
		ScarceDescriptors scarce(0);
		BFile taking(&file, B_READ_ONLY);
	}
	testing::internal::CaptureStdout();
	{
		ScarceDescriptors scarce(0);
		fPane->GetDirectory(target);
	}
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("GetDirectory: target does not open: Too many open files\n"),
		std::string::npos) << out;
	BPath shown(fPane->directory, nullptr);
	EXPECT_STREQ(shown.Path(), fDir.Path().c_str());
}

TEST_F(PaneListing, ParentGoesUpAndStopsAtTheTop)
{
	fDir.MakeDir("a/b");
	Show(fDir.Path("a/b"));
	int32 before = fPane->CompletedListings();
	BEntry parent = fPane->GetParent();
	BPath path;
	parent.GetPath(&path);
	EXPECT_STREQ(path.Path(), fDir.Path("a").c_str());
	ASSERT_TRUE(WaitUntil([&] { return fPane->CompletedListings() > before; }));
	EXPECT_EQ(ByName().count("b"), 1u);

	// At the top of the file system the pane stays, and says where it is.
	Show("/");
	int32 generation = fPane->Generation();
	testing::internal::CaptureStdout();
	BEntry top = fPane->GetParent();
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("GetParent: no parent directory\n"), std::string::npos) << out;
	top.GetPath(&path);
	EXPECT_STREQ(path.Path(), "/");
	EXPECT_EQ(fPane->Generation(), generation);
}

TEST_F(PaneListing, ParentFromARemovedDirectoryGoesToTheNearestAncestorLeft)
{
	struct Case {
		const char* shown;     // under the fixture
		const char* removed;   // taken away by another program, deepest first
		const char* lands;     // where "Parent" goes
	};
	const Case cases[] = {
		{"a/b", "a/b", "a"},
		{"a/b/c", "a/b/c a/b", "a"},
		{"a/b/c", "a/b/c a/b a", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.shown) + " without " + c.removed);
		fDir.MakeDir(c.shown);
		Show(fDir.Path(c.shown));
		std::string removed = c.removed;
		for (size_t at = 0; at < removed.size();) {
			size_t end = removed.find(' ', at);
			if (end == std::string::npos)
				end = removed.size();
			ASSERT_EQ(rmdir(fDir.Path(removed.substr(at, end - at)).c_str()), 0);
			at = end + 1;
		}

		int32 before = fPane->CompletedListings();
		testing::internal::CaptureStdout();
		BEntry parent = fPane->GetParent();
		fflush(stdout);
		std::string out = testing::internal::GetCapturedStdout();
		// A line of its own.
		EXPECT_NE(out.find("GetParent: the directory has no entry\n"), std::string::npos) << out;
		BPath path;
		parent.GetPath(&path);
		std::string expected = *c.lands ? fDir.Path(c.lands) : fDir.Path();
		EXPECT_STREQ(path.Path(), expected.c_str());
		ASSERT_TRUE(WaitUntil([&] {
			return fPane->CompletedListings() > before && fPane->RunningListings() == 0;
		}));
		BPath shown(fPane->directory, nullptr);
		EXPECT_STREQ(shown.Path(), expected.c_str());
		ASSERT_GE(Rows().size(), 1u);
		expect_parent_row(Rows()[0]);
		std::filesystem::remove_all(fDir.Path("a"));
	}
}

// The list is in no window here: the selection is made and read with the
// pane's looper locked, so that no notice it handles (a late one of the
// directory it left) changes the list meanwhile.
TEST_F(PaneListing, SelectAllLeavesTheParentRowOut)
{
	Show(fDir.Path());
	ASSERT_TRUE(fPane->Lock());
	fPane->SelectAll();
	EXPECT_EQ(fPane->fileList->CurrentSelection(0), -1);
	fPane->Unlock();

	// Made where the pane does not look: no creation rows join the list.
	TempDir other;
	other.Write("x");
	other.Write("y");
	Show(other.Path());
	ASSERT_TRUE(fPane->Lock());
	fPane->SelectAll();
	EXPECT_EQ(fPane->fileList->CurrentSelection(0), 1);
	EXPECT_EQ(fPane->fileList->CurrentSelection(1), 2);
	EXPECT_EQ(fPane->fileList->CurrentSelection(2), -1);
	fPane->DeSelectAll();
	EXPECT_EQ(fPane->fileList->CurrentSelection(0), -1);
	fPane->Unlock();
}

TEST_F(PaneListing, TheVolumeTableEndsWithAVolumeThatIsNotPersistent)
{
	BVolume* table = fPane->Fixadev();
	int32 count = 0;
	while (table[count].IsPersistent())
		count++;
	EXPECT_GE(count, 1);   // the boot volume at least
	EXPECT_NE(table[count].InitCheck(), B_OK);
	delete[] table;
}

}  // namespace
