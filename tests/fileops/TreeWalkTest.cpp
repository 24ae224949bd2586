// The tree walk both engines are built on: the events it tells and their
// order, a directory kept out, a stopped walk, and the way back through
// ".." when a directory it had to close was moved meanwhile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "VantoTreeWalk.h"

using namespace engine_test;

namespace {

// Each step as "before d", "entry f", "after d", "error d: No such ...";
// skip names directories to keep out, stopAt an entry after which to stop.
std::vector<std::string> Walk(const std::string& in, const std::string& top,
	const std::vector<std::string>& skip = {}, const std::string& stopAt = "")
{
	Dir dir(in);
	struct stat st;
	if (fstatat(dir.fd, top.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
		return {};
	VantoTreeWalk walk(dir.fd, top.c_str(), st);
	std::vector<std::string> told;
	VantoTreeWalk::Step step;
	while (walk.Next(&step)) {
		std::string name = step.name;
		switch (step.event) {
			case VantoTreeWalk::kDirectoryBefore:
				told.push_back("before " + name);
				if (std::find(skip.begin(), skip.end(), name) != skip.end())
					walk.Skip();
				break;
			case VantoTreeWalk::kEntry:
				told.push_back("entry " + name);
				if (name == stopAt)
					walk.Stop();
				break;
			case VantoTreeWalk::kDirectoryAfter: told.push_back("after " + name); break;
			case VantoTreeWalk::kError:
				told.push_back("error " + name + ": " + strerror(step.error));
				break;
		}
	}
	return told;
}

class TreeWalk : public ::testing::Test {
protected:
	TempDir fDir;
};

// A directory comes before its entries and after them; one kept out has no
// after; a link to a directory is an entry, never entered; an unreadable
// directory is an error instead of being entered.
TEST_F(TreeWalk, TellsEachDirectoryBeforeAndAfterItsEntries)
{
	fDir.Write("top/sub/inner", "x");
	fDir.Write("top/kept/hidden", "x");
	fDir.MakeDir("top/locked");
	ASSERT_EQ(symlink("sub", fDir.Path("top/link").c_str()), 0);
	ASSERT_EQ(chmod(fDir.Path("top/locked").c_str(), 0300), 0);
	std::vector<std::string> told;
	ASSERT_EQ(chmod(fDir.Path().c_str(), 0755), 0);
	ASSERT_EQ(chmod(fDir.Path("top").c_str(), 0755), 0);
	bool other = AsOrdinaryUser([&] { told = Walk(fDir.Path(), "top", {"kept"}); });
	if (!other)
		GTEST_SKIP() << "cannot take another file-system user id";
	// Within a directory the order is the file system's: compare by position.
	auto at = [&](const std::string& what) {
		auto found = std::find(told.begin(), told.end(), what);
		EXPECT_NE(found, told.end()) << what;
		return found - told.begin();
	};
	EXPECT_EQ(at("before top"), 0);
	EXPECT_EQ(told.back(), "after top");
	EXPECT_LT(at("before sub"), at("entry inner"));
	EXPECT_LT(at("entry inner"), at("after sub"));
	at("entry link");
	at("before kept");
	at("before locked");
	EXPECT_EQ(at("error locked: Permission denied"), at("before locked") + 1);
	EXPECT_EQ(std::count(told.begin(), told.end(), "entry hidden"), 0);
	EXPECT_EQ(std::count(told.begin(), told.end(), "after kept"), 0);
	EXPECT_EQ(std::count(told.begin(), told.end(), "after locked"), 0);
	EXPECT_EQ(told.size(), 9u);
}

// Stopped at the deepest entry: nothing more is visited, and every open
// directory is told after, innermost first.
TEST_F(TreeWalk, AStoppedWalkLeavesItsOpenDirectories)
{
	fDir.Write("a/b/c/file", "x");
	fDir.Write("a/other", "x");
	fDir.Write("a/b/more", "x");
	std::vector<std::string> told = Walk(fDir.Path(), "a", {}, "file");
	auto stop = std::find(told.begin(), told.end(), "entry file");
	ASSERT_NE(stop, told.end());
	EXPECT_EQ(std::vector<std::string>(stop + 1, told.end()),
		(std::vector<std::string>{"after c", "after b", "after a"}));
}

// 100 levels, so that the walk closes the outer ones; while it is deep, a
// closed directory is moved elsewhere: the way back through ".." no longer
// leads where the walk came from, so it ends with an error there instead of
// walking the new place.
TEST_F(TreeWalk, AWayBackThatLeadsElsewhereEndsTheWalk)
{
	std::string path = fDir.MakeDir("top");
	for (int i = 0; i < 100; i++)
		path = fDir.MakeDir(path.substr(fDir.Path().size() + 1) + "/d" + std::to_string(i));
	fDir.Write("elsewhere/not-ours", "x");
	Dir dir(fDir.Path());
	struct stat st;
	ASSERT_EQ(fstatat(dir.fd, "top", &st, AT_SYMLINK_NOFOLLOW), 0);
	VantoTreeWalk walk(dir.fd, "top", st);
	VantoTreeWalk::Step step;
	std::vector<std::string> told;
	std::string moved = fDir.Path("top/d0/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10");
	while (walk.Next(&step)) {
		std::string name = step.name;
		if (step.event == VantoTreeWalk::kDirectoryBefore && name == "d90") {
			ASSERT_EQ(rename(moved.c_str(), fDir.Path("elsewhere/d10").c_str()), 0);
		}
		if (step.event == VantoTreeWalk::kError)
			told.push_back("error " + name + ": " + strerror(step.error));
		if (step.event == VantoTreeWalk::kDirectoryAfter || step.event == VantoTreeWalk::kEntry)
			told.push_back(name);
	}
	ASSERT_FALSE(told.empty());
	EXPECT_EQ(told.back(), "error d10: Stale file handle");
	EXPECT_EQ(std::count(told.begin(), told.end(), "not-ours"), 0);
	// d11 is left (its way back still leads to d10); d10's leads elsewhere.
	EXPECT_EQ(std::count(told.begin(), told.end(), "d11"), 1);
	EXPECT_EQ(std::count(told.begin(), told.end(), "d10"), 0);
	std::string rm = "rm -rf " + fDir.Path();
	EXPECT_EQ(system(rm.c_str()), 0);
}

}   // namespace
