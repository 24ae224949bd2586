// The node monitor against real directories, with real loopers as targets.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AppDefs.h"
#include "Directory.h"
#include "Entry.h"
#include "Looper.h"
#include "Message.h"
#include "Node.h"
#include "NodeMonitor.h"
#include "OS.h"
#include "TempDir.h"
#include "WaitUntil.h"

extern char** environ;

namespace {

struct Notice {
	int32 opcode;
	int32 device;
	int64 node;
	int64 directory;
	int64 from;
	int64 to;
	std::string name;
	std::vector<int64> nodes;   // an overflow notice's
};

// A looper that keeps every node-monitor notice it receives.
class Collector : public BLooper {
public:
	explicit Collector(int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY)
		: BLooper("collector", B_NORMAL_PRIORITY, capacity)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_NODE_MONITOR)
			return BLooper::MessageReceived(message);
		Notice n;
		n.opcode = message->GetInt32("opcode", -99);
		n.device = message->GetInt32("device", -99);
		n.node = message->GetInt64("node", -99);
		n.directory = message->GetInt64("directory", -99);
		n.from = message->GetInt64("from directory", -99);
		n.to = message->GetInt64("to directory", -99);
		n.name = message->GetString("name", "");
		int64 node;
		for (int32 i = 0; message->FindInt64("node", i, &node) == B_OK; i++)
			n.nodes.push_back(node);
		std::lock_guard<std::mutex> guard(fLock);
		fNotices.push_back(n);
		fChanged.notify_all();
	}

	// Waits until some notice satisfies match, and returns it, as long as
	// notices keep coming: false once none has come for 10 s. (A loaded
	// machine may take longer than that for thousands; only a stall fails.)
	bool WaitFor(const std::function<bool(const Notice&)>& match, Notice* found = nullptr)
	{
		std::unique_lock<std::mutex> guard(fLock);
		size_t checked = 0;   // look at each notice once
		for (;;) {
			for (checked = std::min(checked, fNotices.size()); checked < fNotices.size(); checked++) {
				if (match(fNotices[checked])) {
					if (found != nullptr)
						*found = fNotices[checked];
					return true;
				}
			}
			size_t seen = fNotices.size();
			if (!fChanged.wait_for(guard, std::chrono::seconds(10), [&] { return fNotices.size() != seen; }))
				return false;
		}
	}

	int Count(const std::function<bool(const Notice&)>& match)
	{
		std::lock_guard<std::mutex> guard(fLock);
		int count = 0;
		for (const Notice& n : fNotices)
			count += match(n);
		return count;
	}

	std::vector<Notice> Notices()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fNotices;
	}

	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fNotices.clear();
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<Notice> fNotices;
};

// Owns a running collector and makes it quit at the end.
struct Target {
	explicit Target(int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY) : looper(new Collector(capacity))
	{
		looper->Run();
	}
	~Target()
	{
		stop_watching(looper);
		if (looper->Lock())
			looper->Quit();
	}
	Collector* operator->() { return looper; }
	Collector* looper;
};

node_ref node_of(const std::string& path)
{
	struct stat st;
	EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
	return node_ref(st.st_dev, st.st_ino);
}

// Watches a directory the way a pane does: opened, then watched.
node_ref watch_directory(const std::string& path, uint32 flags, BLooper* target)
{
	BDirectory dir(path.c_str());
	node_ref node;
	EXPECT_EQ(dir.GetNodeRef(&node), B_OK);
	EXPECT_EQ(watch_node(&node, flags, target), B_OK);
	return node;
}

auto is = [](int32 opcode, const std::string& name = "") {
	return [=](const Notice& n) { return n.opcode == opcode && (name.empty() || n.name == name); };
};

}  // namespace

