// Directory iteration and creation over real directories.
#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Directory.h"
#include "DirentBuffer.h"
#include "Entry.h"
#include "File.h"
#include "Path.h"
#include "TempDir.h"
#include "YieldedEntries.h"

namespace {

// Reads from the directory's current position, so a caller that has already taken entries gets
// only the rest. Any status other than B_OK ends the list, an error as well as the end. The
// multiset keeps a name that was yielded twice, which a set would hide.
std::multiset<std::string> list_names(BDirectory& dir)
{
	std::multiset<std::string> names;
	BEntry entry;
	char name[B_FILE_NAME_LENGTH];
	while (dir.GetNextEntry(&entry) == B_OK) {
		entry.GetName(name);
		names.insert(name);
	}
	return names;
}

std::string path_of(const BEntry& entry)
{
	BPath path;
	return entry.GetPath(&path) == B_OK ? path.Path() : "<none>";
}

}  // namespace

TEST(DirectoryTest, IterationYieldsEveryEntryOnceAndNeverDots)
{
	TempDir tmp;
	std::multiset<std::string> expected;
	// The 2000 names are 106 to 109 bytes long, over 200 KB together, so the listing is far larger
	// than a small read buffer.
	for (int i = 0; i < 2000; i++) {
		std::string name = "file-" + std::to_string(i) + std::string(100, 'x');
		tmp.Write("d/" + name);
		expected.insert(name);
	}
	tmp.MakeDir("d/.hidden-dir");
	expected.insert(".hidden-dir");
	// The link's target does not exist; the link is an entry all the same and has to be listed
	// without being resolved.
	ASSERT_EQ(symlink("nowhere", tmp.Path("d/link").c_str()), 0);
	expected.insert("link");

	BDirectory dir(tmp.Path("d").c_str());
	ASSERT_EQ(dir.InitCheck(), B_OK);
	EXPECT_EQ(list_names(dir), expected);
	// Counts 2002 entries: the files, the hidden directory and the link. The pass is at its end
	// here, and the next GetNextEntry must still find it there, so counting may not move the
	// position.
	EXPECT_EQ(dir.CountEntries(), (int32)expected.size());

	// At the end it stays at the end; Rewind starts again.
	BEntry entry;
	EXPECT_EQ(dir.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
	ASSERT_EQ(dir.Rewind(), B_OK);
	std::multiset<std::string> refs;
	entry_ref ref;
	while (dir.GetNextRef(&ref) == B_OK) {
		refs.insert(ref.name);
		// The ref is not traversed, so the dangling link counts as existing too.
		EXPECT_TRUE(BEntry(&ref).Exists()) << ref.name;
	}
	EXPECT_EQ(refs, expected);
}

// What the directory tells of each entry, without its status: the node
// and the type its own status has.
TEST(DirectoryTest, EntriesComeWithTheirNodeAndTypeAsTheDirectoryTellsThem)
{
	TempDir tmp;
	tmp.Write("d/file", "x");
	tmp.MakeDir("d/sub");
	ASSERT_EQ(symlink("file", tmp.Path("d/link").c_str()), 0);
	ASSERT_EQ(symlink("nowhere", tmp.Path("d/dangling").c_str()), 0);
	ASSERT_EQ(mkfifo(tmp.Path("d/fifo").c_str(), 0600), 0);

	BDirectory dir(tmp.Path("d").c_str());
	ASSERT_EQ(dir.InitCheck(), B_OK);
	BEntry entry;
	ino_t node;
	uint8 type;
	std::set<std::string> seen;
	char name[B_FILE_NAME_LENGTH];
	while (dir.GetNextEntry(&entry, &node, &type) == B_OK) {
		ASSERT_EQ(entry.GetName(name), B_OK);
		SCOPED_TRACE(name);
		seen.insert(name);
		struct stat st;
		// lstat, because the directory tells of the link itself: stat would report the target's
		// node for "link" and fail for "dangling".
		ASSERT_EQ(lstat(tmp.Path(std::string("d/") + name).c_str(), &st), 0);
		EXPECT_EQ(node, st.st_ino);
		// A file system may leave the type out and say DT_UNKNOWN; then only the node can be
		// compared. DTTOIF moves a DT_ value to its place in st_mode: DT_LNK, 10, becomes 0120000,
		// which is S_IFLNK.
		if (type != DT_UNKNOWN) {
			EXPECT_EQ(DTTOIF(type), st.st_mode & S_IFMT);
		}
	}
	EXPECT_EQ(seen, (std::set<std::string>{"file", "sub", "link", "dangling", "fifo"}));
	// The entry held the last name yielded, so B_NO_INIT shows that the call that met the end
	// cleared it.
	EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
}

// Another program removes every entry a pass has not reached yet. tmpfs
// (Linux 6.18) then starts its read over from the newest entry left, which
// the pass yielded already: each entry is still yielded once at most, and
// the two names of a hard link both.
TEST(DirectoryTest, EntriesRemovedAheadOfAPassNeverMakeItYieldOneTwice)
{
	// The restart being tested is a behaviour of tmpfs, so the directory has to be on one. The
	// assertion below stops the test before any path is built on an empty root.
	TempDir tmp(TempDir::OnTmpfs());
	ASSERT_FALSE(tmp.Path().empty());
	// Several reads' worth, so that the pass reads the directory more than once.
	const int kEntries = 3000;
	// The hard link's names come last: on tmpfs the newest are read first,
	// and they are left in place.
	auto make = [&] {
		// Also run after each round, to bring back the names that round removed.
		for (int i = 0; i < kEntries; i++)
			tmp.Write("d/e" + std::to_string(i));
		// link() fails when its new name exists, so both names go first; on the first run there is
		// nothing to unlink and the results are ignored. Making them anew after the files also
		// keeps them the newest entries in the second round.
		unlink(tmp.Path("d/link-a").c_str());
		unlink(tmp.Path("d/link-b").c_str());
		tmp.Write("d/link-a");
		return link(tmp.Path("d/link-a").c_str(), tmp.Path("d/link-b").c_str()) == 0;
	};
	ASSERT_TRUE(make());

	// One round for each way of reading: by ref, then by entry with a statx. Both need the full
	// directory at the start.
	for (bool stat : {false, true}) {
		SCOPED_TRACE(stat ? "GetNextEntry with a status" : "GetNextRef");
		BDirectory dir(tmp.Path("d").c_str());
		ASSERT_EQ(dir.InitCheck(), B_OK);
		entry_ref ref;
		// One entry is taken before the removals, so that the pass is already under way when the
		// directory shrinks under it.
		ASSERT_EQ(dir.GetNextRef(&ref), B_OK);
		std::string first = ref.name;
		for (int i = 0; i < kEntries; i++) {
			std::string name = "e" + std::to_string(i);
			// The entry already yielded stays, so a read that starts over meets it again and a
			// repeat would show. If it is one of the link names, no name matches here and all 3000
			// files go.
			if (name != first)
				unlink(tmp.Path("d/" + name).c_str());
		}
		// Seeded with the entry taken above: yielding it again raises its count to 2.
		std::multiset<std::string> names = {first};
		BEntry entry;
		struct statx sx;
		char name[B_FILE_NAME_LENGTH];
		while (stat ? dir.GetNextEntry(&entry, &sx) == B_OK : dir.GetNextRef(&ref) == B_OK) {
			if (stat)
				entry.GetName(name);
			names.insert(stat ? name : ref.name);
		}
		// Three names, or two when the first entry was itself link-a or link-b, since the set
		// merges them.
		std::set<std::string> left = {first, "link-a", "link-b"};
		for (const std::string& kept : left)
			EXPECT_EQ(names.count(kept), 1u) << kept;
		// Names read in before the removals may still come out, so the pass may yield more than
		// what is left and is not compared with it. Equal sizes show that no name was repeated:
		// one repeat would make the set one smaller.
		EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
		ASSERT_EQ(dir.Rewind(), B_OK);
		// A new pass has no earlier reads to draw on, so it must give exactly the names left. The
		// set comparison checks which they are, the size that none came twice.
		std::multiset<std::string> again = list_names(dir);
		EXPECT_EQ(std::set<std::string>(again.begin(), again.end()), left);
		EXPECT_EQ(again.size(), left.size());
		ASSERT_TRUE(make());   // for the next round
	}
}

// The same screening fed reads made up to repeat entries as such a kernel
// does, whether or not the kernel the tests run on does.
TEST(DirectoryTest, RepeatedEntriesAreScreenedOutOfEveryRead)
{
	std::vector<RepeatingReads> cases = RepeatingReadCases();
	// Only a true repeat goes: a name removed and made again is another
	// entry, also once names decide.
	cases.push_back({"a name made again for another node",
		{{{5, "x"}, {1, "a"}}, {{9, "a"}}, {{5, "y"}}, {{10, "a"}, {5, "x"}}},
		{{"x", "a"}, {"a"}, {"y"}, {"a"}}});
	for (const RepeatingReads& c : cases) {
		SCOPED_TRACE(c.what);
		kit_private::YieldedEntries yielded;
		for (size_t r = 0; r < c.reads.size(); r++) {
			std::vector<char> buffer = DirentBuffer(c.reads[r]);
			yielded.Screen(buffer.data(), buffer.size());
			ASSERT_EQ(NamesIn(buffer), c.yielded[r]) << "read " << r;
		}
	}
}

TEST(DirectoryTest, YieldedEntriesAreUsable)
{
	TempDir tmp;
	tmp.Write("d/file", "abc");
	tmp.MakeDir("d/sub");
	ASSERT_EQ(symlink("sub", tmp.Path("d/link").c_str()), 0);

	BDirectory dir(tmp.Path("d").c_str());
	BEntry entry;
	int seen = 0;
	while (dir.GetNextEntry(&entry) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		entry.GetName(name);
		struct stat st;
		// A plain GetNextEntry does not follow links, so this is the status of the link itself and
		// the last branch below sees S_ISLNK.
		ASSERT_EQ(entry.GetStat(&st), B_OK) << name;
		std::string n = name;
		if (n == "file") {
			EXPECT_EQ(st.st_size, 3);
		} else if (n == "sub") {
			EXPECT_TRUE(S_ISDIR(st.st_mode));
		} else {
			EXPECT_TRUE(S_ISLNK(st.st_mode));
		}
		EXPECT_EQ(path_of(entry), tmp.Path("d/" + n));
		seen++;
	}
	// Without this count, a pass that ended early would skip the checks in the loop and still
	// succeed.
	EXPECT_EQ(seen, 3);

	// Following links while iterating.
	ASSERT_EQ(dir.Rewind(), B_OK);
	// With true, "link" comes out as the directory it points to, so no entry of this pass may be a
	// link.
	while (dir.GetNextEntry(&entry, true) == B_OK)
		EXPECT_FALSE(entry.IsSymLink());
}

TEST(DirectoryTest, AnEntryThatVanishesAfterListingFailsCleanly)
{
	TempDir tmp;
	tmp.Write("d/gone", "");
	BDirectory dir(tmp.Path("d").c_str());
	BEntry entry;
	ASSERT_EQ(dir.GetNextEntry(&entry), B_OK);
	ASSERT_EQ(unlink(tmp.Path("d/gone").c_str()), 0);
	struct stat st;
	// The entry stands for a name in a directory, not for an open file, so its status is looked up
	// now and the lookup fails.
	EXPECT_EQ(entry.GetStat(&st), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(entry.Exists());
	time_t t;
	EXPECT_EQ(entry.GetCreationTime(&t), B_ENTRY_NOT_FOUND);
}

TEST(DirectoryTest, SetToRestartsAndAFailedSetToKeepsTheDirectory)
{
	TempDir tmp;
	tmp.Write("a/one", "");
	tmp.Write("a/two", "");
	tmp.Write("b/three", "");
	BDirectory dir(tmp.Path("a").c_str());
	BEntry entry;
	// Leaves the pass over "a" half done. The new directory must start at its own beginning, and
	// coming back to "a" must give both names, not just the one that was still to come.
	ASSERT_EQ(dir.GetNextEntry(&entry), B_OK);

	ASSERT_EQ(dir.SetTo(tmp.Path("b").c_str()), B_OK);
	EXPECT_EQ(list_names(dir), (std::multiset<std::string>{"three"}));
	ASSERT_EQ(dir.SetTo(tmp.Path("a").c_str()), B_OK);
	EXPECT_EQ(list_names(dir).size(), 2u);

	struct Case {
		std::string path;
		status_t status;
	} failures[] = {
		{tmp.Path("a/one"), B_NOT_A_DIRECTORY},
		{tmp.Path("missing"), B_ENTRY_NOT_FOUND},
		{"", B_ENTRY_NOT_FOUND},
	};
	// The directory is on "a" throughout: each failed SetTo reports its error but changes nothing,
	// so InitCheck stays B_OK. BEntry differs, as RefsToNothing in EntryTest.cpp shows: there a
	// failed SetTo leaves the object with the error.
	for (const Case& c : failures) {
		EXPECT_EQ(dir.SetTo(c.path.c_str()), c.status) << c.path;
		EXPECT_EQ(dir.InitCheck(), B_OK) << c.path;
		BEntry self;
		ASSERT_EQ(dir.GetEntry(&self), B_OK);
		EXPECT_EQ(path_of(self), tmp.Path("a")) << c.path;
	}
	// A fresh one reports the failure.
	BDirectory fresh(tmp.Path("a/one").c_str());
	// There was no earlier directory to keep, so here InitCheck carries the error.
	EXPECT_EQ(fresh.InitCheck(), B_NOT_A_DIRECTORY);
}

TEST(DirectoryTest, ReachableByRefNodeRefAndEntry)
{
	TempDir tmp;
	tmp.Write("top/sub/file", "");
	BDirectory top(tmp.Path("top").c_str());
	entry_ref ref;
	// "sub" is the only entry of "top", so the first ref has to be it.
	ASSERT_EQ(top.GetNextRef(&ref), B_OK);
	EXPECT_STREQ(ref.name, "sub");

	BDirectory byRef(&ref);
	ASSERT_EQ(byRef.InitCheck(), B_OK);
	EXPECT_TRUE(byRef.Contains("file"));

	// A node_ref has a device and a node number but no path. byRef, which supplied it, still has
	// the directory open while byNode is set up.
	node_ref node;
	ASSERT_EQ(byRef.GetNodeRef(&node), B_OK);
	BDirectory byNode(&node);
	ASSERT_EQ(byNode.InitCheck(), B_OK);
	EXPECT_TRUE(byNode.Contains("file"));

	BEntry entry(tmp.Path("top/sub").c_str());
	BDirectory byEntry(&entry);
	ASSERT_EQ(byEntry.InitCheck(), B_OK);
	BDirectory relative(&top, "sub");
	ASSERT_EQ(relative.InitCheck(), B_OK);
	BDirectory copy(relative);
	EXPECT_EQ(list_names(copy), (std::multiset<std::string>{"file"}));

	BEntry file(tmp.Path("top/sub/file").c_str());
	// Contains looks below the first level: the file is in top/sub, not in top itself. The second
	// argument narrows the answer to one kind of node, so the same file is refused as a directory.
	EXPECT_TRUE(top.Contains(&file));
	EXPECT_TRUE(top.Contains(&file, B_FILE_NODE));
	EXPECT_FALSE(top.Contains(&file, B_DIRECTORY_NODE));
	// byRef is "sub" and the entry names "sub": a directory does not contain itself.
	EXPECT_FALSE(byRef.Contains(&entry));
	EXPECT_FALSE(top.Contains("nothing"));
	EXPECT_TRUE(top.Contains("sub", B_DIRECTORY_NODE));
}

TEST(DirectoryTest, CreateFileAndDirectory)
{
	TempDir tmp;
	BDirectory dir(tmp.Path().c_str());
	BFile file;
	ASSERT_EQ(dir.CreateFile("new", &file, true), B_OK);
	EXPECT_TRUE(file.IsWritable());
	ASSERT_EQ(file.Write("hello", 5), 5);
	EXPECT_EQ(dir.CreateFile("new", &file, true), B_FILE_EXISTS);
	// Without failIfExists the file is emptied.
	ASSERT_EQ(dir.CreateFile("new", &file, false), B_OK);
	// Starts at -1, so that the 0 below must have been written by GetSize.
	off_t size = -1;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 0);

	// O_EXCL: not even a dangling link is followed.
	ASSERT_EQ(symlink(tmp.Path("target").c_str(), tmp.Path("dangling").c_str()), 0);
	EXPECT_EQ(dir.CreateFile("dangling", nullptr, true), B_FILE_EXISTS);
	EXPECT_FALSE(BEntry(tmp.Path("target").c_str()).Exists());

	BDirectory made;
	ASSERT_EQ(dir.CreateDirectory("sub", &made), B_OK);
	ASSERT_EQ(made.InitCheck(), B_OK);
	ASSERT_EQ(made.CreateFile("inside", nullptr), B_OK);
	EXPECT_TRUE(BEntry(tmp.Path("sub/inside").c_str()).Exists());
	EXPECT_EQ(dir.CreateDirectory("sub", nullptr), B_FILE_EXISTS);
	// CreateDirectory makes only the last part of a path and wants the parent there; "sub/deeper"
	// below works because "sub" exists.
	EXPECT_EQ(dir.CreateDirectory("no/such/parent", nullptr), B_ENTRY_NOT_FOUND);
	// One byte more than the 255 that Linux file systems commonly allow for a name.
	EXPECT_EQ(dir.CreateDirectory(std::string(256, 'd').c_str(), nullptr), B_NAME_TOO_LONG);
	ASSERT_EQ(dir.CreateDirectory("sub/deeper", nullptr), B_OK);
	EXPECT_TRUE(BEntry(tmp.Path("sub/deeper").c_str()).IsDirectory());

	// Unlike CreateDirectory, this makes the missing parents "p" and "p/q" on the way.
	ASSERT_EQ(create_directory(tmp.Path("p/q/r").c_str(), 0755), B_OK);
	EXPECT_TRUE(BEntry(tmp.Path("p/q/r").c_str()).IsDirectory());
}

TEST(DirectoryTest, RootsAndOwnEntry)
{
	BDirectory root("/");
	ASSERT_EQ(root.InitCheck(), B_OK);
	EXPECT_TRUE(root.IsRootDirectory());
	BEntry entry;
	ASSERT_EQ(root.GetEntry(&entry), B_OK);
	EXPECT_EQ(path_of(entry), "/");

	TempDir tmp;
	BDirectory dir(tmp.Path().c_str());
	EXPECT_FALSE(dir.IsRootDirectory());
	ASSERT_EQ(dir.GetEntry(&entry), B_OK);
	EXPECT_EQ(path_of(entry), tmp.Path());
	BDirectory parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	BEntry parentEntry;
	ASSERT_EQ(parent.GetEntry(&parentEntry), B_OK);
	// Cuts the last part off the path: for "/tmp/x" the last slash is at 4, which leaves "/tmp".
	EXPECT_EQ(path_of(parentEntry), tmp.Path().substr(0, tmp.Path().rfind('/')));
}

// Root ignores permissions, so the check runs on a thread whose file-system
// identity is an ordinary user (setfsuid drops the override capabilities for
// that thread only).
TEST(DirectoryTest, UnreadableDirectoryFailsToOpen)
{
	TempDir tmp;
	tmp.Write("locked/secret", "");
	// 0311 leaves others only the search bit: they may pass through the directory but not list it,
	// and opening it for reading needs the read bit.
	ASSERT_EQ(chmod(tmp.Path("locked").c_str(), 0311), 0);
	// The way to "locked" is opened to the other user, so that a refusal comes from "locked"
	// itself.
	ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);

	status_t status = B_OK;
	bool otherUser = false;
	std::thread([&] {
		setfsuid(65534);
		// setfsuid reports no errors, it only returns the previous id. A second call with -1,
		// which is no valid id, changes nothing and so reads back whether the first one worked.
		otherUser = (int)setfsuid(-1) == 65534;
		BDirectory dir(tmp.Path("locked").c_str());
		status = dir.InitCheck();
	}).join();
	// Without the privilege to switch ids the open ran as the directory's owner, who may read it,
	// so the status says nothing.
	if (!otherUser)
		GTEST_SKIP() << "cannot take another file-system user id";
	EXPECT_EQ(status, B_PERMISSION_DENIED);
}

