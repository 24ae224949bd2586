// The application object: its loop on the calling thread, start-up, quitting
// with its windows, and what it knows about itself.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Application.h"
#include "Entry.h"
#include "Message.h"
#include "Messenger.h"
#include "Path.h"
#include "WaitUntil.h"

namespace {

const char* kSignature = "application/x-vnd.Vanto-test";

// The windows' threads, the application's loop and the test all write or read this log. Each test
// declares it ahead of the application, because window destructors still add lines to it.
struct Log {
	std::mutex lock;
	std::vector<std::string> lines;
	void Add(const std::string& line)
	{
		std::lock_guard<std::mutex> guard(lock);
		lines.push_back(line);
	}
	// Returns a copy, so a test can compare or count lines while other threads go on adding.
	std::vector<std::string> Lines()
	{
		std::lock_guard<std::mutex> guard(lock);
		return lines;
	}
};

class TestApp : public BApplication {
public:
	explicit TestApp(Log* log) : BApplication(kSignature), fLog(log) {}
	void ReadyToRun() override
	{
		// The "(locked)" form needs both conditions: the lock is held, and the caller is the
		// thread the application reports as its own. Plain "ready" fails the comparisons and waits
		// below.
		fLog->Add(IsLocked() && find_thread(nullptr) == Thread() ? "ready (locked)" : "ready");
	}
	void MessageReceived(BMessage* message) override
	{
		// A message without "n" is logged as "message -1", so a stray one shows up in an exact
		// comparison of the lines.
		fLog->Add("message " + std::to_string(message->GetInt32("n", -1)));
		BApplication::MessageReceived(message);
	}

private:
	Log* fLog;
};

// A window-like looper: registers with the application as a window does.
class TestWindow : public BLooper {
public:
	TestWindow(const char* name, Log* log, std::atomic<bool>* agree, bool asksAppToQuit = false)
		: BLooper(name), fLog(log), fAgree(agree), fAsksAppToQuit(asksAppToQuit)
	{
		// Registering in the constructor means a window counts for the application even if its own
		// loop is never started.
		BApplication::RegisterWindow(this);
	}
	~TestWindow() override
	{
		// Unregisters first and logs second: once "deleted NAME" can be read, the application no
		// longer lists the window.
		BApplication::UnregisterWindow(this);
		fLog->Add(std::string("deleted ") + Name());
	}
	bool QuitRequested() override
	{
		// Logged before the answer is given, so a refusal counts as an asking too.
		fLog->Add(std::string("asked ") + Name());
		// Like a main window: closing it quits the application.
		if (fAsksAppToQuit)
			be_app->PostMessage(B_QUIT_REQUESTED);
		// Read at the moment of asking, so a test can change the answer from another thread
		// between two quit requests.
		return *fAgree;
	}

private:
	Log* fLog;
	std::atomic<bool>* fAgree;
	bool fAsksAppToQuit;
};

int count(const std::vector<std::string>& lines, const std::string& line)
{
	int n = 0;
	for (const std::string& l : lines)
		n += l == line;
	return n;
}

} // namespace

TEST(Application, RunsOnTheCallingThreadAfterReadyToRun)
{
	Log log;
	auto* app = new TestApp(&log);
	ASSERT_EQ(app->InitCheck(), B_OK);
	EXPECT_EQ(be_app, app);
	EXPECT_STREQ(app->Signature(), kSignature);
	// The messages are posted before Run and wait in the queue. The expected log still has the
	// ready line first, so ReadyToRun precedes queued messages.
	for (int32 i = 0; i < 3; i++) {
		BMessage message('TEST');
		message.AddInt32("n", i);
		ASSERT_EQ(app->PostMessage(&message), B_OK);
	}
	app->PostMessage(B_QUIT_REQUESTED);
	// If this were handled, it would add "message -1" and break the comparison with the expected
	// lines.
	app->PostMessage('LATE');   // after the quit: never handled
	thread_id self = find_thread(nullptr);
	// Run returns the id of the thread it looped on, here the caller's. The object outlives its
	// loop, and be_app is cleared by the delete below.
	EXPECT_EQ(app->Run(), self);
	std::vector<std::string> expected = {"ready (locked)", "message 0", "message 1", "message 2"};
	EXPECT_EQ(log.Lines(), expected);
	EXPECT_EQ(app->PostMessage('GONE'), B_BAD_PORT_ID) << "the loop has ended";
	delete app;
	EXPECT_EQ(be_app, nullptr);
}