TEST(NodeMonitorTest, CreationsAndRemovalsInAWatchedDirectory)
{
	TempDir tmp;
	Target target;
	node_ref dir = watch_directory(tmp.Path(), B_WATCH_DIRECTORY, target.looper);

	tmp.Write("file", "x");
	tmp.MakeDir("sub");
	ASSERT_EQ(symlink("nowhere", tmp.Path("link").c_str()), 0);
	for (const char* name : {"file", "sub", "link"}) {
		Notice n;
		ASSERT_TRUE(target->WaitFor(is(B_ENTRY_CREATED, name), &n)) << name;
		EXPECT_EQ((dev_t)(uint32)n.device, dir.device);
		EXPECT_EQ(n.directory, (int64)dir.node);
		EXPECT_EQ(n.node, (int64)node_of(tmp.Path(name)).node) << name;
		// The ref a notice makes leads to the entry.
		entry_ref ref((dev_t)(uint32)n.device, n.directory, n.name.c_str());
		EXPECT_TRUE(BEntry(&ref).Exists()) << name;
	}

	// A removal carries the node of what was removed.
	int64 fileNode = node_of(tmp.Path("file")).node;
	int64 subNode = node_of(tmp.Path("sub")).node;
	ASSERT_EQ(unlink(tmp.Path("file").c_str()), 0);
	ASSERT_EQ(rmdir(tmp.Path("sub").c_str()), 0);
	Notice n;
	ASSERT_TRUE(target->WaitFor(is(B_ENTRY_REMOVED, "file"), &n));
	EXPECT_EQ(n.node, fileNode);
	EXPECT_EQ(n.directory, (int64)dir.node);
	ASSERT_TRUE(target->WaitFor(is(B_ENTRY_REMOVED, "sub"), &n));
	EXPECT_EQ(n.node, subNode);

	// Watching reads nothing of the directory: an entry that was there
	// before is removed by name, its node unknown.
	tmp.Write("d2/old", "");
	Target second;
	watch_directory(tmp.Path("d2"), B_WATCH_DIRECTORY, second.looper);
	ASSERT_EQ(unlink(tmp.Path("d2/old").c_str()), 0);
	ASSERT_TRUE(second->WaitFor(is(B_ENTRY_REMOVED, "old"), &n));
	EXPECT_EQ(n.node, -1);
	EXPECT_EQ(n.directory, (int64)node_of(tmp.Path("d2")).node);
}

TEST(NodeMonitorTest, WatchedEntriesReportStatAttributesAndTheirEnd)
{
	TempDir tmp;
	Target target;
	watch_directory(tmp.Path(), B_WATCH_DIRECTORY, target.looper);
	tmp.Write("f", "");
	Notice created;
	ASSERT_TRUE(target->WaitFor(is(B_ENTRY_CREATED, "f"), &created));
	// As a pane does: watch the new entry from its notice.
	node_ref node((dev_t)(uint32)created.device, created.node);
	ASSERT_EQ(watch_node(&node, B_WATCH_NAME | B_WATCH_STAT | B_WATCH_ATTR, target.looper), B_OK);

	auto about = [&](int32 opcode) {
		return [=](const Notice& n) { return n.opcode == opcode && n.node == (int64)node.node; };
	};
	// Every notice of what came before is in once a new entry's creation is:
	// otherwise a late notice of the write could pass for the chmod's, and
	// the kernel merges the chmod's event with the setxattr's when both wait.
	int marks = 0;
	auto settled = [&] {
		std::string mark = "mark" + std::to_string(marks++);
		tmp.Write(mark, "");
		bool seen = target->WaitFor(is(B_ENTRY_CREATED, mark));
		target->Clear();
		return seen;
	};
	std::ofstream(tmp.Path("f"), std::ios::app) << "more";
	ASSERT_TRUE(target->WaitFor(about(B_STAT_CHANGED)));
	ASSERT_TRUE(settled());
	ASSERT_EQ(chmod(tmp.Path("f").c_str(), 0600), 0);
	ASSERT_TRUE(target->WaitFor(about(B_STAT_CHANGED)));
	ASSERT_TRUE(settled());
	ASSERT_EQ(setxattr(tmp.Path("f").c_str(), "user.note", "x", 1, 0), 0);
	ASSERT_TRUE(target->WaitFor(about(B_ATTR_CHANGED)));

	ASSERT_EQ(rename(tmp.Path("f").c_str(), tmp.Path("g").c_str()), 0);
	Notice moved;
	ASSERT_TRUE(target->WaitFor([&](const Notice& n) {
		return n.opcode == B_ENTRY_MOVED && n.node == (int64)node.node && n.name == "g";
	}, &moved));
	// The entry is still watched under its new name.
	target->Clear();
	std::ofstream(tmp.Path("g"), std::ios::app) << "again";
	ASSERT_TRUE(target->WaitFor(about(B_STAT_CHANGED)));

	ASSERT_EQ(unlink(tmp.Path("g").c_str()), 0);
	ASSERT_TRUE(target->WaitFor(about(B_ENTRY_REMOVED)));
}

