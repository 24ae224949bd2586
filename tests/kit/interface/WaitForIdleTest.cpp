// kit_test::WaitForIdle and the application: it waits for the application's
// queue, and it stays safe while an application is made and destroyed on
// another thread (a test thread waits while the application quits).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Application.h"
#include "Message.h"
#include "OS.h"
#include "TestDisplay.h"
#include "WaitUntil.h"
#include "Screen.h"

namespace {

const char* kSignature = "application/x-vnd.kit-idle-test";
const uint32 kHold = 'HOLD';

// Handles kHold by waiting until the test lets it go.
class HoldingApp : public BApplication {
public:
	HoldingApp() : BApplication(kSignature) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kHold) {
			holding = true;
			while (!release)
				snooze(1000);
			holding = false;
			return;
		}
		BApplication::MessageReceived(message);
	}

	std::atomic<bool> holding{false};
	std::atomic<bool> release{false};
};

class WaitForIdleTest : public ::testing::Test {
protected:
	// The display must run, or there is nothing to wait for. No window: the
	// application's quit and destruction would close it.
	void SetUp() override { ASSERT_TRUE(BScreen().Frame().IsValid()); }
};

TEST_F(WaitForIdleTest, WaitsWhileTheApplicationHandlesAMessage)
{
	HoldingApp* app = new HoldingApp;
	std::thread loop([app] { app->Run(); });
	EXPECT_EQ(app->PostMessage(kHold), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return app->holding.load(); }));
	EXPECT_FALSE(kit_test::WaitForIdle(100000)) << "the application is still busy";
	app->release = true;
	EXPECT_TRUE(kit_test::WaitForIdle());
	EXPECT_FALSE(app->holding);

	app->PostMessage(B_QUIT_REQUESTED);
	loop.join();
	delete app;
	EXPECT_TRUE(kit_test::WaitForIdle()) << "a destroyed application is not waited for";
}

TEST_F(WaitForIdleTest, SafeWhileApplicationsComeAndGoOnAnotherThread)
{
	std::atomic<bool> stop{false};
	std::atomic<int> failed{0};
	std::thread waiter([&] {
		while (!stop) {
			if (!kit_test::WaitForIdle())
				failed++;
		}
	});
	for (int round = 0; round < 40; round++) {
		BApplication* app = new BApplication(kSignature);
		EXPECT_EQ(app->InitCheck(), B_OK);
		if (round % 2 == 0) {
			// Half of them run and quit; the others go without running.
			std::thread loop([app] { app->Run(); });
			app->PostMessage(B_QUIT_REQUESTED);
			loop.join();
		}
		delete app;
	}
	stop = true;
	waiter.join();
	EXPECT_EQ(failed.load(), 0);
	EXPECT_EQ(be_app, nullptr);
}

} // namespace