// The kit keeps recently used directories open for refs, but only so many:
// walking a large tree must not use up the process's descriptors.
TEST(DirectoryTest, VisitingManyDirectoriesKeepsFewDescriptors)
{
	// The descriptor that lists /proc/self/fd is counted too, but in both counts, so it cancels
	// out in the difference.
	auto open_descriptors = [] {
		int count = 0;
		BDirectory fds("/proc/self/fd");
		BEntry entry;
		while (fds.GetNextEntry(&entry) == B_OK)
			count++;
		return count;
	};
	TempDir tmp;
	int before = open_descriptors();
	for (int i = 0; i < 1000; i++) {
		std::string path = tmp.MakeDir("many/" + std::to_string(i));
		// Goes out of scope at the end of each round, so what stays open after the loop is what
		// the kit keeps for itself.
		BDirectory dir(path.c_str());
		ASSERT_EQ(dir.InitCheck(), B_OK);
		entry_ref ref;
		ASSERT_EQ(dir.GetNextRef(&ref), B_ENTRY_NOT_FOUND);
		BEntry self;
		ASSERT_EQ(dir.GetEntry(&self), B_OK);
	}
	// One descriptor kept for each directory would make the difference about 1000. The bound
	// leaves the cache some room without fixing its size.
	EXPECT_LT(open_descriptors() - before, 300);
}