TEST(NodeMonitorTest, MovesNameBothEnds)
{
	TempDir tmp;
	tmp.MakeDir("a");
	tmp.MakeDir("b");
	tmp.MakeDir("outside");
	Target target;
	node_ref a = watch_directory(tmp.Path("a"), B_WATCH_DIRECTORY, target.looper);
	node_ref b = watch_directory(tmp.Path("b"), B_WATCH_DIRECTORY, target.looper);
	std::string outside = tmp.Write("outside/in", "");
	tmp.Write("a/x", "");
	ASSERT_TRUE(target->WaitFor(is(B_ENTRY_CREATED, "x")));
	int64 x = node_of(tmp.Path("a/x")).node;

	struct Case {
		std::string from, to, name;
		int64 fromDir, toDir;
	} cases[] = {
		{tmp.Path("a/x"), tmp.Path("a/y"), "y", (int64)a.node, (int64)a.node},
		{tmp.Path("a/y"), tmp.Path("b/z"), "z", (int64)a.node, (int64)b.node},
		{tmp.Path("b/z"), tmp.Path("outside/gone"), "gone", (int64)b.node, -1},
		{outside, tmp.Path("a/came"), "came", -1, (int64)a.node},
	};
	for (const Case& c : cases) {
		target->Clear();
		ASSERT_EQ(rename(c.from.c_str(), c.to.c_str()), 0);
		Notice n;
		ASSERT_TRUE(target->WaitFor([&](const Notice& m) {
			return m.opcode == B_ENTRY_MOVED && m.from == c.fromDir && m.to == c.toDir;
		}, &n)) << c.to;
		if (c.toDir != -1) {
			EXPECT_EQ(n.name, c.name);
		}
		if (c.fromDir != -1) {
			EXPECT_EQ(n.node, x) << c.to;
		}
	}
	// A move between two watched directories is one notice, not two.
	EXPECT_EQ(target->Count(is(B_ENTRY_MOVED)), 1);
}

TEST(NodeMonitorTest, LatestFlagsOfATargetReplaceEarlierOnes)
{
	TempDir tmp;
	Target one, two;
	node_ref dir = watch_directory(tmp.Path(), B_WATCH_DIRECTORY, one.looper);
	watch_directory(tmp.Path(), B_WATCH_DIRECTORY, two.looper);
	tmp.Write("first", "");
	ASSERT_TRUE(one->WaitFor(is(B_ENTRY_CREATED, "first")));
	ASSERT_TRUE(two->WaitFor(is(B_ENTRY_CREATED, "first")));

	// The same target again with other flags: no more directory notices.
	ASSERT_EQ(watch_node(&dir, B_WATCH_STAT, one.looper), B_OK);
	// Another target stopping leaves the first alone.
	ASSERT_EQ(watch_node(&dir, B_STOP_WATCHING, two.looper), B_OK);
	ASSERT_EQ(watch_node(&dir, B_WATCH_DIRECTORY, two.looper), B_OK);
	tmp.Write("second", "");
	ASSERT_TRUE(two->WaitFor(is(B_ENTRY_CREATED, "second")));
	ASSERT_EQ(chmod(tmp.Path().c_str(), 0750), 0);
	ASSERT_TRUE(one->WaitFor(is(B_STAT_CHANGED)));
	EXPECT_EQ(one->Count(is(B_ENTRY_CREATED, "second")), 0);

	ASSERT_EQ(stop_watching(two.looper), B_OK);
	ASSERT_EQ(watch_node(&dir, B_WATCH_DIRECTORY, one.looper), B_OK);
	tmp.Write("third", "");
	ASSERT_TRUE(one->WaitFor(is(B_ENTRY_CREATED, "third")));
	EXPECT_EQ(two->Count(is(B_ENTRY_CREATED, "third")), 0);
}

