// Panes with many entries in the running application: a listing replaced by
// a newer one of the same pane, and selecting every row.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <ColumnListView.h>
#include <TestDisplay.h>

#include "TempDir.h"
#include "VantoHarness.h"

using namespace vanto_test;

namespace {

// A directory of count empty files.
void fill(const TempDir& dir, int count)
{
	for (int i = 0; i < count; i++) {
		std::string path = dir.Path("f" + std::to_string(i));
		int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		ASSERT_GE(fd, 0) << path;
		close(fd);
	}
}

class LongList : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fVanto.Started()); }

	VantoHarness fVanto;
	TempDir fDir;
};

TEST_F(LongList, AReplacedListingStopsAtOnceWithoutWaitingForTheWindow)
{
	const int kEntries = 50000;
	ASSERT_NO_FATAL_FAILURE(fill(fDir, kEntries));
	ASSERT_TRUE(fVanto.ShowDirectory(1, fDir.Path()));
	int64 droppedBefore = FileWindow->DroppedRows();

	// With the window locked no listing can hand over: the first of these
	// must end on its own, as soon as the second replaces it.
	int32 before = fVanto.Completed(1);
	bool ended = false;
	fVanto.Locked([&] {
		FileWindow->UpdateFileList();
		FileWindow->UpdateFileList();
		ended = WaitFor([] { return FileWindow->RunningListings() <= 1; });
	});
	ASSERT_TRUE(ended);
	// It had read only a part of the directory when it stopped.
	EXPECT_LT(FileWindow->DroppedRows() - droppedBefore, kEntries);

	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	EXPECT_EQ(fVanto.Completed(1), before + 1);
	EXPECT_EQ(fVanto.Rows(1).size(), (size_t)kEntries + 1);
}

}  // namespace
