// "Launch" in the running application: the programs start off the window's
// thread, and launching many entries at once asks first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <Alert.h>
#include <Button.h>
#include <TestDisplay.h>

#include "TempDir.h"
#include "VantoHarness.h"
#include "VantoLauncher.h"

using namespace vanto_test;

namespace {


bool exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

class Launching : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fVanto.Started()); }

	// count scripts in a directory of their own, each leaving a marker in
	// fMarkers when it runs; the right pane shows them, all selected.
	void SelectScripts(int count)
	{
		for (int i = 0; i < count; i++) {
			std::string name = "run" + std::to_string(i) + ".sh";
			std::string path = fScripts.Write(name,
				"#!/bin/sh\ntouch '" + fMarkers.Path(name) + "'\n");
			chmod(path.c_str(), 0755);
		}
		ASSERT_TRUE(fVanto.ShowDirectory(2, fScripts.Path()));
		BPoint where = fVanto.RowPoint(2, 0);
		kit_test::Click(where.x, where.y);
		kit_test::WaitForIdle();
		fVanto.ClickButton("All");
		int32 remembered = 0;
		fVanto.Locked([&] { remembered = fVanto.Window()->rightCount; });
		ASSERT_EQ(remembered, count);
	}

	int Ran(int count)
	{
		int ran = 0;
		for (int i = 0; i < count; i++)
			ran += exists(fMarkers.Path("run" + std::to_string(i) + ".sh"));
		return ran;
	}

	VantoLauncher* Launcher() { return fVanto.Window()->Launcher(); }

	bool LaunchesDone(int count)
	{
		return WaitUntil([&] { return Launcher()->Tried() >= count && Launcher()->Idle(); })
			&& WaitUntil([&] { return Ran(count) == count; });
	}

	// The label of the question's default button and the centre of its
	// button index.
	bool Question(std::string* defaultLabel, BPoint* button, int32 index)
	{
		kit_test::WindowInfo info;
		if (!kit_test::WaitForWindow("Launch", 10000000, &info))
			return false;
		BAlert* alert = static_cast<BAlert*>(info.window);
		if (!alert->Lock())
			return false;
		BButton* chosen = alert->ButtonAt(index);
		*defaultLabel = alert->ButtonAt(alert->CountButtons() - 1)->Label();
		BRect frame = chosen->Bounds();
		*button = chosen->ConvertToScreen(BPoint(frame.Width() / 2, frame.Height() / 2));
		alert->Unlock();
		return kit_test::WaitForIdle();
	}

	VantoHarness fVanto;
	TempDir fScripts;
	TempDir fMarkers;
};

TEST_F(Launching, TwentyEntriesStartWithoutAQuestion)
{
	ASSERT_NO_FATAL_FAILURE(SelectScripts(20));
	fVanto.ClickButton("Launch");
	EXPECT_FALSE(kit_test::FindWindow("Launch"));
	EXPECT_TRUE(LaunchesDone(20));
	EXPECT_EQ(Ran(20), 20);
	EXPECT_FALSE(kit_test::FindWindow("Launch"));
}

TEST_F(Launching, MoreThanTwentyAskFirstAndCancelIsTheDefault)
{
	ASSERT_NO_FATAL_FAILURE(SelectScripts(21));
	fVanto.ClickButton("Launch");
	std::string cancel;
	BPoint where;
	ASSERT_TRUE(Question(&cancel, &where, 1));
	EXPECT_EQ(cancel, "Cancel");
	EXPECT_EQ(Launcher()->Tried(), 0);

	// Enter chooses the default, "Cancel": nothing starts, and the record
	// is spent all the same.
	kit_test::Key(B_ENTER);
	ASSERT_TRUE(kit_test::WaitForWindowGone("Launch"));
	kit_test::WaitForIdle();
	EXPECT_EQ(Launcher()->Tried(), 0);
	EXPECT_EQ(Ran(21), 0);
	fVanto.ClickButton("Launch");
	EXPECT_FALSE(kit_test::FindWindow("Launch"));

	// Selected again and answered with "Launch": every entry starts once.
	BPoint parentRow = fVanto.RowPoint(2, 0);
	kit_test::Click(parentRow.x, parentRow.y);
	kit_test::WaitForIdle();
	fVanto.ClickButton("All");
	fVanto.ClickButton("Launch");
	ASSERT_TRUE(Question(&cancel, &where, 0));
	kit_test::Click(where.x, where.y);
	ASSERT_TRUE(kit_test::WaitForWindowGone("Launch"));
	EXPECT_TRUE(LaunchesDone(21));
	EXPECT_EQ(Launcher()->Tried(), 21);
}

TEST_F(Launching, TheWindowAnswersWhileTheProgramsStart)
{
	const int kCount = 150;
	ASSERT_NO_FATAL_FAILURE(SelectScripts(kCount));
	fVanto.ClickButton("Launch");
	std::string cancel;
	BPoint where;
	ASSERT_TRUE(Question(&cancel, &where, 0));
	kit_test::Click(where.x, where.y);
	ASSERT_TRUE(WaitUntil([&] { return Launcher()->Tried() > 0 || !Launcher()->Idle(); }));

	// The window handles its next message while most launches still wait.
	int32 tried = kCount;
	fVanto.Locked([&] { tried = Launcher()->Tried(); });
	EXPECT_LT(tried, kCount);
	EXPECT_TRUE(kit_test::WaitForIdle());
	EXPECT_TRUE(LaunchesDone(kCount));
}

TEST_F(Launching, QuittingWithLaunchesWaitingEndsCleanly)
{
	ASSERT_NO_FATAL_FAILURE(SelectScripts(60));
	fVanto.ClickButton("Launch");
	std::string cancel;
	BPoint where;
	ASSERT_TRUE(Question(&cancel, &where, 0));
	kit_test::Click(where.x, where.y);
	ASSERT_TRUE(WaitUntil([&] { return Launcher()->Tried() > 0; }));
	// The harness quits the application here; the launcher stops after the
	// launch under way and the process does not hang.
}

}  // namespace