// As a copy does: the watch is lifted, entries are made, the watch comes
// back. Nothing made meanwhile is told, yet its removal later is, by name.
TEST(NodeMonitorTest, AWatchLiftedAndRestoredKnowsWhatHappenedMeanwhile)
{
	TempDir tmp;
	Target target;
	node_ref dir = watch_directory(tmp.Path(), B_WATCH_DIRECTORY, target.looper);
	for (int round = 0; round < 3; round++) {
		std::string name = "copied" + std::to_string(round);
		ASSERT_EQ(watch_node(&dir, B_STOP_WATCHING, target.looper), B_OK);
		tmp.Write(name, "data");
		ASSERT_EQ(watch_node(&dir, B_WATCH_DIRECTORY, target.looper), B_OK);
		ASSERT_EQ(unlink(tmp.Path(name).c_str()), 0);
		ASSERT_TRUE(target->WaitFor([&](const Notice& n) {
			return n.opcode == B_ENTRY_REMOVED && n.name == name
				&& n.directory == (int64)dir.node;
		})) << name;
		EXPECT_EQ(target->Count(is(B_ENTRY_CREATED, name)), 0);
	}
	// Many directories left behind do not stay watched for ever.
	std::vector<node_ref> others;
	for (int i = 0; i < 20; i++) {
		node_ref other = watch_directory(tmp.MakeDir("d" + std::to_string(i)), B_WATCH_DIRECTORY,
			target.looper);
		ASSERT_EQ(watch_node(&other, B_STOP_WATCHING, target.looper), B_OK);
	}
	int watches = 0;
	for (const auto& fdEntry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
		std::ifstream fdinfo(fdEntry.path());
		std::string line;
		while (std::getline(fdinfo, line))
			watches += line.compare(0, 8, "inotify ") == 0;
	}
	EXPECT_LT(watches, 15);
}

// Lets the held reads of directories go when a test ends, passed or not.
struct SearchesLetGo {
	~SearchesLetGo() { kit_private::node_monitor_hold_searches(false); }
};

// An entry listed before the watch is looked for by reading the watched
// directories. That read (long in a very large directory, held here) keeps
// no other caller and not the monitor's thread waiting; what it finds is
// placed only if its directory is still watched when it ends.
TEST(NodeMonitorTest, LookingForAnEntryKeepsNobodyWaiting)
{
	SearchesLetGo letGo;
	TempDir tmp;
	tmp.Write("big/old", "");
	tmp.Write("gone/old", "");
	Target target, other;
	watch_directory(tmp.Path("big"), B_WATCH_DIRECTORY, target.looper);
	node_ref gone = watch_directory(tmp.Path("gone"), B_WATCH_DIRECTORY, target.looper);
	struct Case {
		const char* dir;
		bool unwatched;   // the directory's watch is lifted while the read waits
		status_t result;
	};
	for (const Case& c : {Case{"big", false, B_OK}, Case{"gone", true, B_ENTRY_NOT_FOUND}}) {
		SCOPED_TRACE(c.dir);
		kit_private::node_monitor_hold_searches(true);
		node_ref entry = node_of(tmp.Path(std::string(c.dir) + "/old"));
		std::atomic<status_t> result{1};
		std::thread watcher([&] {
			result = watch_node(&entry, B_WATCH_NAME | B_WATCH_STAT, target.looper);
		});
		ASSERT_TRUE(WaitUntil([] { return kit_private::node_monitor_waiting_searches() == 1; }));

		// Meanwhile: another directory is watched and its notices come (on a
		// thread of its own, so that a caller kept waiting fails the test
		// instead of hanging it).
		std::string name = std::string("elsewhere-") + c.dir;
		std::string path = tmp.MakeDir(name);
		auto meanwhile = std::async(std::launch::async, [&] {
			watch_directory(path, B_WATCH_DIRECTORY, other.looper);
			tmp.Write(name + "/new", "");
			bool told = other->WaitFor(is(B_ENTRY_CREATED, "new"));
			if (c.unwatched) {
				EXPECT_EQ(watch_node(&gone, B_STOP_WATCHING, target.looper), B_OK);
			}
			return told;
		});
		bool answered = meanwhile.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
		EXPECT_TRUE(answered) << "a watch waited for the read of another directory";
		EXPECT_TRUE(answered && meanwhile.get());
		EXPECT_EQ(result.load(), 1) << "the read was held: the watch is not set up yet";

		kit_private::node_monitor_hold_searches(false);
		watcher.join();
		EXPECT_EQ(result.load(), c.result);
		std::ofstream(tmp.Path(std::string(c.dir) + "/old")) << "more";
		if (c.result == B_OK) {
			EXPECT_TRUE(target->WaitFor(is(B_STAT_CHANGED)));
		}
	}
}

