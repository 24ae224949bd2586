// Directories under a low descriptor limit (as with `ulimit -n 64`): the
// kit's cache of directory handles must leave the process room to work.
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Directory.h"
#include "Entry.h"
#include "TempDir.h"

namespace {

// Lowers the soft limit for one test (each test is a process of its own).
class LowDescriptorLimit : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &fSaved), 0);
		struct rlimit low = fSaved;
		low.rlim_cur = 64;
		ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
	}
	void TearDown() override
	{
		for (int fd : fHeld)
			close(fd);
		setrlimit(RLIMIT_NOFILE, &fSaved);
	}

	// Takes every descriptor left.
	void UseUpDescriptors()
	{
		for (;;) {
			int fd = dup(STDIN_FILENO);
			if (fd < 0)
				break;
			fHeld.push_back(fd);
		}
		ASSERT_EQ(errno, EMFILE);
	}

	entry_ref RefOf(const std::string& path)
	{
		entry_ref ref;
		EXPECT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK) << path;
		return ref;
	}

	TempDir fTmp;
	struct rlimit fSaved;
	std::vector<int> fHeld;
};

}  // namespace

TEST_F(LowDescriptorLimit, MovingThroughManyDirectoriesKeepsWorking)
{
	const int kDirectories = 200;
	for (int i = 0; i < kDirectories; i++)
		fTmp.MakeDir("d" + std::to_string(i) + "/inner");
	// Forward through every directory, then back through the first ones by
	// their refs, the way a pane moves; each must open and list.
	std::vector<entry_ref> refs;
	for (int i = 0; i < kDirectories; i++) {
		refs.push_back(RefOf(fTmp.Path("d" + std::to_string(i))));
		BDirectory dir;
		ASSERT_EQ(dir.SetTo(&refs.back()), B_OK) << "directory " << i;
		BEntry entry;
		ASSERT_EQ(dir.GetNextEntry(&entry), B_OK) << "directory " << i;
	}
	for (int i = 0; i < kDirectories; i += 7) {
		BDirectory dir;
		EXPECT_EQ(dir.SetTo(&refs[i]), B_OK) << "back to directory " << i;
	}
	// And the descriptors are the process's again: most of the limit is free.
	int free = 0;
	for (int fd; (fd = dup(STDIN_FILENO)) >= 0; free++)
		fHeld.push_back(fd);
	EXPECT_GE(free, 64 * 3 / 4);
}

TEST_F(LowDescriptorLimit, OutOfDescriptorsTheCacheGivesItsHandlesBack)
{
	for (int i = 0; i < 6; i++) {
		BDirectory seen(fTmp.MakeDir("seen" + std::to_string(i)).c_str());
		ASSERT_EQ(seen.InitCheck(), B_OK);
	}
	std::string next = fTmp.MakeDir("next");
	fTmp.Write("next/file", "contents");
	UseUpDescriptors();

	BDirectory dir;
	EXPECT_EQ(dir.SetTo(next.c_str()), B_OK);
	BEntry entry;
	EXPECT_EQ(dir.GetNextEntry(&entry), B_OK);
}

TEST_F(LowDescriptorLimit, WithNothingToGiveBackTheErrorSaysSo)
{
	std::string next = fTmp.MakeDir("next");
	BDirectory held(fTmp.Path().c_str());   // in use: not the cache's to give
	UseUpDescriptors();
	BDirectory dir;
	EXPECT_EQ(dir.SetTo(next.c_str()), B_NO_MORE_FDS);
}
