// The node monitor's translation step on its own: made-up inotify event
// buffers in, notices out, against a real directory (creations are looked
// up on disk) but no inotify descriptor.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppDefs.h"
#include "DirectoryRegistry.h"
#include "Looper.h"
#include "Messenger.h"
#include "NodeMonitor.h"
#include "NodeMonitorEvents.h"
#include "TempDir.h"

using namespace kit_private;

namespace {

// Checks what the translator makes of event batches by composing them by hand and comparing the
// resulting notices field by field. A Buffer packs records into bytes, parse_events turns them
// back into MonitorEvents, and the fixture's Run feeds those to a fresh EventTranslator and
// flattens the notices for one target into Seen values. What must survive from one batch to the
// next, such as served names, lives in the fixture's WatchTable, so the order of Run calls within
// a test matters. The plain tests at the end need no fixture: they cover parsing, the pairing of
// move halves and the ageing of remembered creations.
const int kDirWd = 7;
const int kOtherWd = 8;

// Appends inotify records as the kernel lays them out.
class Buffer {
public:
	Buffer& Add(int wd, uint32 mask, const std::string& name = "", uint32 cookie = 0)
	{
		// The name and its terminating NUL are rounded up to a multiple of 16: "made" needs 5
		// bytes and takes 16, a name of 16 characters needs 17 and takes 32. An empty name takes
		// none, so its record is the bare header.
		size_t padded = name.empty() ? 0 : (name.size() + 1 + 15) / 16 * 16;
		inotify_event header = {};
		header.wd = wd;
		header.mask = mask;
		header.cookie = cookie;
		header.len = (uint32)padded;
		size_t at = fBytes.size();
		// The zero fill supplies the NUL and the padding after the name, since only name.size()
		// bytes are copied below.
		fBytes.resize(at + sizeof(header) + padded, 0);
		memcpy(fBytes.data() + at, &header, sizeof(header));
		memcpy(fBytes.data() + at + sizeof(header), name.data(), name.size());
		return *this;
	}
	std::vector<MonitorEvent> Events() const
	{
		std::vector<MonitorEvent> events;
		parse_events(fBytes.data(), fBytes.size(), &events);
		return events;
	}
	const std::vector<char>& Bytes() const { return fBytes; }

private:
	std::vector<char> fBytes;
};

// One notice flattened for comparison. Creations and removals fill directory, moves fill from and
// to; a field the message lacks reads -99, which keeps it apart from the -1 a notice carries for
// an unknown node or an unwatched directory.
struct Seen {
	int32 opcode;
	int64 node;
	int64 directory;
	int64 from;
	int64 to;
	std::string name;
	std::string fromName;
};

class Translation : public ::testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new BLooper("target");
		fLooper->Run();
		fOtherLooper = new BLooper("other target");
		fOtherLooper->Run();
		fTarget = BMessenger(fLooper);
		fOther = BMessenger(fOtherLooper);
		fDir = AddDirectory(fTmp.Path(), kDirWd, fTarget, B_WATCH_DIRECTORY);
	}

	void TearDown() override
	{
		for (BLooper* looper : {fLooper, fOtherLooper}) {
			// Quit needs the looper locked and deletes it, so neither an unlock nor a delete
			// follows.
			if (looper->Lock())
				looper->Quit();
		}
	}

	// Opens the directory for real, because creations are looked up through this handle, while wd
	// is just the number the made-up events will carry. The table owns the watch; the returned
	// pointer is good only while the watch stays in it.
	MonitorWatch* AddDirectory(const std::string& path, int wd, const BMessenger& target,
		uint32 flags)
	{
		auto watch = std::make_unique<MonitorWatch>();
		// EXPECT rather than ASSERT, as ASSERT returns without a value and cannot be used in a
		// function that returns one.
		EXPECT_EQ(open_dir_handle(AT_FDCWD, path.c_str(), &watch->dir), B_OK);
		watch->node = node_ref(watch->dir->device, watch->dir->node);
		watch->wd = wd;
		watch->subscribers.push_back(MonitorSubscriber{target, flags});
		return fTable.Add(std::move(watch));
	}

	// Adds a watch for an entry that leans on its directory's watch: it gets server, name and
	// parentNode but no wd, so events reach it by directory and name. The entry must exist on
	// disk, since its node is read here; a symbolic link is taken as itself.
	MonitorWatch* Serve(MonitorWatch* dir, const std::string& name, const BMessenger& target,
		uint32 flags)
	{
		struct stat st;
		EXPECT_EQ(fstatat(dir->dir->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0) << name;
		auto watch = std::make_unique<MonitorWatch>();
		watch->node = node_ref(st.st_dev, st.st_ino);
		watch->server = dir;
		watch->name = name;
		watch->parentNode = dir->node.node;
		watch->subscribers.push_back(MonitorSubscriber{target, flags});
		return fTable.Add(std::move(watch));
	}

	// Translates the buffer; the notices for target, in order.
	std::vector<Seen> Run(const Buffer& buffer, const BMessenger* target = nullptr)
	{
		EventTranslator translator(fTable);
		translator.Translate(buffer.Events());
		// Replaced on each run, so a test sees the overflow targets of its latest batch only.
		fOverflowed = translator.Overflowed();
		std::vector<Seen> seen;
		for (MonitorNotice& n : translator.Notices()) {
			// Notices for other targets are skipped, so the sizes the tests check count one
			// target's notices, not all that were made.
			if (!(n.target == (target != nullptr ? *target : fTarget)))
				continue;
			BMessage& m = n.message;
			EXPECT_EQ(m.what, (uint32)B_NODE_MONITOR);
			seen.push_back(Seen{m.GetInt32("opcode", -99), m.GetInt64("node", -99),
				m.GetInt64("directory", -99), m.GetInt64("from directory", -99),
				m.GetInt64("to directory", -99), m.GetString("name", ""),
				m.GetString("from name", "")});
		}
		return seen;
	}

	int64 NodeOf(const std::string& name)
	{
		struct stat st;
		EXPECT_EQ(lstat(fTmp.Path(name).c_str(), &st), 0) << name;
		return (int64)st.st_ino;
	}

	TempDir fTmp;
	WatchTable fTable;
	MonitorWatch* fDir = nullptr;
	BLooper* fLooper = nullptr;
	BLooper* fOtherLooper = nullptr;
	BMessenger fTarget, fOther;
	std::vector<BMessenger> fOverflowed;
};