// An entry named by its caller is placed without reading its directory (the
// reads are held here, so a read would keep the watch waiting); a name that
// is not that node is not trusted, and the directory is read after all.
TEST(NodeMonitorTest, AnEntryNamedByItsCallerIsFoundWithoutReadingItsDirectory)
{
	SearchesLetGo letGo;
	TempDir tmp;
	tmp.Write("big/old", "");
	tmp.Write("big/other", "");
	Target target;
	node_ref big = watch_directory(tmp.Path("big"), B_WATCH_DIRECTORY, target.looper);
	node_ref old = node_of(tmp.Path("big/old"));

	kit_private::node_monitor_hold_searches(true);
	entry_ref wrong(big.device, big.node, "other");
	std::atomic<status_t> result{1};
	std::thread watcher([&] {
		result = watch_node(&wrong, &old, B_WATCH_NAME | B_WATCH_STAT, target.looper);
	});
	EXPECT_TRUE(WaitUntil([] { return kit_private::node_monitor_waiting_searches() == 1; }));
	kit_private::node_monitor_hold_searches(false);
	watcher.join();
	EXPECT_EQ(result.load(), B_OK);
	EXPECT_EQ(watch_node(&old, B_STOP_WATCHING, target.looper), B_OK);

	kit_private::node_monitor_hold_searches(true);
	entry_ref right(big.device, big.node, "old");
	auto placed = std::async(std::launch::async, [&] {
		return watch_node(&right, &old, B_WATCH_NAME | B_WATCH_STAT, target.looper);
	});
	bool answered = placed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
	EXPECT_TRUE(answered) << "the watch waited for a read of the directory";
	kit_private::node_monitor_hold_searches(false);
	EXPECT_EQ(placed.get(), B_OK);
	target->Clear();
	std::ofstream(tmp.Path("big/old"), std::ios::app) << "more";
	EXPECT_TRUE(target->WaitFor(is(B_STAT_CHANGED)));
}

TEST(NodeMonitorTest, BadRequestsFailCleanly)
{
	TempDir tmp;
	Target target;
	struct stat st;
	ASSERT_EQ(stat(tmp.Path().c_str(), &st), 0);
	node_ref unknown(st.st_dev, 0x7ffffffffll);
	EXPECT_EQ(watch_node(&unknown, B_WATCH_DIRECTORY, target.looper), B_ENTRY_NOT_FOUND);
	node_ref dir = node_of(tmp.Path());
	EXPECT_EQ(watch_node(nullptr, B_WATCH_DIRECTORY, target.looper), B_BAD_VALUE);
	EXPECT_EQ(watch_node(&dir, B_WATCH_DIRECTORY, nullptr, nullptr), B_BAD_VALUE);
	EXPECT_EQ(watch_node(&dir, 0x100, target.looper), B_BAD_VALUE);
	EXPECT_EQ(watch_node(nullptr, B_WATCH_MOUNT, target.looper), B_NOT_SUPPORTED);
	BHandler loose;
	EXPECT_EQ(watch_node(&dir, B_WATCH_DIRECTORY, &loose), B_BAD_HANDLER);
	EXPECT_EQ(watch_node(&unknown, B_STOP_WATCHING, target.looper), B_OK);
}

// A target that is gone is harmless: the others go on being served.
TEST(NodeMonitorTest, ATargetThatQuitIsDroppedQuietly)
{
	TempDir tmp;
	Target survivor;
	Collector* doomed = new Collector;
	doomed->Run();
	watch_directory(tmp.Path(), B_WATCH_DIRECTORY, doomed);
	watch_directory(tmp.Path(), B_WATCH_DIRECTORY, survivor.looper);
	ASSERT_TRUE(doomed->Lock());
	doomed->Quit();
	for (int i = 0; i < 20; i++)
		tmp.Write("f" + std::to_string(i), "");
	ASSERT_TRUE(survivor->WaitFor(is(B_ENTRY_CREATED, "f19")));
	EXPECT_EQ(survivor->Count(is(B_ENTRY_CREATED)), 20);
}

