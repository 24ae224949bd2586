// Entries and refs over real directories: resolving, renaming without
// clobbering, and refs that must not land on the wrong directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Directory.h"
#include "DirectoryRegistry.h"
#include "Entry.h"
#include "Path.h"
#include "TempDir.h"

namespace {

std::string path_of(const BEntry& entry)
{
	BPath path;
	return entry.GetPath(&path) == B_OK ? path.Path() : "<none>";
}

// Uses lstat, so a link counts by itself: a dangling one exists, and removing a link is not hidden
// by a target that is still there.
bool exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string, so a match with non-empty text also
// proves that the file is there.
std::string contents(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes the kit let go of the directories it keeps open, so that a ref has
// to be resolved from what the kit remembers.
void flush_directory_cache()
{
	// Call this after taking the ref and before changing the tree; a directory still held open
	// would be followed through its rename.
	kit_private::drop_cached_dir_handles();
}

}  // namespace

TEST(EntryTest, RefForPathRoundTripsThroughEntry)
{
	TempDir tmp;
	std::string file = tmp.Write("a/b.txt", "x");

	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
	EXPECT_STREQ(ref.name, "b.txt");
	// The ref identifies the parent by node and device, so both are compared with the status of
	// "a", not with that of the file.
	struct stat dirStat;
	ASSERT_EQ(stat(tmp.Path("a").c_str(), &dirStat), 0);
	EXPECT_EQ(ref.directory, dirStat.st_ino);
	EXPECT_EQ(ref.device, dirStat.st_dev);

	BEntry entry(&ref);
	ASSERT_EQ(entry.InitCheck(), B_OK);
	EXPECT_TRUE(entry.Exists());
	EXPECT_EQ(path_of(entry), file);

	entry_ref back;
	ASSERT_EQ(entry.GetRef(&back), B_OK);
	EXPECT_EQ(back, ref);

	// A ref needs its directory, not its entry.
	ASSERT_EQ(get_ref_for_path(tmp.Path("a/missing").c_str(), &ref), B_OK);
	EXPECT_FALSE(BEntry(&ref).Exists());
	// Here the directory itself is missing, so there is no node to put into a ref.
	EXPECT_EQ(get_ref_for_path(tmp.Path("nodir/x").c_str(), &ref), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_ref_for_path(nullptr, &ref), B_BAD_VALUE);
}

TEST(EntryTest, PathFormsAreTidied)
{
	TempDir tmp;
	tmp.Write("d/f", "");
	struct Case {
		std::string input;
		std::string path;
	} cases[] = {
		{tmp.Path("d/f"), tmp.Path("d/f")},
		{tmp.Path("d//f"), tmp.Path("d/f")},
		{tmp.Path("d/./f"), tmp.Path("d/f")},
		{tmp.Path("d/"), tmp.Path("d")},
		{tmp.Path("d/."), tmp.Path("d")},
		{tmp.Path("d/.."), tmp.Path()},
		{"/", "/"},
	};
	// Only the spelling differs between input and result: doubled slashes, "." and a trailing
	// slash vanish, and ".." is resolved, so "d/.." gives the temporary directory itself.
	for (const Case& c : cases) {
		BEntry entry(c.input.c_str());
		ASSERT_EQ(entry.InitCheck(), B_OK) << c.input;
		EXPECT_EQ(path_of(entry), c.path) << c.input;
	}

	char name[B_FILE_NAME_LENGTH];
	BEntry root("/");
	ASSERT_EQ(root.GetName(name), B_OK);
	EXPECT_STREQ(name, "/");
	BEntry parent;
	// In the file system ".." of the root is the root again; GetParent reports no entry instead,
	// which lets a loop that climbs through parents end.
	EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
}

TEST(EntryTest, TraverseFollowsLinksOnlyWhenAsked)
{
	TempDir tmp;
	std::string target = tmp.Write("dir/target", "data");
	ASSERT_EQ(symlink("dir/target", tmp.Path("rel").c_str()), 0);
	// Following "chain" takes two hops of different kinds: an absolute target to "rel", then a
	// relative one that counts from the directory holding "rel" and ends at dir/target.
	ASSERT_EQ(symlink(tmp.Path("rel").c_str(), tmp.Path("chain").c_str()), 0);
	ASSERT_EQ(symlink("nowhere", tmp.Path("dangling").c_str()), 0);
	// This link points at itself, so following it could never end; the last check expects the link
	// limit as the error.
	ASSERT_EQ(symlink("loop", tmp.Path("loop").c_str()), 0);

	BEntry link(tmp.Path("chain").c_str());
	EXPECT_TRUE(link.IsSymLink());
	EXPECT_EQ(path_of(link), tmp.Path("chain"));

	BEntry followed(tmp.Path("chain").c_str(), true);
	ASSERT_EQ(followed.InitCheck(), B_OK);
	EXPECT_TRUE(followed.IsFile());
	EXPECT_EQ(path_of(followed), target);

	// From a ref, as a listing re-makes a link's entry.
	entry_ref ref;
	ASSERT_EQ(link.GetRef(&ref), B_OK);
	ASSERT_EQ(followed.SetTo(&ref, true), B_OK);
	EXPECT_EQ(path_of(followed), target);

	// A dangling link leads to an entry that does not exist.
	BEntry dangling(tmp.Path("dangling").c_str(), true);
	ASSERT_EQ(dangling.InitCheck(), B_OK);
	EXPECT_FALSE(dangling.Exists());
	// The path is the link's own directory joined with its relative target, although nothing
	// exists there.
	EXPECT_EQ(path_of(dangling), tmp.Path("nowhere"));

	BEntry loop(tmp.Path("loop").c_str(), true);
	EXPECT_EQ(loop.InitCheck(), B_LINK_LIMIT);
}

TEST(EntryTest, UnusualNamesSurvive)
{
	TempDir tmp;
	// Linux names are bytes without "/" or NUL, at most 255 of them on common file systems. The
	// first name is exactly that long, and the second is not valid UTF-8, so nothing on the way
	// may convert or trim a name.
	std::vector<std::string> names = {
		std::string(255, 'n'),
		"bad\xff\xfe utf8",
		"line\nbreak",
		".hidden",
		" spaced ",
	};
	for (const std::string& name : names) {
		std::string path = tmp.Write(name, "x");
		BEntry entry(path.c_str());
		ASSERT_EQ(entry.InitCheck(), B_OK);
		// The buffer has to hold the longest name and its terminating NUL, 256 bytes for the first
		// case.
		char buffer[B_FILE_NAME_LENGTH];
		ASSERT_EQ(entry.GetName(buffer), B_OK);
		EXPECT_EQ(std::string(buffer), name);
		entry_ref ref;
		ASSERT_EQ(entry.GetRef(&ref), B_OK);
		BEntry again(&ref);
		EXPECT_TRUE(again.Exists());
		EXPECT_EQ(path_of(again), path);
	}
	EXPECT_EQ(BEntry(tmp.Path(std::string(256, 'n')).c_str()).InitCheck(), B_NAME_TOO_LONG);
	// A ref's name is a single component below its directory, so one with a slash must not give a
	// usable entry; which error it gives is left open.
	entry_ref slash(0, 0, "a/b");
	EXPECT_NE(BEntry(&slash).InitCheck(), B_OK);
}

TEST(EntryTest, RefsToNothing)
{
	TempDir tmp;
	struct stat st;
	ASSERT_EQ(stat(tmp.Path().c_str(), &st), 0);
	// The device is real and only the node number leads nowhere, so this ref fails as not found,
	// while the incomplete refs below fail as bad values.
	entry_ref unknownDir(st.st_dev, 0x7fffffff0ll, "x");
	entry_ref empty;
	entry_ref noName(st.st_dev, st.st_ino, nullptr);

	BEntry entry;
	EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
	EXPECT_EQ(entry.SetTo(&unknownDir), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.SetTo(&empty), B_BAD_VALUE);
	EXPECT_EQ(entry.SetTo(&noName), B_BAD_VALUE);
	// A failed SetTo leaves its error in the entry, unlike BDirectory, which keeps its old
	// directory. The last failure, B_BAD_VALUE, is then what Remove and Rename return.
	EXPECT_EQ(entry.InitCheck(), B_BAD_VALUE);
	EXPECT_FALSE(entry.Exists());
	EXPECT_EQ(entry.Remove(), B_BAD_VALUE);
	EXPECT_EQ(entry.Rename("x"), B_BAD_VALUE);
	struct stat out;
	EXPECT_NE(entry.GetStat(&out), B_OK);
	BDirectory dir;
	EXPECT_NE(dir.SetTo(&unknownDir), B_OK);
}

TEST(EntryTest, RenameWithoutClobberNeverReplaces)
{
	TempDir tmp;
	// Both kinds are crossed because plain rename(2) treats them differently: it silently replaces
	// a file with a file, but refuses to mix a file and a directory.
	struct Case {
		const char* what;
		bool targetIsDir;
		bool sourceIsDir;
	} cases[] = {
		{"file onto file", false, false},
		{"file onto directory", true, false},
		{"directory onto file", false, true},
		{"directory onto directory", true, true},
	};
	int n = 0;
	for (const Case& c : cases) {
		std::string dir = "case" + std::to_string(n++);
		std::string source = tmp.Path(dir + "/source"), target = tmp.Path(dir + "/target");
		// Writing "source/inner" makes "source" a directory, since Write creates missing parents.
		// For "directory onto file" that gives case2/source/inner and a plain file case2/target.
		tmp.Write(dir + (c.sourceIsDir ? "/source/inner" : "/source"), "s");
		tmp.Write(dir + (c.targetIsDir ? "/target/inner" : "/target"), "t");

		BEntry entry(source.c_str());
		EXPECT_EQ(entry.Rename("target", false), B_FILE_EXISTS) << c.what;
		EXPECT_TRUE(exists(source)) << c.what;
		EXPECT_EQ(contents(c.targetIsDir ? target + "/inner" : target), "t") << c.what;
		// A refused rename must also leave the entry object on its old name, or later calls
		// through it would act on the target.
		EXPECT_EQ(path_of(entry), source) << c.what;
	}

	// Same name: nothing to do, nothing changes.
	std::string same = tmp.Write("same", "1");
	BEntry entry(same.c_str());
	// The target name is taken by the entry itself, so without clobbering this fails too; any
	// error will do as long as the file is untouched.
	EXPECT_NE(entry.Rename("same"), B_OK);
	EXPECT_EQ(contents(same), "1");
}

TEST(EntryTest, RenameAndMoveFollowTheEntry)
{
	TempDir tmp;
	tmp.Write("src/file", "data");
	tmp.MakeDir("dst");
	tmp.Write("dst/taken", "old");

	BEntry entry(tmp.Path("src/file").c_str());
	ASSERT_EQ(entry.Rename("renamed"), B_OK);
	EXPECT_EQ(path_of(entry), tmp.Path("src/renamed"));
	// A name with a directory part moves the entry there.
	ASSERT_EQ(entry.Rename("../dst/moved"), B_OK);
	EXPECT_EQ(path_of(entry), tmp.Path("dst/moved"));
	EXPECT_EQ(contents(tmp.Path("dst/moved")), "data");

	BDirectory src(tmp.Path("src").c_str());
	// Without a name the entry keeps its last one, so dst/moved becomes src/moved.
	ASSERT_EQ(entry.MoveTo(&src), B_OK);
	EXPECT_EQ(path_of(entry), tmp.Path("src/moved"));
	BDirectory dst(tmp.Path("dst").c_str());
	EXPECT_EQ(entry.MoveTo(&dst, "taken"), B_FILE_EXISTS);
	EXPECT_EQ(contents(tmp.Path("dst/taken")), "old");
	// The third argument allows replacing; the same move without it was refused just above and
	// left "old" in place.
	ASSERT_EQ(entry.MoveTo(&dst, "taken", true), B_OK);
	EXPECT_EQ(contents(tmp.Path("dst/taken")), "data");
	EXPECT_FALSE(exists(tmp.Path("src/moved")));

	// These failures run on one entry, and the path check after them shows that none of them moved
	// it.
	EXPECT_EQ(entry.Rename(""), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.Rename("nodir/x"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.Rename(std::string(300, 'x').c_str()), B_NAME_TOO_LONG);
	EXPECT_EQ(path_of(entry), tmp.Path("dst/taken"));
}

// A name that ends in "/" asks for a directory: what rename(2) does with it,
// done the same way on a twin of each fixture, is what Rename does.
TEST(EntryTest, ATrailingSlashRenamesOnlyADirectory)
{
	TempDir tmp;
	struct Case {
		const char* what;
		const char* kind;   // "file", "dir" or "link" (to a directory)
		const char* name;
		status_t status;
		const char* after;   // where the entry is afterwards
	} cases[] = {
		{"a file", "file", "zzz/", B_NOT_A_DIRECTORY, "entry"},
		{"a file, two slashes", "file", "zzz//", B_NOT_A_DIRECTORY, "entry"},
		{"a file into a directory", "file", "sub/zzz/", B_NOT_A_DIRECTORY, "entry"},
		{"a link to a directory", "link", "zzz/", B_NOT_A_DIRECTORY, "entry"},
		{"a directory", "dir", "zzz/", B_OK, "zzz"},
		{"a directory into a directory", "dir", "sub/zzz/", B_OK, "sub/zzz"},
		{"a file without a slash", "file", "zzz", B_OK, "zzz"},
	};
	int n = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string kit = "kit" + std::to_string(n), system = "system" + std::to_string(n);
		n++;
		// Each case gets two identical trees, because a successful rename uses up its fixture: the
		// kit works in one and rename(2) in the other.
		for (const std::string& dir : {kit, system}) {
			tmp.MakeDir(dir + "/sub");
			tmp.MakeDir(dir + "/target");
			std::string entry = tmp.Path(dir + "/entry");
			// The kinds are C strings, so one side is made a std::string; a bare == would compare
			// pointers.
			if (std::string(c.kind) == "file")
				tmp.Write(dir + "/entry", "data");
			else if (std::string(c.kind) == "dir")
				tmp.MakeDir(dir + "/entry");
			else
				ASSERT_EQ(symlink("target", entry.c_str()), 0);
		}

		BEntry entry(tmp.Path(kit + "/entry").c_str());
		EXPECT_EQ(entry.Rename(c.name), c.status);
		EXPECT_TRUE(exists(tmp.Path(kit + "/" + c.after)));
		EXPECT_EQ(path_of(entry), tmp.Path(kit + "/" + c.after));
		// The old name is gone exactly when the rename succeeded; in the failing cases "after" is
		// "entry" itself.
		EXPECT_EQ(exists(tmp.Path(kit + "/entry")), c.status != B_OK);

		std::string twin = tmp.Path(system + "/entry");
		int result = rename(twin.c_str(), (tmp.Path(system) + "/" + c.name).c_str());
		// status_from_errno has to run before any other call can change errno, so the result is
		// checked directly after rename.
		EXPECT_EQ(result == 0 ? B_OK : status_from_errno(), c.status);
		EXPECT_TRUE(exists(tmp.Path(system + "/" + c.after)));
	}
}

TEST(EntryTest, RemoveTakesFilesLinksAndEmptyDirectories)
{
	TempDir tmp;
	tmp.Write("full/inner", "");
	tmp.MakeDir("empty");
	tmp.Write("file", "");
	ASSERT_EQ(symlink(tmp.Path("full").c_str(), tmp.Path("link").c_str()), 0);

	for (const char* name : {"file", "link", "empty"}) {
		BEntry entry(tmp.Path(name).c_str());
		EXPECT_EQ(entry.Remove(), B_OK) << name;
		EXPECT_FALSE(exists(tmp.Path(name))) << name;
		// The entry object outlives what it named: after Remove it can still be asked, and says
		// that nothing is there.
		EXPECT_FALSE(entry.Exists()) << name;
	}
	// The link went, not what it pointed at.
	EXPECT_TRUE(exists(tmp.Path("full/inner")));
	BEntry full(tmp.Path("full").c_str());
	// Remove does not descend into directories, so one with contents is refused and keeps them.
	EXPECT_EQ(full.Remove(), B_DIRECTORY_NOT_EMPTY);
	EXPECT_TRUE(exists(tmp.Path("full/inner")));
	EXPECT_EQ(BEntry("/").Remove(), B_NOT_ALLOWED);
}

TEST(EntryTest, ParentsAndStat)
{
	TempDir tmp;
	tmp.Write("a/b/c", "12345");
	BEntry entry(tmp.Path("a/b/c").c_str());
	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	EXPECT_EQ(path_of(parent), tmp.Path("a/b"));
	BDirectory dir;
	ASSERT_EQ(entry.GetParent(&dir), B_OK);
	EXPECT_TRUE(dir.Contains("c", B_FILE_NODE));

	off_t size = 0;
	ASSERT_EQ(entry.GetSize(&size), B_OK);
	EXPECT_EQ(size, 5);
	struct stat st;
	ASSERT_EQ(entry.GetStat(&st), B_OK);
	EXPECT_TRUE(S_ISREG(st.st_mode));
	time_t created = 0;
	ASSERT_EQ(entry.GetCreationTime(&created), B_OK);
	EXPECT_GT(created, 0);
	// The extra second allows for a small difference between the file system's clock and time().
	EXPECT_LE(created, time(nullptr) + 1);
	// Linux has no call that sets a birth time, so even writing back the value just read is
	// refused.
	EXPECT_EQ(entry.SetCreationTime(created), B_NOT_SUPPORTED);

	ASSERT_EQ(entry.SetModificationTime(1000000000), B_OK);
	time_t mtime = 0;
	ASSERT_EQ(entry.GetModificationTime(&mtime), B_OK);
	EXPECT_EQ(mtime, 1000000000);
	ASSERT_EQ(entry.SetPermissions(0640), B_OK);
	mode_t perms = 0;
	ASSERT_EQ(entry.GetPermissions(&perms), B_OK);
	// Only the permission bits come back, without the file type that st_mode also carries.
	EXPECT_EQ(perms, 0640u);

	// A link keeps its own stat.
	ASSERT_EQ(symlink("a", tmp.Path("link").c_str()), 0);
	BEntry link(tmp.Path("link").c_str());
	EXPECT_TRUE(link.IsSymLink());
	// The call must not pass through to the link's target, the directory "a", and change its mode
	// instead.
	EXPECT_EQ(link.SetPermissions(0600), B_NOT_SUPPORTED);
}

// A ref whose directory the kit still has open follows that directory
// through a rename.
TEST(EntryTest, RefFollowsARenamedDirectoryItHolds)
{
	TempDir tmp;
	tmp.Write("old/file", "mine");
	// This object must stay alive across the rename: its open handle stays with the directory,
	// while the old path soon leads to the impostor.
	BDirectory held(tmp.Path("old").c_str());
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(tmp.Path("old/file").c_str(), &ref), B_OK);

