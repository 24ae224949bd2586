// Vanto by keyboard alone on a real X display with a window manager
// (openbox, started by this test on the display ./test runs the desktop
// tests on): Escape closes the about window, and keys sent through the X
// server (xdotool key) copy, rename and delete real files. The application
// runs in this process, so that each step waits for the one before to be
// through. Screenshot: build/screenshots/keys-desktop.png.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <OS.h>

#include "Rorivav.h"
#include "TempDir.h"
#include "VantoApp.h"
#include "VantoApplication.h"
#include "VantoWindow.h"
#include "WaitUntil.h"
#include "XScreen.h"

extern char** environ;

namespace {

const bigtime_t kTimeout = 20000000, kPoll = 10000;
const char kAboutTitle[] = "Vanto - About Window";
const char kRenameTitle[] = "Enter new name for File or Directory";

bool HaveProgram(const char* name)
{
	return system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

bool Exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The title of the window that has the X keyboard focus.
std::string ActiveTitle()
{
	FILE* out = popen("xdotool getactivewindow getwindowname 2>/dev/null", "r");
	if (out == nullptr)
		return "";
	char line[512] = "";
	if (fgets(line, sizeof(line), out) == nullptr)
		line[0] = '\0';
	pclose(out);
	std::string title = line;
	while (!title.empty() && title.back() == '\n')
		title.pop_back();
	return title;
}

class KeysOnTheDesktop : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (getenv("DISPLAY") == nullptr)
			GTEST_SKIP() << "no X display (./test runs this under Xvfb)";
		for (const char* program : {"openbox", "xdotool"}) {
			if (!HaveProgram(program))
				GTEST_SKIP() << program << " is not installed (scripts/deps.sh)";
		}
		ASSERT_TRUE(fScreen.IsOpen());
		// openbox with its stock settings, none of this machine's user's.
		std::string config = "XDG_CONFIG_HOME=" + fHome.MakeDir("config");
		std::string home = "HOME=" + fHome.MakeDir("home");
		std::vector<char*> envp = {config.data(), home.data()};
		for (char** e = environ; *e != nullptr; e++)
			envp.push_back(*e);
		envp.push_back(nullptr);
		char openbox[] = "openbox";
		char* argv[] = {openbox, nullptr};
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		std::string log = fHome.Path("openbox.log");
		posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0600);
		posix_spawn_file_actions_adddup2(&actions, 1, 2);
		ASSERT_EQ(posix_spawnp(&fManager, "openbox", &actions, nullptr, argv, envp.data()), 0);
		posix_spawn_file_actions_destroy(&actions);
		ASSERT_TRUE(WaitUntil([&] { return fScreen.HasWindowManager(); }, kTimeout, kPoll))
			<< ReadFile(log);

		fLeft.Write("copy-me", "copied by F5");
		fLeft.Write("delete-me", "gone by Delete");
		fLeft.Write("rename-me", "renamed by F2");
		setenv("KIT_DISPLAY", "desktop", 1);
		fRun.Start(fLeft.Path(), fRight.Path());
		ASSERT_TRUE(WaitUntil([this] { return fRun.App() != nullptr && FileWindow2 != nullptr; },
			kTimeout, kPoll));
		int x, y;
		ASSERT_TRUE(
			WaitUntil([&] { return fScreen.FindWindow(kAboutTitle, &x, &y); }, kTimeout, kPoll));
		ASSERT_TRUE(Settled());
	}

	void TearDown() override
	{
		fRun.Stop();
		if (fManager > 0) {
			kill(fManager, SIGTERM);
			waitpid(fManager, nullptr, 0);
		}
	}

	// Until no command runs and both panes' listings have handed over.
	bool Settled()
	{
		return WaitUntil(
			[] {
				return VantoWindow::RunningCommands() == 0 && FileWindow->RunningListings() == 0
					&& FileWindow2->RunningListings() == 0 && FileWindow->CompletedListings() > 0
					&& FileWindow2->CompletedListings() > 0;
			},
			kTimeout, kPoll);
	}

	bool Keys(const std::string& keys) { return XScreen::Xdotool("key --delay 50 " + keys); }

	TempDir fHome;
	TempDir fLeft;
	TempDir fRight;
	XScreen fScreen;
	pid_t fManager = -1;
	vanto_test::VantoAppThread fRun;
};

TEST_F(KeysOnTheDesktop, CopyRenameAndDeleteWithKeysAlone)
{
	// Escape closes the about window; the main window has the keyboard,
	// its left list first.
	ASSERT_TRUE(Keys("Escape"));
	int x, y;
	ASSERT_TRUE(
		WaitUntil([&] { return !fScreen.FindWindow(kAboutTitle, &x, &y); }, kTimeout, kPoll));
	ASSERT_TRUE(WaitUntil([] { return ActiveTitle() == "Vanto"; }, kTimeout, kPoll))
		<< ActiveTitle();

	// "c" finds copy-me, F5 copies it into the right pane's directory.
	ASSERT_TRUE(Keys("c F5"));
	ASSERT_TRUE(WaitUntil([&] { return ReadFile(fRight.Path("copy-me")) == "copied by F5"; },
		kTimeout, kPoll));
	ASSERT_TRUE(Settled());
	EXPECT_TRUE(Exists(fLeft.Path("copy-me")));

	// "d" and Delete: a file goes without a question.
	ASSERT_TRUE(Keys("d Delete"));
	ASSERT_TRUE(WaitUntil([&] { return !Exists(fLeft.Path("delete-me")); }, kTimeout, kPoll));
	ASSERT_TRUE(Settled());

	// "r" and F2: the rename dialog takes the keyboard; Ctrl+A, the new
	// name, Tab to "Okay" and Enter rename.
	ASSERT_TRUE(Keys("r F2"));
	ASSERT_TRUE(WaitUntil([] { return ActiveTitle() == kRenameTitle; }, kTimeout, kPoll))
		<< ActiveTitle();
	ASSERT_TRUE(Keys("ctrl+a"));
	ASSERT_TRUE(XScreen::Xdotool("type --delay 50 renamed"));
	std::filesystem::create_directories(std::string(TEST_BINARY_DIR) + "/screenshots");
	EXPECT_TRUE(fScreen.SavePNG(std::string(TEST_BINARY_DIR) + "/screenshots/keys-desktop.png"));
	ASSERT_TRUE(Keys("Tab Return"));
	ASSERT_TRUE(WaitUntil([&] { return ReadFile(fLeft.Path("renamed")) == "renamed by F2"; },
		kTimeout, kPoll));
	EXPECT_FALSE(Exists(fLeft.Path("rename-me")));
	ASSERT_TRUE(Settled());

	// What is left: copy-me and renamed on the left, the copy on the right.
	std::vector<std::string> left, right;
	for (const auto& entry : std::filesystem::directory_iterator(fLeft.Path()))
		left.push_back(entry.path().filename());
	for (const auto& entry : std::filesystem::directory_iterator(fRight.Path()))
		right.push_back(entry.path().filename());
	std::sort(left.begin(), left.end());
	EXPECT_EQ(left, (std::vector<std::string>{"copy-me", "renamed"}));
	EXPECT_EQ(right, std::vector<std::string>{"copy-me"});
}

}   // namespace