// The kernel's queue really overflows while the monitor reads nothing; the
// watcher is told, and notices flow again afterwards.
TEST(NodeMonitorTest, AKernelQueueOverflowIsAnnounced)
{
	TempDir tmp;
	Target target;
	node_ref dir = watch_directory(tmp.Path(), B_WATCH_DIRECTORY, target.looper);
	int limit = 16384;
	std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
	kit_private::node_monitor_suspend(true);
	std::string path = tmp.Path("churn");
	for (int i = 0; i < limit / 2 + 100; i++) {
		int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
		ASSERT_GE(fd, 0);
		close(fd);
		unlink(path.c_str());
	}
	kit_private::node_monitor_suspend(false);
	Notice n;
	ASSERT_TRUE(target->WaitFor(is(B_NODE_MONITOR_OVERFLOW), &n));
	ASSERT_EQ(n.nodes.size(), 1u);
	EXPECT_EQ(n.nodes[0], (int64)dir.node);

	tmp.Write("after", "");
	ASSERT_TRUE(target->WaitFor(is(B_ENTRY_CREATED, "after")));
	int64 afterNode = node_of(tmp.Path("after")).node;
	ASSERT_EQ(unlink(tmp.Path("after").c_str()), 0);
	// Created after the overflow: its removal knows its node.
	ASSERT_TRUE(target->WaitFor([&](const Notice& m) {
		return m.opcode == B_ENTRY_REMOVED && m.name == "after" && m.node == afterNode;
	}));
}

// A target whose queue stays full loses notices, but is told so once it
// has room again; nothing is dropped silently.
TEST(NodeMonitorTest, AFullTargetQueueEndsInAnOverflowNotice)
{
	TempDir tmp;
	// The witness's queue takes everything at once, so it never falls behind.
	Target busy(8), witness(10000);
	node_ref dir = watch_directory(tmp.Path(), B_WATCH_DIRECTORY, busy.looper);
	watch_directory(tmp.Path(), B_WATCH_DIRECTORY, witness.looper);
	const int count = 20000;
	ASSERT_TRUE(busy.looper->Lock());   // it cannot take messages now
	for (int i = 0; i < count; i++) {
		int fd = open(tmp.Path("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
		ASSERT_GE(fd, 0);
		close(fd);
	}
	// Once the witness has everything, the monitor has handled every event
	// for the busy target too, and held more for it than it keeps.
	ASSERT_TRUE(witness->WaitFor(is(B_ENTRY_CREATED, "f" + std::to_string(count - 1))));
	busy.looper->Unlock();
	Notice n;
	ASSERT_TRUE(busy->WaitFor(is(B_NODE_MONITOR_OVERFLOW), &n));
	ASSERT_EQ(n.nodes.size(), 1u);
	EXPECT_EQ(n.nodes[0], (int64)dir.node);
	EXPECT_LT(busy->Count(is(B_ENTRY_CREATED)), count);
	EXPECT_EQ(witness->Count(is(B_ENTRY_CREATED)), count);
	// After the notice it is served again.
	tmp.Write("later", "");
	ASSERT_TRUE(busy->WaitFor(is(B_ENTRY_CREATED, "later")));
}

// A target whose queue stays full behind a burst of removals is given up on
// long before one behind as many creations: a listing of what is left costs
// less than the removals. The creations all come, in order, once it has room.
TEST(NodeMonitorTest, ABacklogOfRemovalsEndsInAnOverflowLongBeforeOneOfCreations)
{
	struct Case {
		int32 opcode;
		bool lost;
	};
	const Case cases[] = {{B_ENTRY_CREATED, false}, {B_ENTRY_REMOVED, true}};
	const int count = 3000;
	// How many wait decides here, not how long: a loaded machine took more
	// than the 1 s a full queue is borne to make the 3,000 creations.
	kit_private::node_monitor_set_blocked_limit(B_INFINITE_TIMEOUT);
	struct Restore {
		~Restore() { kit_private::node_monitor_set_blocked_limit(-1); }
	} restore;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.opcode);
		TempDir tmp;
		if (c.opcode == B_ENTRY_REMOVED) {
			for (int i = 0; i < count; i++)
				tmp.Write("f" + std::to_string(i));
		}
		Target busy(8), witness(10000);
		watch_directory(tmp.Path(), B_WATCH_DIRECTORY, busy.looper);
		watch_directory(tmp.Path(), B_WATCH_DIRECTORY, witness.looper);
		ASSERT_TRUE(busy.looper->Lock());
		for (int i = 0; i < count; i++) {
			std::string path = tmp.Path("f" + std::to_string(i));
			if (c.opcode == B_ENTRY_CREATED)
				tmp.Write("f" + std::to_string(i));
			else
				ASSERT_EQ(unlink(path.c_str()), 0);
		}
		std::string last = "f" + std::to_string(count - 1);
		ASSERT_TRUE(witness->WaitFor(is(c.opcode, last)));
		busy.looper->Unlock();
		if (c.lost) {
			ASSERT_TRUE(busy->WaitFor(is(B_NODE_MONITOR_OVERFLOW)));
			EXPECT_LT(busy->Count(is(c.opcode)), count);
		} else {
			ASSERT_TRUE(busy->WaitFor(is(c.opcode, last)))
				<< busy->Notices().size() << " notices, the last "
				<< (busy->Notices().empty() ? std::string() : busy->Notices().back().name) << ", "
				<< busy->Count(is(B_NODE_MONITOR_OVERFLOW)) << " overflows";
			EXPECT_EQ(busy->Count(is(B_NODE_MONITOR_OVERFLOW)), 0);
			std::vector<Notice> got = busy->Notices();
			ASSERT_EQ(got.size(), (size_t)count);
			for (int i = 0; i < count; i++)
				ASSERT_EQ(got[i].name, "f" + std::to_string(i));
		}
	}
}

