// The application object: start-up, the refresh request MUDD, the default
// handling of other codes, and the ways out.
#include <gtest/gtest.h>

#include <string>

#include <TestDisplay.h>

#include "MessageCodes.h"
#include "TempDir.h"
#include "VantoHarness.h"

using namespace vanto_test;

namespace {

// Returns what the whole process prints to standard output while f runs, other threads included. f
// must itself wait for the work it starts, since later lines are missed. Calls cannot be nested:
// the test library allows one capture of a stream at a time.
std::string captured(const std::function<void()>& f)
{
	testing::internal::CaptureStdout();
	f();
	// Text still in the stdio buffer would not be in the captured output yet.
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

TEST(Application, StartsWithTheMainWindowAtItsFrame)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	EXPECT_STREQ(vanto.App()->Signature(), "application/x-vnd.Vanto");
	kit_test::WindowInfo info;
	ASSERT_TRUE(kit_test::FindWindow("Vanto", &info));
	EXPECT_EQ(info.frame, BRect(5, 24, 1018, 762));
	EXPECT_EQ(info.window, (BWindow*)vanto.Window());
}

TEST(Application, RefreshRequestReReadsBothPanes)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	TempDir dir;
	// Both panes list the directory while it is still empty, so the file written next can only
	// show up through a new listing.
	ASSERT_TRUE(vanto.ShowDirectory(1, dir.Path()));
	ASSERT_TRUE(vanto.ShowDirectory(2, dir.Path()));
	dir.Write("appeared");

	// The counts are read before the request is posted; read later, they might already include the
	// listing being waited for.
	int32 left = vanto.Completed(1);
	int32 right = vanto.Completed(2);
	std::string out = captured([&] {
		vanto.App()->PostMessage(MUDD);
		EXPECT_TRUE(vanto.WaitRelisted(1, left));
		EXPECT_TRUE(vanto.WaitRelisted(2, right));
	});
	EXPECT_NE(out.find("VantoApplication> Update_Directory"), std::string::npos);
	for (int32 pane : {1, 2})
		EXPECT_EQ(vanto.IndexOf(pane, "appeared"), 1) << pane;
}

TEST(Application, RefreshWaitsWhileTheWindowIsBusy)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	int32 left = vanto.Completed(1);
	// This thread holds the window's lock throughout the block, so the refresh has to wait for it.
	vanto.Locked([&] {
		vanto.App()->PostMessage(MUDD);
		// 300000 microseconds, 0.3 seconds: time enough for a refresh that ignored the lock to
		// show itself.
		snooze(300000);
		// FileWindow is read directly because the lock is already held here.
		EXPECT_EQ(FileWindow->CompletedListings(), left);
		EXPECT_EQ(FileWindow->RunningListings(), 0);
	});
	// With the lock released, the request that was held up goes through: it was delayed, not
	// dropped.
	EXPECT_TRUE(vanto.WaitRelisted(1, left));
}

TEST(Application, OtherCodesOnlyGetTheDefaultHandling)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	// The sum of both panes, so a new listing in either one would change it.
	int32 completed = vanto.Completed(1) + vanto.Completed(2);
	std::string out = captured([&] {
		vanto.App()->PostMessage(MGPD);
		vanto.App()->PostMessage(Name);
		kit_test::WaitForIdle();
		// The queue is empty; the lock waits for the last handler to end.
		if (vanto.App()->Lock())
			vanto.App()->Unlock();
	});
	// The text is spelt as the program prints it. Two messages were posted, so it must occur
	// twice; the second search starts one character past the first hit.
	size_t first = out.find("VantoApplication - Default MessageRecived");
	ASSERT_NE(first, std::string::npos);
	EXPECT_NE(out.find("VantoApplication - Default MessageRecived", first + 1), std::string::npos);
	EXPECT_EQ(vanto.Completed(1) + vanto.Completed(2), completed);
	EXPECT_EQ(vanto.PathText(1), "/");
}

// Each way out closes the main window and ends the application's loop.
class Quitting : public ::testing::TestWithParam<const char*> {};

TEST_P(Quitting, EndsTheApplication)
{
	VantoHarness vanto;
	ASSERT_TRUE(vanto.Started());
	std::string how = GetParam();
	// Fetched before quitting, because the address is still needed when the application object is
	// gone.
	BLooper* window = vanto.Window();
	std::string out = captured([&] {
		if (how == "menu shortcut") {
			kit_test::Shortcut('q');
		} else if (how == "close box") {
			// Stands in for a click on the close box by posting the request such a click causes.
			vanto.Window()->PostMessage(B_QUIT_REQUESTED);
		} else {
			BPoint where = vanto.ButtonPoint("Quit");
			kit_test::Click(where.x, where.y);
		}
		// The three waits stay inside the captured call: the window first leaves the screen, then
		// the application ends, then the window's looper goes. Lines printed during this shutdown
		// would otherwise come after the capture.
		EXPECT_TRUE(kit_test::WaitForWindowGone("Vanto"));
		EXPECT_TRUE(WaitUntil([&] { return vanto.App() == nullptr; }));
		// The window finishes on its own thread, maybe after the application.
		EXPECT_TRUE(WaitUntil([&] { return !BLooper::IsValid(window); }));
	});
	EXPECT_NE(out.find("Quit Routine...."), std::string::npos);
	EXPECT_NE(out.find("DESTRUCTOR ROUTINE KLAR"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ways, Quitting,
	::testing::Values("menu shortcut", "close box", "Quit button"),
	[](const ::testing::TestParamInfo<const char*>& info) {
		std::string name = info.param;
		// Test names may hold only letters, digits and underscores, so "menu shortcut" becomes
		// "menu_shortcut".
		for (char& c : name)
			if (c == ' ')
				c = '_';
		return name;
	});

}  // namespace