TEST(Application, OnlyOneAtATimeAndSignaturesAreChecked)
{
	Log log;
	auto* app = new TestApp(&log);
	status_t error = B_OK;
	// This refused object lives until the end of the test, yet valid signatures succeed further
	// down: a failed application does not occupy the single place.
	BApplication second("application/x-vnd.second", &error);
	EXPECT_EQ(error, B_NOT_ALLOWED);
	EXPECT_EQ(be_app, app);
	// The place must be free before the table runs, or valid signatures would get B_NOT_ALLOWED as
	// well.
	delete app;

	struct Case {
		const char* signature;
		status_t expected;
	};
	const Case cases[] = {
		{"application/x-vnd.Vanto", B_OK},
		{"Application/X-Mixed-Case", B_OK},
		{"text/plain", B_BAD_VALUE},
		{"application/", B_BAD_VALUE},
		{"", B_BAD_VALUE},
		{nullptr, B_BAD_VALUE},
	};
	for (const Case& c : cases) {
		// Destroyed at the end of each pass, which frees the place for the next case; the two
		// valid ones in a row depend on it.
		BApplication checked(c.signature, &error);
		EXPECT_EQ(error, c.expected) << (c.signature ? c.signature : "NULL");
		EXPECT_EQ(checked.InitCheck(), c.expected);
	}
	// 12 characters of prefix and 300 more make 312. The form is otherwise that of a valid
	// signature, so the length is what gets it refused.
	std::string tooLong = "application/" + std::string(300, 'x');
	BApplication longOne(tooLong.c_str(), &error);
	EXPECT_EQ(error, B_BAD_VALUE);
}

TEST(Application, QuitAsksEveryWindowAndQuitsThem)
{
	Log log;
	auto* app = new TestApp(&log);
	std::atomic<bool> agree {true};
	auto* first = new TestWindow("first", &log, &agree);
	auto* second = new TestWindow("second", &log, &agree);
	// Has no thread of its own, as Run is not called on it, but must be asked and deleted once
	// like the others.
	auto* hidden = new TestWindow("never run", &log, &agree);
	first->Run();
	second->Run();
	EXPECT_EQ(app->CountWindows(), 3);
	// Indexes follow the order of registration: 0 is first, 1 is second, 2 is hidden, and 3 lies
	// past the end.
	EXPECT_EQ(app->WindowAt(1), second);
	EXPECT_EQ(app->WindowAt(3), nullptr);
	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();
	std::vector<std::string> lines = log.Lines();
	for (const char* name : {"first", "second", "never run"}) {
		EXPECT_EQ(count(lines, std::string("asked ") + name), 1) << name;
		EXPECT_EQ(count(lines, std::string("deleted ") + name), 1) << name;
	}
	EXPECT_FALSE(BLooper::IsValid(first));
	EXPECT_FALSE(BLooper::IsValid(hidden));
	EXPECT_EQ(app->CountWindows(), 0);
	delete app;
}

TEST(Application, AWindowThatRefusesKeepsTheApplicationRunning)
{
	Log log;
	auto* app = new TestApp(&log);
	std::atomic<bool> agree {false};
	auto* window = new TestWindow("stubborn", &log, &agree);
	window->Run();
	// Run occupies the test's thread, so the steps that need a live loop come from this one.
	std::thread asker([&] {
		ASSERT_EQ(app->PostMessage(B_QUIT_REQUESTED), B_OK);
		ASSERT_TRUE(WaitUntil([&] { return count(log.Lines(), "asked stubborn") == 1; }));
		// Still running: messages get through.
		BMessage message('TEST');
		message.AddInt32("n", 7);
		app->PostMessage(&message);
		// The arrival of this message shows that the loop survived the refusal.
		ASSERT_TRUE(WaitUntil([&] { return count(log.Lines(), "message 7") == 1; }));
		EXPECT_TRUE(BLooper::IsValid(window));
		// Must be set before the second request is posted, or the window could refuse again and
		// Run would not return.
		agree = true;
		app->PostMessage(B_QUIT_REQUESTED);
	});
	app->Run();
	asker.join();
	EXPECT_EQ(count(log.Lines(), "asked stubborn"), 2);
	EXPECT_EQ(count(log.Lines(), "deleted stubborn"), 1);
	delete app;
}