static int inotify_watches()
{
	int watches = 0;
	for (const auto& fdEntry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
		std::ifstream fdinfo(fdEntry.path());
		std::string line;
		while (std::getline(fdinfo, line))
			watches += line.compare(0, 8, "inotify ") == 0;
	}
	return watches;
}

// A burst of creations, each entry watched as a pane does, uses no watch
// of the system's beyond the directory's own; the entries are served.
TEST(NodeMonitorTest, EntriesWatchedOneByOneCostNoSystemWatches)
{
	TempDir tmp;
	Target target(10000);
	watch_directory(tmp.Path(), B_WATCH_DIRECTORY, target.looper);
	int before = inotify_watches();
	const int count = 2000;
	for (int i = 0; i < count; i++)
		tmp.Write("f" + std::to_string(i), "");
	std::vector<node_ref> entries;
	for (int i = 0; i < count; i++) {
		Notice n;
		std::string name = "f" + std::to_string(i);
		ASSERT_TRUE(target->WaitFor(is(B_ENTRY_CREATED, name), &n)) << name;
		entries.push_back(node_ref((dev_t)(uint32)n.device, n.node));
		ASSERT_EQ(watch_node(&entries.back(), B_WATCH_NAME | B_WATCH_STAT | B_WATCH_ATTR,
			target.looper), B_OK) << name;
	}
	EXPECT_EQ(inotify_watches(), before);
	// And they are watched: a write to the last one is told.
	std::ofstream(tmp.Path("f" + std::to_string(count - 1))) << "x";
	ASSERT_TRUE(target->WaitFor([&](const Notice& n) {
		return n.opcode == B_STAT_CHANGED && n.node == (int64)entries.back().node;
	}));
	// An entry listed before the watch began is found by reading the directory.
	Target late;
	tmp.MakeDir("sub");
	tmp.Write("sub/old", "");
	watch_directory(tmp.Path("sub"), B_WATCH_DIRECTORY, late.looper);
	node_ref old = node_of(tmp.Path("sub/old"));
	ASSERT_EQ(watch_node(&old, B_WATCH_STAT, late.looper), B_OK);
	ASSERT_EQ(chmod(tmp.Path("sub/old").c_str(), 0600), 0);
	EXPECT_TRUE(late->WaitFor(is(B_STAT_CHANGED)));
	for (const node_ref& entry : entries)
		watch_node(&entry, B_STOP_WATCHING, target.looper);
}