TEST_F(Translation, EntriesOfAWatchedDirectory)
{
	fTmp.Write("made", "");
	fTmp.Write("moved-in", "");
	fTmp.Write("renamed", "");
	int64 dir = (int64)fDir->node.node;
	// Marks a node that is not compared. It differs from -1, which is a real expectation here:
	// node unknown.
	const int64 kAny = -2;
	struct Case {
		const char* what;
		Buffer events;
		std::vector<Seen> expected;
	} cases[] = {
		{"a creation names the node it finds", Buffer().Add(kDirWd, IN_CREATE, "made"),
			{{B_ENTRY_CREATED, NodeOf("made"), dir, -99, -99, "made", ""}}},
		{"a creation of something already gone is not told",
			Buffer().Add(kDirWd, IN_CREATE, "never-there"), {}},
		{"a removal of what it saw created knows the node",
			Buffer().Add(kDirWd, IN_CREATE, "made").Add(kDirWd, IN_DELETE, "made"),
			{{B_ENTRY_CREATED, NodeOf("made"), dir, -99, -99, "made", ""},
				{B_ENTRY_REMOVED, NodeOf("made"), dir, -99, -99, "made", ""}}},
		{"a removal of what it never saw is told by name",
			Buffer().Add(kDirWd, IN_DELETE, "old"),
			{{B_ENTRY_REMOVED, -1, dir, -99, -99, "old", ""}}},
		{"a rename inside is one move",
			Buffer().Add(kDirWd, IN_MOVED_FROM, "before", 5).Add(kDirWd, IN_MOVED_TO, "renamed", 5),
			{{B_ENTRY_MOVED, kAny, -99, dir, dir, "renamed", "before"}}},
		{"moved in from where nobody watches", Buffer().Add(kDirWd, IN_MOVED_TO, "moved-in", 9),
			{{B_ENTRY_MOVED, NodeOf("moved-in"), -99, -1, dir, "moved-in", ""}}},
		{"moved out to where nobody watches", Buffer().Add(kDirWd, IN_MOVED_FROM, "gone", 3),
			{{B_ENTRY_MOVED, -1, -99, dir, -1, "gone", "gone"}}},
		{"changes of an entry nobody watches tell nothing",
			Buffer().Add(kDirWd, IN_MODIFY, "made").Add(kDirWd, IN_ATTRIB, "made"), {}},
		{"events of an unknown watch are dropped", Buffer().Add(99, IN_CREATE, "made"), {}},
	};
	// The cases share one table and run in order, so what an earlier batch left in it is still
	// there for the later ones.
	for (Case& c : cases) {
		std::vector<Seen> seen = Run(c.events);
		// Stops at a wrong count, as the loop below indexes expected by the position in seen.
		ASSERT_EQ(seen.size(), c.expected.size()) << c.what;
		for (size_t i = 0; i < seen.size(); i++) {
			const Seen& s = seen[i];
			const Seen& e = c.expected[i];
			EXPECT_EQ(s.opcode, e.opcode) << c.what;
			if (e.node != kAny) {
				EXPECT_EQ(s.node, e.node) << c.what;
			}
			EXPECT_EQ(s.directory, e.directory) << c.what;
			EXPECT_EQ(s.from, e.from) << c.what;
			EXPECT_EQ(s.to, e.to) << c.what;
			EXPECT_EQ(s.name, e.name) << c.what;
			EXPECT_EQ(s.fromName, e.fromName) << c.what;
		}
	}
}