	ASSERT_EQ(rename(tmp.Path("old").c_str(), tmp.Path("new").c_str()), 0);
	tmp.Write("old/file", "impostor");

	BEntry entry(&ref);
	ASSERT_EQ(entry.InitCheck(), B_OK);
	EXPECT_EQ(path_of(entry), tmp.Path("new/file"));
}

// Once the kit has let go of a directory it only remembers its path. If the
// directory was renamed and another took its old path, the ref must fail
// rather than land there: removing through it must never hit the impostor.
TEST(EntryTest, RefNeverLandsOnADirectoryThatTookItsPath)
{
	TempDir tmp;
	tmp.Write("old/file", "mine");
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(tmp.Path("old/file").c_str(), &ref), B_OK);
	// Without this the kit could follow its open handle to moved/file, as in the test above, and
	// the remembered path would not be tried.
	flush_directory_cache();

	ASSERT_EQ(rename(tmp.Path("old").c_str(), tmp.Path("moved").c_str()), 0);
	tmp.Write("old/file", "impostor");

	BEntry entry(&ref);
	EXPECT_EQ(entry.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_NE(entry.Remove(), B_OK);
	EXPECT_EQ(contents(tmp.Path("old/file")), "impostor");
	EXPECT_EQ(contents(tmp.Path("moved/file")), "mine");

	// Nor on a new directory that got the removed one's node number (ext4
	// hands it out again at once) under the same path.
	tmp.Write("reused/file", "first");
	ASSERT_EQ(get_ref_for_path(tmp.Path("reused/file").c_str(), &ref), B_OK);
	// An open handle would also keep the removed directory's node in use, so its number could not
	// be handed out again.
	flush_directory_cache();
	std::filesystem::remove_all(tmp.Path("reused"));
	tmp.Write("reused/file", "second");
	// Path and node number may both match here, so a match of those two alone must not be enough
	// to accept the directory.
	EXPECT_EQ(BEntry(&ref).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(contents(tmp.Path("reused/file")), "second");

	// Unchanged, the remembered path is good.
	tmp.Write("stay/file", "x");
	ASSERT_EQ(get_ref_for_path(tmp.Path("stay/file").c_str(), &ref), B_OK);
	flush_directory_cache();
	BEntry stay(&ref);
	ASSERT_EQ(stay.InitCheck(), B_OK);
	EXPECT_EQ(path_of(stay), tmp.Path("stay/file"));
}

TEST(CreationTime, BirthTimeWhenTheFileSystemHasOneElseChangeTime)
{
	struct Case {
		unsigned mask;
		int64_t birth;
		time_t expected;
	} cases[] = {
		{STATX_BTIME | STATX_CTIME, 500, 500},
		{STATX_CTIME, 500, 700},           // no birth time reported
		{STATX_BTIME | STATX_CTIME, 0, 700},  // a birth time of 0 means none
	};
	for (const Case& c : cases) {
		struct statx sx = {};
		sx.stx_mask = c.mask;
		sx.stx_btime.tv_sec = c.birth;
		// The change time differs from each birth time in the table, so the result shows which was
		// used. In the second case the birth field holds 500, but its mask bit is unset, so 700 is
		// expected.
		sx.stx_ctime.tv_sec = 700;
		EXPECT_EQ(creation_time_of(sx), c.expected) << "mask " << c.mask << " birth " << c.birth;
	}
}