static bool monitor_thread_runs()
{
	for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
		std::ifstream comm(task.path() / "comm");
		std::string name;
		std::getline(comm, name);
		if (name == "node_monitor")
			return true;
	}
	return false;
}

// Runs this test program again as a child with flag set in its environment,
// only the test named filter; its exit status, or -1.
static int run_self(const std::string& filter, const std::string& flag)
{
	std::string option = "--gtest_filter=" + filter;
	char* args[] = {(char*)"/proc/self/exe", option.data(), nullptr};
	std::vector<char*> env;
	for (char** e = environ; *e != nullptr; e++)
		env.push_back(*e);
	std::string assignment = flag + "=1";
	env.push_back(assignment.data());
	env.push_back(nullptr);
	pid_t child;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, args, env.data());
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return -1;
	int status = 0;
	if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

// The monitor's thread is stopped and joined as the process exits, before
// the handlers registered ahead of it run (and so before the process's
// static objects go), even while it has notices to deliver.
TEST(NodeMonitorTest, ItsThreadEndsBeforeTheProcessDoes)
{
	if (getenv("VANTO_MONITOR_EXIT_CHILD") != nullptr) {
		atexit([] {
			if (monitor_thread_runs())
				_exit(3);
		});
		TempDir tmp;
		Target target(4);   // a small queue: notices wait in the monitor
		watch_directory(tmp.Path(), B_WATCH_DIRECTORY, target.looper);
		ASSERT_TRUE(monitor_thread_runs());
		target.looper->Lock();
		for (int i = 0; i < 200; i++)
			tmp.Write("f" + std::to_string(i), "");
		target.looper->Unlock();
		std::exit(0);
	}
	EXPECT_EQ(run_self("NodeMonitorTest.ItsThreadEndsBeforeTheProcessDoes",
		"VANTO_MONITOR_EXIT_CHILD"), 0);
}

// Running out of inotify watches makes watch_node fail. The limit is
// lowered in a user namespace of a child process, so nothing else on the
// machine is affected; the child is this test program again.
TEST(NodeMonitorTest, RunningOutOfWatchesIsAnError)
{
	if (getenv("VANTO_WATCH_LIMIT_CHILD") != nullptr) {
		if (unshare(CLONE_NEWUSER) != 0)
			_exit(77);
		std::ofstream limit("/proc/sys/user/max_inotify_watches");
		limit << 2;
		limit.close();
		if (!limit)
			_exit(77);
		TempDir tmp;
		Target target;
		status_t last = B_OK;
		for (int i = 0; i < 4 && last == B_OK; i++) {
			BDirectory dir(tmp.MakeDir("d" + std::to_string(i)).c_str());
			node_ref node;
			dir.GetNodeRef(&node);
			last = watch_node(&node, B_WATCH_DIRECTORY, target.looper);
		}
		EXPECT_EQ(last, B_NO_SPACE_FOR_WATCH);
		// Entries of a watched directory still get their watches: they cost
		// the system none.
		tmp.Write("d0/entry", "");
		Notice created;
		ASSERT_TRUE(target->WaitFor(is(B_ENTRY_CREATED, "entry"), &created));
		node_ref entry((dev_t)(uint32)created.device, created.node);
		EXPECT_EQ(watch_node(&entry, B_WATCH_NAME | B_WATCH_STAT, target.looper), B_OK);
		std::ofstream(tmp.Path("d0/entry")) << "more";
		EXPECT_TRUE(target->WaitFor(is(B_STAT_CHANGED)));
		return;
	}
	std::string filter = "--gtest_filter=NodeMonitorTest.RunningOutOfWatchesIsAnError";
	char* args[] = {(char*)"/proc/self/exe", filter.data(), nullptr};
	std::vector<char*> env;
	for (char** e = environ; *e != nullptr; e++)
		env.push_back(*e);
	std::string flag = "VANTO_WATCH_LIMIT_CHILD=1";
	env.push_back(flag.data());
	env.push_back(nullptr);
	pid_t child;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, args, env.data()), 0);
	posix_spawn_file_actions_destroy(&actions);
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	if (WEXITSTATUS(status) == 77)
		GTEST_SKIP() << "no user namespaces here";
	EXPECT_EQ(WEXITSTATUS(status), 0);
}