// An entry served through its directory's watch: its changes, its renames
// and its end, without an inotify watch of its own.
TEST_F(Translation, AServedEntryFollowsItsName)
{
	fTmp.Write("s", "");
	int64 node = NodeOf("s");
	Serve(fDir, "s", fTarget, B_WATCH_NAME | B_WATCH_STAT);

	// Several writes and closes in one batch: one stat notice.
	std::vector<Seen> seen = Run(Buffer().Add(kDirWd, IN_MODIFY, "s").Add(kDirWd, IN_MODIFY, "s")
		.Add(kDirWd, IN_CLOSE_WRITE, "s"));
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].opcode, B_STAT_CHANGED);
	EXPECT_EQ(seen[0].node, node);

	// Renamed: one move notice, though the target watches both the
	// directory and the entry; later events under the new name count.
	ASSERT_EQ(rename(fTmp.Path("s").c_str(), fTmp.Path("t").c_str()), 0);
	// Cookie 4 joins the two halves. The file was really renamed first, so the disk agrees with
	// the events.
	seen = Run(Buffer().Add(kDirWd, IN_MOVED_FROM, "s", 4).Add(kDirWd, IN_MOVED_TO, "t", 4));
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].opcode, B_ENTRY_MOVED);
	EXPECT_EQ(seen[0].node, node);
	EXPECT_EQ(fDir->served.count("s"), 0u);
	ASSERT_EQ(fDir->served.count("t"), 1u);
	EXPECT_TRUE(Run(Buffer().Add(kDirWd, IN_MODIFY, "s")).empty());
	EXPECT_EQ(Run(Buffer().Add(kDirWd, IN_ATTRIB, "t")).size(), 1u);

	// Moved to another watched directory: served there now.
	TempDir elsewhere;
	// The new directory reports to fOther, so the one notice counted next is the one fTarget gets
	// for the move.
	MonitorWatch* other = AddDirectory(elsewhere.Path(), kOtherWd, fOther, B_WATCH_DIRECTORY);
	// Nothing is moved on disk this time: elsewhere stays empty, so the entry must be carried over
	// by the matching cookie 6, not by finding "u".
	seen = Run(Buffer().Add(kDirWd, IN_MOVED_FROM, "t", 6).Add(kOtherWd, IN_MOVED_TO, "u", 6));
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].from, (int64)fDir->node.node);
	EXPECT_EQ(seen[0].to, (int64)other->node.node);
	EXPECT_EQ(other->served.count("u"), 1u);
	EXPECT_TRUE(fDir->served.empty());

	// Removed: one removal notice, and its watch is gone.
	seen = Run(Buffer().Add(kOtherWd, IN_DELETE, "u"));
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].opcode, B_ENTRY_REMOVED);
	EXPECT_EQ(seen[0].node, node);
	EXPECT_EQ(fTable.ByNode(node_ref(fDir->node.device, (ino_t)node)), nullptr);
	EXPECT_TRUE(other->served.empty());
}

TEST_F(Translation, AServedEntryMovedOutOrLeftWithItsDirectoryEnds)
{
	fTmp.Write("a", "");
	fTmp.Write("b", "");
	MonitorWatch* a = Serve(fDir, "a", fOther, B_WATCH_NAME);
	// Copied before the move, because the watch that a points to leaves the table during the next
	// run.
	node_ref aNode = a->node;
	Serve(fDir, "b", fOther, B_WATCH_STAT);
	// Moved to where nobody watches: told once, then no longer watched.
	std::vector<Seen> seen = Run(Buffer().Add(kDirWd, IN_MOVED_FROM, "a", 2), &fOther);
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].to, -1);
	EXPECT_EQ(fTable.ByNode(aNode), nullptr);
	// The directory's watch ends: its served entries go with it.
	Run(Buffer().Add(kDirWd, IN_IGNORED));
	// The table has let the directory's watch go, so fDir must not be used after this.
	EXPECT_EQ(fTable.ByWd(kDirWd), nullptr);
	EXPECT_TRUE(fTable.All().empty());
}

