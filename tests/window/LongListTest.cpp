// Panes with many entries in the running application: a listing replaced by
// a newer one of the same pane, and selecting every row.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string.h>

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
		ended = WaitUntil([] { return FileWindow->RunningListings() <= 1; });
	});
	ASSERT_TRUE(ended);
	// It had read only a part of the directory when it stopped.
	EXPECT_LT(FileWindow->DroppedRows() - droppedBefore, kEntries);

	ASSERT_TRUE(fVanto.WaitRelisted(1, before));
	EXPECT_EQ(fVanto.Completed(1), before + 1);
	EXPECT_EQ(fVanto.Rows(1).size(), (size_t)kEntries + 1);
}

TEST_F(LongList, AllRemembersEveryRowAndThePathOfTheLast)
{
	const int kEntries = 20000;
	ASSERT_NO_FATAL_FAILURE(fill(fDir, kEntries));
	fDir.MakeDir("sub");
	symlink("sub", fDir.Path("link").c_str());
	ASSERT_TRUE(fVanto.ShowDirectory(2, fDir.Path()));
	BPoint where = fVanto.RowPoint(2, 0);
	kit_test::Click(where.x, where.y);
	kit_test::WaitForIdle();

	fVanto.ClickButton("All");
	std::string last = fVanto.Names(2).back();
	fVanto.Locked([&] {
		VantoWindow* w = fVanto.Window();
		EXPECT_EQ(w->activePane, 2);
		EXPECT_EQ(w->rightCount, kEntries + 2);
		EXPECT_STREQ(w->rightPath.Path(), fDir.Path(last).c_str());
		// A link is remembered as itself, not as what it points to.
		int32 link = -1;
		for (int32 i = 0; i < w->Side(2).size; i++) {
			entry_ref ref;
			if (w->RememberedEntry(2, i, &ref) && strcmp(ref.name, "link") == 0)
				link = i;
		}
		EXPECT_GE(link, 0);
	});
}

}  // namespace
