// Paths: tidying, resolving "..", parents and leaves.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "Directory.h"
#include "Entry.h"
#include "Path.h"
#include "TempDir.h"

TEST(PathTest, FormsOfTheSamePath)
{
	TempDir tmp;
	tmp.MakeDir("a/b");
	ASSERT_EQ(symlink(tmp.Path("a/b").c_str(), tmp.Path("jump").c_str()), 0);
	// The directory and optional leaf are joined and then tidied. "a" with "b/../b/c" gives
	// "a/b/c" although no "c" exists, so the last component may be missing. "jump/.." gives "a"
	// because the link leads to "a/b"; cancelling the text alone would give the directory that
	// holds the link.
	struct Case {
		std::string dir;
		const char* leaf;
		bool normalize;
		std::string expected;
	} cases[] = {
		{tmp.Path("a"), "b", false, tmp.Path("a/b")},
		{tmp.Path("a/"), nullptr, false, tmp.Path("a")},
		{tmp.Path("a//b/./"), nullptr, false, tmp.Path("a/b")},
		{tmp.Path("a/b/.."), nullptr, false, tmp.Path("a")},
		{tmp.Path("a"), "b/../b/c", false, tmp.Path("a/b/c")},
		// ".." after a link goes up from where the link leads.
		{tmp.Path("jump/.."), nullptr, false, tmp.Path("a")},
		// Normalizing resolves the directories, never a final link.
		{tmp.Path("jump"), nullptr, true, tmp.Path("jump")},
		{tmp.Path("jump"), "..", true, tmp.Path("a")},
		{"/", nullptr, false, "/"},
		{"//", nullptr, false, "/"},
	};
	for (const Case& c : cases) {
		BPath path(c.dir.c_str(), c.leaf, c.normalize);
		ASSERT_EQ(path.InitCheck(), B_OK) << c.dir;
		// The leaf may be null, and streaming a null C string is undefined, hence the empty string
		// in the message.
		EXPECT_STREQ(path.Path(), c.expected.c_str()) << c.dir << " + " << (c.leaf ? c.leaf : "");
	}
}

TEST(PathTest, RelativePathsStartAtTheWorkingDirectory)
{
	TempDir tmp;
	char old[4096];
	ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
	ASSERT_EQ(chdir(tmp.Path().c_str()), 0);
	// Built inside the temporary directory but compared after leaving it, so the path must be made
	// absolute when it is constructed. Neither "x" nor "y" exists, and that is accepted.
	BPath path("x/y");
	BPath dot(".");
	// The working directory belongs to the whole process, so it is put back before the checks and
	// later tests start where they expect to.
	ASSERT_EQ(chdir(old), 0);
	EXPECT_STREQ(path.Path(), tmp.Path("x/y").c_str());
	EXPECT_STREQ(dot.Path(), tmp.Path().c_str());
}

TEST(PathTest, LeafParentAndAppend)
{
	BPath path("/usr/share/doc");
	EXPECT_STREQ(path.Leaf(), "doc");
	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/usr/share");
	ASSERT_EQ(parent.Append("mime/globs2"), B_OK);
	EXPECT_STREQ(parent.Path(), "/usr/share/mime/globs2");
	// Only relative paths can be appended. The constructor applies the same rule to its leaf
	// below.
	EXPECT_EQ(parent.Append("/absolute"), B_BAD_VALUE);

	BPath top("/usr");
	ASSERT_EQ(top.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/");
	EXPECT_STREQ(parent.Leaf(), "");
	// The root is the end of the way up: it has an empty leaf and no parent, so a loop over
	// parents can stop on this status.
	EXPECT_EQ(parent.GetParent(&top), B_ENTRY_NOT_FOUND);

	EXPECT_EQ(BPath("/x", "/y").InitCheck(), B_BAD_VALUE);
	BPath empty;
	EXPECT_EQ(empty.InitCheck(), B_NO_INIT);
	EXPECT_EQ(empty.Path(), nullptr);
	// Going up from "such" means finding out where it really is, so a missing directory before
	// ".." is an error. The missing "x/y" in the test above had no ".." and passed.
	EXPECT_EQ(BPath("/tmp/no/such/../x").InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(BPath("/usr/") == "/usr");
}

TEST(PathTest, FromRefsEntriesAndDirectories)
{
	TempDir tmp;
	tmp.Write("d/f", "");
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(tmp.Path("d/f").c_str(), &ref), B_OK);
	EXPECT_STREQ(BPath(&ref).Path(), tmp.Path("d/f").c_str());
	BEntry entry(tmp.Path("d").c_str());
	EXPECT_STREQ(BPath(&entry).Path(), tmp.Path("d").c_str());
	BDirectory dir(tmp.Path("d").c_str());
	EXPECT_STREQ(BPath(&dir, "f").Path(), tmp.Path("d/f").c_str());
	// A default-made reference names no entry, so no path can be built from it.
	entry_ref nothing;
	EXPECT_NE(BPath(&nothing).InitCheck(), B_OK);
}