TEST_F(Translation, AQueueOverflowNamesEveryTargetOnce)
{
	fTmp.Write("s", "");
	Serve(fDir, "s", fOther, B_WATCH_STAT);
	Run(Buffer().Add(-1, IN_Q_OVERFLOW).Add(-1, IN_Q_OVERFLOW));
	// Two overflow records and two targets, one on the directory and one on the served entry, give
	// two names, not four. Their order is left open.
	ASSERT_EQ(fOverflowed.size(), 2u);
	EXPECT_TRUE((fOverflowed[0] == fTarget && fOverflowed[1] == fOther)
		|| (fOverflowed[0] == fOther && fOverflowed[1] == fTarget));
}

TEST(NodeMonitorEvents, ABufferCutShortYieldsItsWholeEventsOnly)
{
	Buffer buffer;
	buffer.Add(1, IN_CREATE, "first").Add(1, IN_DELETE, "second-name");
	std::vector<char> bytes = buffer.Bytes();
	for (size_t cut = 0; cut <= bytes.size(); cut++) {
		std::vector<MonitorEvent> events;
		parse_events(bytes.data(), cut, &events);
		// Each record is a 16-byte header plus 16 bytes of name, 64 in all: cuts of 0 to 31 give
		// no event, 32 to 63 give one, and 64 gives both.
		size_t whole = cut >= bytes.size() ? 2 : cut >= sizeof(inotify_event) + 16 ? 1 : 0;
		ASSERT_EQ(events.size(), whole) << cut;
		if (whole > 0) {
			EXPECT_EQ(events[0].name, "first");
		}
	}
	std::vector<MonitorEvent> events = buffer.Events();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[1].name, "second-name");
	EXPECT_EQ(events[1].mask, (uint32)IN_DELETE);
}

// A read can fall between the two halves of a rename; the monitor then waits
// for the second half instead of reporting a removal and a creation.
TEST(NodeMonitorEvents, AMoveWithoutItsSecondHalfIsToldApart)
{
	// Watch and name are the same throughout, so only mask and cookie can decide the answer.
	auto ev = [](uint32 mask, uint32 cookie) { return MonitorEvent{1, mask, cookie, "n"}; };
	// A first half counts as lacking unless a second half with its own cookie is in the batch; a
	// lone second half is complete, being a move in from outside. With first halves 7 and 8 and a
	// second half 8, the 7 is still open, so the answer is true.
	struct Case {
		const char* what;
		std::vector<MonitorEvent> events;
		bool lacking;
	} cases[] = {
		{"nothing", {}, false},
		{"no move", {ev(IN_CREATE, 0), ev(IN_DELETE, 0)}, false},
		{"both halves", {ev(IN_MOVED_FROM, 7), ev(IN_MOVED_TO, 7)}, false},
		{"a move in from outside", {ev(IN_MOVED_TO, 9)}, false},
		{"the first half last", {ev(IN_CREATE, 0), ev(IN_MOVED_FROM, 7)}, true},
		{"another move's second half", {ev(IN_MOVED_FROM, 7), ev(IN_MOVED_TO, 8)}, true},
		{"one of two moves", {ev(IN_MOVED_FROM, 7), ev(IN_MOVED_FROM, 8), ev(IN_MOVED_TO, 8)},
			true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(lacks_second_half(c.events), c.lacking) << c.what;
}

}  // namespace

// Entries made lately are kept for a burst's worth of notices, and let go
// once the directory has been quiet for a while.
TEST(NodeMonitorEvents, EntriesMadeLatelyAreLetGoOnceTheDirectoryIsQuiet)
{
	MonitorWatch dir;
	const int count = 20000;   // more than the fewest ever kept
	for (int i = 0; i < count; i++)
		dir.RememberCreated("f" + std::to_string(i), (ino_t)(1000 + i));
	// Taken after the last entry was remembered, so each one is at least c.later old when aged
	// below.
	bigtime_t now = system_time();
	// Times are in microseconds: entries outlast 1 and 5 seconds of quiet and are gone at 11. The
	// steps must rise, as the same directory is aged throughout and dropped entries do not return.
	struct Case {
		bigtime_t later;
		bool kept;
	} cases[] = {{1000000, true}, {5000000, true}, {11000000, false}};
	auto kept = [&](int i) {
		const std::string* name = dir.RecentName((ino_t)(1000 + i));
		return name != nullptr && *name == "f" + std::to_string(i);
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.later);
		// The clock is passed in, so the test needs no waiting.
		dir.AgeRecent(now + c.later);
		EXPECT_EQ(kept(0), c.kept);
		EXPECT_EQ(kept(count - 1), c.kept);
		// Once all is let go, the store itself is released, not merely emptied.
		EXPECT_EQ(dir.recent != nullptr, c.kept);
	}
}
