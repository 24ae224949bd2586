// The delete engine on real trees: what goes, what stays (links' targets,
// devices, FIFOs, sockets, what an ordinary user may not remove), and how
// it ends when a link is swapped in while it runs or the tree is deep.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "EngineTestSupport.h"

using namespace engine_test;

namespace {

class DeleteEngine : public ::testing::Test {
protected:
	TempDir fDir;
};

// Files and links go (a link to a directory as a link: its target stays);
// an empty directory goes without a question; an entry that is gone
// already changes nothing.
TEST_F(DeleteEngine, FilesLinksAndEmptyDirectoriesGoWithoutAQuestion)
{
	fDir.Write("file", "x");
	fDir.Write("target/keep", "keep");
	ASSERT_EQ(symlink("target", fDir.Path("link").c_str()), 0);
	ASSERT_EQ(symlink("nowhere", fDir.Path("dangling").c_str()), 0);
	fDir.MakeDir("empty");
	int asked = 0;
	for (const char* name : {"file", "link", "dangling", "empty", "never-was"})
		Delete(fDir.Path(), name, true, false, &asked);
	EXPECT_EQ(asked, 0);
	EXPECT_EQ(Tree(fDir.Path()), (std::vector<std::string>{"target", "target/keep"}));
}

// A directory with entries is asked about once when asking: "Cancel" keeps
// all of it, "Okay" removes it with nested directories, unasked. Without
// asking it goes at once.
TEST_F(DeleteEngine, ADirectoryWithEntriesGoesOnlyWhenConfirmed)
{
	fDir.Write("tree/a", "a");
	fDir.Write("tree/sub/b", "b");
	fDir.Write("tree/sub/deeper/c", "c");
	std::vector<std::string> before = Tree(fDir.Path());
	int asked = 0;
	Delete(fDir.Path(), "tree", true, false, &asked);
	EXPECT_EQ(asked, 1);
	EXPECT_EQ(Tree(fDir.Path()), before);
	Delete(fDir.Path(), "tree", true, true, &asked);
	EXPECT_EQ(asked, 2);
	EXPECT_FALSE(Exists(fDir.Path("tree")));

	fDir.Write("other/sub/x", "x");
	Delete(fDir.Path(), "other", false, false, &asked);
	EXPECT_EQ(asked, 2);
	EXPECT_FALSE(Exists(fDir.Path("other")));
}

// Devices, FIFOs and sockets stay, selected or inside a tree, and the
// directories that hold them stay with them; everything else goes.
TEST_F(DeleteEngine, SpecialFilesStay)
{
	fDir.Write("tree/file", "x");
	fDir.Write("tree/clean/file", "x");
	ASSERT_EQ(mkfifo(fDir.Path("tree/fifo").c_str(), 0644), 0);
	ASSERT_EQ(mkfifo(fDir.Path("fifo").c_str(), 0644), 0);
	bool devices = mknod(fDir.Path("tree/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
	int sock = socket(AF_UNIX, SOCK_STREAM, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::string socketPath = fDir.Path("tree/socket");
	ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
	strcpy(address.sun_path, socketPath.c_str());
	ASSERT_EQ(bind(sock, (struct sockaddr*)&address, sizeof(address)), 0);
	close(sock);

	Delete(fDir.Path(), "tree");
	Delete(fDir.Path(), "fifo");
	std::vector<std::string> left = {"fifo", "tree", "tree/fifo", "tree/socket"};
	if (devices)
		left.insert(left.begin() + 3, "tree/null");
	EXPECT_EQ(Tree(fDir.Path()), left);
}

// As an ordinary user: what it may not remove stays, the rest goes. The
// modes bar the owner too, so that the test means the same run by root or not.
TEST_F(DeleteEngine, AnOrdinaryUserRemovesWhatItMay)
{
	fDir.Write("tree/mine/a", "a");
	fDir.Write("tree/locked/b", "b");
	fDir.Write("tree/unreadable/c", "c");
	ASSERT_EQ(chmod(fDir.Path().c_str(), 0777), 0);   // tree itself may go
	ASSERT_EQ(chmod(fDir.Path("tree").c_str(), 0777), 0);
	ASSERT_EQ(chmod(fDir.Path("tree/mine").c_str(), 0777), 0);
	ASSERT_EQ(chmod(fDir.Path("tree/locked").c_str(), 0555), 0);
	ASSERT_EQ(chmod(fDir.Path("tree/unreadable").c_str(), 0333), 0);
	if (!AsOrdinaryUser([&] { Delete(fDir.Path(), "tree"); }))
		GTEST_SKIP() << "cannot take another file-system user id";
	ASSERT_EQ(chmod(fDir.Path("tree/unreadable").c_str(), 0755), 0);   // for Tree, not root's either
	EXPECT_EQ(Tree(fDir.Path()), (std::vector<std::string>{"tree", "tree/locked",
									 "tree/locked/b", "tree/unreadable", "tree/unreadable/c"}));
}

// As an ordinary user: a directory with entries that its parent does not
// let go (EACCES rather than "not empty") fails with that reason at once,
// at the top or inside a tree; it is not asked about and nothing inside it
// is removed.
TEST_F(DeleteEngine, ADirectoryItsParentKeepsIsNotEmptied)
{
	fDir.Write("locked/full/a", "a");
	fDir.Write("locked/full/inner/b", "b");
	fDir.Write("outer/locked/full/c", "c");
	for (const char* open : {"", "locked/full", "locked/full/inner", "outer", "outer/locked/full"})
		ASSERT_EQ(chmod(fDir.Path(open).c_str(), 0777), 0);
	ASSERT_EQ(chmod(fDir.Path("locked").c_str(), 0555), 0);   // the owner's too
	ASSERT_EQ(chmod(fDir.Path("outer/locked").c_str(), 0555), 0);
	struct Case {
		std::string in;
		const char* name;
		int asked;
	} cases[] = {
		{fDir.Path("locked"), "full", 0},
		{fDir.Path(), "outer", 1},   // outer itself may go once empty
	};
	std::vector<std::string> before = Tree(fDir.Path());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		int asked = 0;
		std::string told, trace;
		if (!AsOrdinaryUser([&] {
				trace = TraceOf([&] { told = Told(Delete(c.in, c.name, true, true, &asked)); });
			}))
			GTEST_SKIP() << "cannot take another file-system user id";
		EXPECT_EQ(told, "failed full: Permission denied");
		EXPECT_EQ(asked, c.asked);
		EXPECT_NE(trace.find("full stays: Permission denied"), std::string::npos) << trace;
		EXPECT_EQ(Tree(fDir.Path()), before);
	}
}

// Each entry tells whether it went, and if not the first removal that
// failed inside it; a removal is traced once it happened, a failure with
// its reason. A directory kept by "Cancel" is neither done nor failed.
TEST_F(DeleteEngine, EachEntryTellsWhatHappenedToIt)
{
	fDir.Write("file", "x");
	fDir.Write("tree/a", "a");
	fDir.Write("kept/a", "a");
	fDir.Write("mixed/mine/a", "a");
	fDir.Write("mixed/locked/b", "b");
	ASSERT_EQ(mkfifo(fDir.Path("fifo").c_str(), 0644), 0);
	ASSERT_EQ(chmod(fDir.Path().c_str(), 0777), 0);
	ASSERT_EQ(chmod(fDir.Path("mixed").c_str(), 0777), 0);
	ASSERT_EQ(chmod(fDir.Path("tree").c_str(), 0777), 0);
	ASSERT_EQ(chmod(fDir.Path("mixed/mine").c_str(), 0777), 0);
	ASSERT_EQ(chmod(fDir.Path("mixed/locked").c_str(), 0555), 0);   // the owner's too
	struct Case {
		const char* name;
		bool answer;
		std::string told;
	} cases[] = {
		{"file", true, "done"},
		{"tree", true, "done"},
		{"kept", false, "nothing"},
		{"gone", true, "failed gone: No such file or directory"},
		{"fifo", true, "failed fifo: Operation not supported"},
		{"mixed", true, "failed b: Permission denied"},
	};
	std::string trace;
	std::vector<std::string> told;
	if (!AsOrdinaryUser([&] {
			trace = TraceOf([&] {
				for (const Case& c : cases)
					told.push_back(Told(Delete(fDir.Path(), c.name, true, c.answer)));
			});
		}))
		GTEST_SKIP() << "cannot take another file-system user id";
	for (size_t i = 0; i < told.size(); i++)
		EXPECT_EQ(told[i], cases[i].told) << cases[i].name;
	EXPECT_EQ(Tree(fDir.Path()),
		(std::vector<std::string>{"fifo", "kept", "kept/a", "mixed", "mixed/locked",
			"mixed/locked/b"}));
	EXPECT_NE(trace.find("DELETE File: file"), std::string::npos) << trace;
	EXPECT_NE(trace.find("DELETE Directory: mine"), std::string::npos) << trace;
	EXPECT_EQ(trace.find("DELETE File: b"), std::string::npos) << trace;
	EXPECT_EQ(trace.find("DELETE Directory: mixed"), std::string::npos) << trace;
	EXPECT_NE(trace.find("b stays: Permission denied"), std::string::npos) << trace;
}

// "Cancel" pressed while a tree is deleted: nothing more goes (what went
// is gone), the directory stays, the outcome says cancelled, and a later
// entry is not touched.
TEST_F(DeleteEngine, CancelStopsTheDelete)
{
	for (int i = 0; i < 100; i++)
		fDir.Write("tree/f" + std::to_string(i), "x");
	fDir.Write("next", "x");
	RecordingProgress progress;
	progress.hook = [&](const RecordingProgress::Step& step) {
		if (step.call == "SetText" && progress.Count("SetText") == 11)   // the tree, then 10 files
			progress.cancelled = true;
	};
	Dir dir(fDir.Path());
	VantoDeleteEngine engine(&progress, [] { return true; });
	VantoOutcome tree, next;
	engine.Delete(dir.fd, "tree", 1000, true, 0, &tree);
	engine.Delete(dir.fd, "next", 1000, true, 1, &next);
	EXPECT_EQ(Told(tree), "cancelled");
	EXPECT_EQ(Told(next), "cancelled");
	EXPECT_EQ(Tree(fDir.Path("tree")).size(), 90u);
	EXPECT_TRUE(Exists(fDir.Path("next")));
	EXPECT_EQ(progress.Updates(), std::vector<float>(10, 0.0f));   // each file gone, not the rest
}

// While the delete runs, a thread keeps swapping a directory of the tree
// for a link to a directory outside it: nothing outside is touched, and
// what is inside goes.
TEST_F(DeleteEngine, ALinkSwappedInForADirectoryIsNeverFollowed)
{
	for (int i = 0; i < 20; i++)
		fDir.Write("outside/keep" + std::to_string(i), "keep");
	std::vector<std::string> outside = Tree(fDir.Path("outside"));
	for (int round = 0; round < 100; round++) {
		std::string top = "tree" + std::to_string(round);
		for (int i = 0; i < 20; i++)
			fDir.Write(top + "/d/f" + std::to_string(i), "x");
		std::string real = fDir.Path(top + "/d");
		std::string aside = fDir.Path(top + "/d.aside");
		std::atomic<bool> stop{false};
		std::thread swapper([&] {
			while (!stop) {
				rename(real.c_str(), aside.c_str());
				symlink(fDir.Path("outside").c_str(), real.c_str());
				unlink(real.c_str());
				rename(aside.c_str(), real.c_str());
			}
		});
		Delete(fDir.Path(), top);
		stop = true;
		swapper.join();
		ASSERT_EQ(Tree(fDir.Path("outside")), outside) << "round " << round;
	}
}

// A directory of many entries (several reads of its listing) that another
// program keeps adding to while it is deleted: the delete ends, every entry
// there was at the start is visited once and is gone, and nothing else is
// touched.
TEST_F(DeleteEngine, EveryEntryPresentAtTheStartIsVisitedOnce)
{
	const int count = 3000;
	std::vector<std::string> names;
	for (int i = 0; i < count; i++) {
		names.push_back("entry-with-a-longer-name-" + std::to_string(i));
		fDir.Write("tree/" + names.back(), "x");
	}
	fDir.Write("tree/sub/inner", "x");
	fDir.Write("beside", "x");
	std::string tree = fDir.Path("tree");
	std::atomic<bool> stop{false};
	std::atomic<int> added{0};
	std::thread adder([&] {
		while (!stop) {
			std::string path = tree + "/late-" + std::to_string(added);
			int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
			if (fd < 0)
				break;   // the directory is gone
			close(fd);
			added++;
		}
	});
	std::string trace = TraceOf([&] { Delete(fDir.Path(), "tree"); });
	stop = true;
	adder.join();

	std::map<std::string, int> visits;
	for (size_t at = 0; (at = trace.find("ENTRY: ", at)) != std::string::npos;) {
		at += 7;
		size_t end = trace.find(" \n", at);
		visits[trace.substr(at, end - at)]++;
	}
	for (const std::string& name : names) {
		ASSERT_EQ(visits[name], 1) << name;
		ASSERT_FALSE(Exists(tree + "/" + name)) << name;
	}
	EXPECT_EQ(visits["sub"], 1);
	EXPECT_EQ(visits["inner"], 1);
	EXPECT_TRUE(Exists(fDir.Path("beside")));
	for (const std::string& name : Tree(fDir.Path()))
		EXPECT_TRUE(name == "beside" || name == "tree" || name.rfind("tree/late-", 0) == 0)
			<< name;
	EXPECT_GT(added.load(), 0);
}

// 1,000 levels deep, with paths far longer than the platform takes and few
// descriptors to spare: everything goes, no descriptor is left open.
TEST_F(DeleteEngine, AThousandLevelsGoWithFewDescriptors)
{
	std::string name(200, 'd');
	{
		Dir top(fDir.Path());
		int fd = fcntl(top.fd, F_DUPFD_CLOEXEC, 0);
		for (int i = 0; i < 1000; i++) {
			ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
			int inner = openat(fd, name.c_str(), O_PATH | O_DIRECTORY);
			close(fd);
			fd = inner;
			close(openat(fd, "f", O_WRONLY | O_CREAT, 0644));
		}
		close(fd);
	}
	struct rlimit old;
	getrlimit(RLIMIT_NOFILE, &old);
	struct rlimit few = {256, old.rlim_max};
	setrlimit(RLIMIT_NOFILE, &few);
	int before = OpenDescriptors();
	Delete(fDir.Path(), name);
	int after = OpenDescriptors();
	setrlimit(RLIMIT_NOFILE, &old);
	EXPECT_EQ(after, before);
	EXPECT_TRUE(Tree(fDir.Path()).empty());
}

// Odd names go like any other.
TEST_F(DeleteEngine, LongAndNonUtf8NamesGo)
{
	const std::string names[] = {std::string(255, 'n'), "caf\xe9", "\xff\xfe", "line\nbreak"};
	for (const std::string& name : names)
		fDir.Write("tree/" + name + "/" + name, "x");
	for (const std::string& name : names)
		fDir.Write(name, "x");
	for (const std::string& name : names)
		Delete(fDir.Path(), name);
	Delete(fDir.Path(), "tree");
	EXPECT_TRUE(Tree(fDir.Path()).empty());
}

}  // namespace