TEST(Application, MainWindowClosingQuitsTheApplicationWithoutBeingAskedTwice)
{
	// The closing window and the application's loop run on different threads, so several rounds
	// give different interleavings a chance.
	for (int round = 0; round < 10; round++) {
		Log log;
		auto* app = new TestApp(&log);
		std::atomic<bool> agree {true};
		auto* main = new TestWindow("main", &log, &agree, true);
		auto* about = new TestWindow("about", &log, &agree);
		main->Run();
		about->Run();
		// The close box: the main window is asked, agrees, and asks the
		// application to quit while it goes.
		main->PostMessage(B_QUIT_REQUESTED);
		// The test posts no quit to the application itself; Run returns because the main window's
		// QuitRequested posted one.
		app->Run();
		std::vector<std::string> lines = log.Lines();
		EXPECT_EQ(count(lines, "asked main"), 1);
		EXPECT_EQ(count(lines, "asked about"), 1);
		EXPECT_EQ(count(lines, "deleted about"), 1);
		// The main window goes on its own thread and may finish after Run returns, hence the wait.
		// It also keeps the log alive until the destructor has written to it.
		EXPECT_TRUE(WaitUntil([&] { return count(log.Lines(), "deleted main") == 1; }));
		delete app;
	}
}

TEST(Application, QuitFromAnotherThreadEndsRun)
{
	Log log;
	auto* app = new TestApp(&log);
	std::thread quitter([&] {
		// Waits for the ready line so that Quit meets a running loop.
		ASSERT_TRUE(WaitUntil([&] { return count(log.Lines(), "ready (locked)") == 1; }));
		app->Quit();
	});
	app->Run();
	quitter.join();
	delete app;
}

TEST(Application, DeletingTheApplicationQuitsWindowsLeftOpen)
{
	Log log;
	auto* app = new TestApp(&log);
	// The window would refuse if asked. The delete must remove it without asking, and must have
	// finished doing so when it returns, as the counts are taken at once.
	std::atomic<bool> agree {false};
	auto* window = new TestWindow("left open", &log, &agree);
	window->Run();
	delete app;
	EXPECT_EQ(count(log.Lines(), "deleted left open"), 1);
	EXPECT_EQ(count(log.Lines(), "asked left open"), 0);
}

TEST(Application, GetAppInfoNamesTheRunningExecutable)
{
	Log log;
	TestApp app(&log);
	app_info info;
	ASSERT_EQ(app.GetAppInfo(&info), B_OK);
	EXPECT_STREQ(info.signature, kSignature);
	EXPECT_EQ(info.team, getpid());
	char exe[PATH_MAX];
	// readlink does not terminate its result; one byte is kept back for the terminator added
	// below.
	ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	ASSERT_GT(length, 0);
	exe[length] = '\0';
	BPath path(&info.ref);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), exe);
	EXPECT_EQ(app.GetAppInfo(nullptr), B_BAD_VALUE);
}

TEST(Application, MessengerToTheApplicationReachesItsLoop)
{
	Log log;
	auto* app = new TestApp(&log);
	BMessenger messenger(app);
	EXPECT_TRUE(messenger.IsValid());
	std::thread sender([&] {
		BMessage message('TEST');
		message.AddInt32("n", 1);
		ASSERT_EQ(messenger.SendMessage(&message), B_OK);
		ASSERT_TRUE(WaitUntil([&] { return count(log.Lines(), "message 1") == 1; }));
		EXPECT_EQ(BLooper::LooperForThread(app->Thread()), app);
		messenger.SendMessage(B_QUIT_REQUESTED);
	});
	app->Run();
	sender.join();
	// The application object still exists here, but its loop has ended, and that is enough to make
	// the messenger invalid.
	EXPECT_FALSE(messenger.IsValid());
	delete app;
}
