// Quitting on the desktop display leaves no kit thread behind: once the
// application is deleted, the display's thread and the pulse thread have
// been joined and the desktop windows are gone. Left running, those threads
// call X while exit() takes the libraries down (a crash or a hang now and
// then at quit). A later application in the same process gets a working
// display again.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "Application.h"
#include "OS.h"
#include "WaitUntil.h"
#include "Window.h"
#include "XScreen.h"

namespace {

const bigtime_t kTimeout = 20000000, kPoll = 10000;

// The names of this process's threads, as the OS knows them.
std::vector<std::string> ThreadNames()
{
	std::vector<std::string> names;
	DIR* tasks = opendir("/proc/self/task");
	if (tasks == nullptr)
		return names;
	while (dirent* entry = readdir(tasks)) {
		if (entry->d_name[0] == '.')
			continue;
		std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
		std::string name;
		if (std::getline(comm, name))
			names.push_back(name);
	}
	closedir(tasks);
	return names;
}

bool HasThread(const std::string& name)
{
	for (const std::string& n : ThreadNames()) {
		if (n == name)
			return true;
	}
	return false;
}

TEST(KitThreads, QuitJoinsTheDisplayAndPulseThreadsAndTheNextApplicationShowsAgain)
{
	XScreen screen;
	if (getenv("DISPLAY") == nullptr || !screen.IsOpen())
		GTEST_SKIP() << "needs an X server (run under xvfb-run)";
	setenv("KIT_DISPLAY", "desktop", 1);

	for (int round = 1; round <= 2; round++) {
		SCOPED_TRACE("application " + std::to_string(round));
		std::string title = "Kit threads test " + std::to_string(round);
		BApplication* app = new BApplication("application/x-vnd.kit-threads-test");
		BWindow* window = new BWindow(BRect(100, 100, 299, 199), title.c_str(), B_TITLED_WINDOW,
			B_NOT_RESIZABLE);
		window->Show();
		int x, y;
		ASSERT_TRUE(WaitUntil([&] { return screen.FindWindow(title.c_str(), &x, &y); },
			kTimeout, kPoll));
		// Each names itself once it runs.
		EXPECT_TRUE(WaitUntil([] { return HasThread("display") && HasThread("pulse"); }, kTimeout,
			kPoll));

		// The way Vanto quits: B_QUIT_REQUESTED to the running application.
		std::thread runner([app] { app->Run(); });
		app->PostMessage(B_QUIT_REQUESTED);
		runner.join();
		delete app;

		EXPECT_FALSE(HasThread("display"));
		EXPECT_FALSE(HasThread("pulse"));
		EXPECT_FALSE(screen.FindWindow(title.c_str(), &x, &y));
	}
}

} // namespace
