// The pane's operations on entry refs and directory objects, as the
// commands call them: moves that never replace or cross volumes, entries
// that vanished after they were selected, and a source or destination
// that takes no attributes.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <filesystem>

#include <ColumnListView.h>
#include <Directory.h>
#include <Entry.h>
#include <Node.h>
#include <TypeConstants.h>

#include "EngineTestSupport.h"
#include "Rorivav.h"
#include "TestVolume.h"

using namespace engine_test;

namespace {

class PaneOperations : public ::testing::Test {
protected:
	void SetUp() override
	{
		fPane = new Rorivav(BRect(0, 0, 400, 300), &fContainer, BMessage('MLFS'), BMessage('MLFI'));
		fDir.MakeDir("from");
		fDir.MakeDir("into");
	}
	void TearDown() override
	{
		if (fPane->Lock())
			fPane->Quit();
		delete (BView*)fContainer;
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

// A move keeps the name, never replaces what is there, moves a link as the
// link, and leaves an entry where it was when the target is another volume.
TEST_F(PaneOperations, AMoveNeverReplacesAndNeverLeavesItsVolume)
{
	fDir.Write("from/file", "moved");
	fDir.Write("from/taken", "mine");
	fDir.Write("into/taken", "theirs");
	fDir.Write("target/inside", "x");
	ASSERT_EQ(symlink(fDir.Path("target").c_str(), fDir.Path("from/link").c_str()), 0);
	BDirectory into(fDir.Path("into").c_str());
	for (const char* name : {"file", "taken", "link"}) {
		entry_ref ref = RefOf(fDir.Path("from/") + name);
		fPane->MoveEntry(&ref, &into);
	}
	EXPECT_EQ(Slurp(fDir.Path("into/file")), "moved");
	EXPECT_EQ(Slurp(fDir.Path("into/taken")), "theirs");
	EXPECT_EQ(Slurp(fDir.Path("from/taken")), "mine");
	EXPECT_TRUE(S_ISLNK(Stat(fDir.Path("into/link")).st_mode));
	EXPECT_TRUE(Exists(fDir.Path("target/inside")));

	kit_test::PrivateVolume volume(fDir.MakeDir("other"), "tmpfs", "size=1m");
	if (!volume.IsMounted())
		GTEST_SKIP() << volume.Error();
	std::string other = volume.Path();
	BDirectory otherDir(other.c_str());
	entry_ref ref = RefOf(fDir.Path("into/file"));
	fPane->MoveEntry(&ref, &otherDir);
	fPane->MoveEntry(&ref, nullptr);
	EXPECT_EQ(Slurp(fDir.Path("into/file")), "moved");
	EXPECT_TRUE(Tree(other).empty());
}

// Entries removed between selection and command: nothing happens, and the
// name, if something else now holds it, is not touched.
TEST_F(PaneOperations, EntriesThatVanishedChangeNothing)
{
	fDir.Write("from/gone", "x");
	fDir.Write("from/dir/inner", "x");
	entry_ref gone = RefOf(fDir.Path("from/gone"));
	entry_ref dir = RefOf(fDir.Path("from/dir"));
	ASSERT_EQ(unlink(fDir.Path("from/gone").c_str()), 0);
	ASSERT_EQ(system(("rm -rf '" + fDir.Path("from/dir") + "'").c_str()), 0);
	BDirectory into(fDir.Path("into").c_str());
	VantoOutcome copied, deleted;
	fPane->CopyEntry(&gone, &into, 2, &copied);
	fPane->CopyEntry(&dir, &into, 1, &copied);
	fPane->CopyEntry(nullptr, &into, 1, &copied);
	fPane->DeleteEntry(&gone, 1000, 1, 0, &deleted);
	fPane->DeleteEntry(&dir, 1000, 1, 0, &deleted);
	fPane->DeleteEntry(nullptr, 1000, 1, 0, &deleted);
	EXPECT_TRUE(Tree(fDir.Path("into")).empty());
	EXPECT_TRUE(Tree(fDir.Path("from")).empty());
	// Each vanished entry is a failure to tell; no entry at all tells nothing.
	for (VantoOutcome* outcome : {&copied, &deleted}) {
		EXPECT_EQ(outcome->failed, 2);
		EXPECT_EQ(outcome->done, 0);
		EXPECT_EQ(Told(*outcome), "failed gone: No such file or directory");
	}
}

// A file system that keeps no attributes (ramfs), as the destination or
// as the source: the copy still gets the data and the rest, owner, group,
// permission bits, times (and the attributes a disk source has are read
// whole even though they cannot be written).
TEST_F(PaneOperations, AVolumeWithoutAttributesStillGetsDataAndMetadata)
{
	struct Case {
		const char* what;
		std::string mounted;   // under fDir, ramfs
		std::string from, into;
	} cases[] = {
		{"destination", "into", "from", "into"},
		{"source", "from", "from", "into"},
	};
	// Only root gives a file away; anyone else copies files of its own.
	bool root = geteuid() == 0;
	uid_t owner = root ? 1234 : geteuid();
	gid_t group = root ? 5678 : getegid();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		kit_test::PrivateVolume volume(fDir.Path(c.mounted), "ramfs", "mode=755");
		if (!volume.IsMounted())
			GTEST_SKIP() << volume.Error();
		auto on = [&](const std::string& dir) { return dir == c.mounted ? volume.Path() : fDir.Path(dir); };
		std::string probe = on(c.mounted) + "/probe";
		std::ofstream(probe) << "";
		if (setxattr(probe.c_str(), "user.probe", "x", 1, 0) == 0)
			GTEST_SKIP() << "this ramfs takes attributes";
		unlink(probe.c_str());

		std::string path = on(c.from) + "/file";
		std::ofstream(path, std::ios::binary) << Random(100000);
		{
			BNode node(path.c_str());
			node.WriteAttr("note", B_STRING_TYPE, 0, "hello", 6);
		}
		ASSERT_EQ(chown(path.c_str(), owner, group), 0);
		ASSERT_EQ(chmod(path.c_str(), 0640), 0);
		struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

		std::string into = on(c.into);
		BDirectory intoDir(into.c_str());
		entry_ref ref = RefOf(path);
		fPane->CopyEntry(&ref, &intoDir, 1);
		struct stat st = Stat(into + "/file");
		EXPECT_EQ(st.st_uid, owner);
		EXPECT_EQ(st.st_gid, group);
		EXPECT_EQ(st.st_mode & 07777, 0640u);
		EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
		EXPECT_EQ(Slurp(into + "/file"), Slurp(path));

		std::filesystem::remove_all(fDir.Path("from/file"));
		std::filesystem::remove_all(fDir.Path("into/file"));
	}
}

}  // namespace
