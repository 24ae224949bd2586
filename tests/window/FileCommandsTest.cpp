// "Copy", "Move" and "DELETE" pressed in the headless application: rows
// clicked in the panes, the buttons pressed, the real files looked at
// afterwards. A copy is caught in the middle of a file by a kernel gate on
// the reads of its source (fanotify), so what the main window does meanwhile
// is tested without timing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <Alert.h>
#include <Button.h>
#include <ColumnListView.h>
#include <Control.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TestDisplay.h>
#include <TestVolume.h>

#include "MessageCodes.h"
#include "TempDir.h"
#include "VantoHarness.h"
#include "VantoStatusWindow.h"

using namespace vanto_test;

namespace {


bool exists(const std::string& path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

std::string contents(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream out;
	out << in.rdbuf();
	return out.str();
}

std::vector<std::string> entries(const std::string& dir)
{
	std::vector<std::string> names;
	std::error_code ec;
	for (const auto& e : std::filesystem::directory_iterator(dir, ec))
		names.push_back(e.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// Holds every read of one file in the kernel until Release (or the end of
// the gate): a reader is then provably in the middle of that file.
class ReadGate {
public:
	explicit ReadGate(const std::string& path)
	{
		fFd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
		if (fFd >= 0
			&& fanotify_mark(fFd, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path.c_str()) != 0) {
			close(fFd);
			fFd = -1;
		}
	}
	~ReadGate() { Release(); }

	bool Usable() const { return fFd >= 0; }

	// Until a reader is held at the gate.
	bool WaitHeld(int timeoutMs = 20000)
	{
		if (fFd < 0)
			return false;
		pollfd p = {fFd, POLLIN, 0};
		if (poll(&p, 1, timeoutMs) != 1)
			return false;
		char buffer[4096];
		ssize_t n = read(fFd, buffer, sizeof(buffer));
		for (auto* m = (fanotify_event_metadata*)buffer; FAN_EVENT_OK(m, n);
			 m = FAN_EVENT_NEXT(m, n)) {
			if (m->fd >= 0)
				fHeld.push_back(m->fd);
		}
		return !fHeld.empty();
	}

	// Lets the held reader and every later one through (closing the group
	// answers every pending event with "allow").
	void Release()
	{
		if (fFd >= 0)
			close(fFd);
		fFd = -1;
		for (int fd : fHeld)
			close(fd);
		fHeld.clear();
	}

private:
	int fFd = -1;
	std::vector<int> fHeld;
};

// The names created in a directory, in the order they were created.
class CreationOrder {
public:
	explicit CreationOrder(const std::string& dir)
	{
		fFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		inotify_add_watch(fFd, dir.c_str(), IN_CREATE | IN_MOVED_TO);
	}
	~CreationOrder() { close(fFd); }

	std::vector<std::string> Names()
	{
		char buffer[65536];
		ssize_t n;
		while ((n = read(fFd, buffer, sizeof(buffer))) > 0) {
			for (char* p = buffer; p < buffer + n;) {
				inotify_event* e = (inotify_event*)p;
				if (e->len > 0)
					fNames.push_back(e->name);
				p += sizeof(inotify_event) + e->len;
			}
		}
		return fNames;
	}

private:
	int fFd;
	std::vector<std::string> fNames;
};

class FileCommands : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fVanto.Started());
		for (const char* name : {"one", "two", "three", "four", "five"})
			fLeft.Write(name, std::string("data of ") + name);
		ASSERT_TRUE(fVanto.ShowDirectory(1, fLeft.Path()));
		ASSERT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));
	}

	// The entries of a pane's rows from index 1 on, in row order.
	std::vector<std::string> RowOrder(int32 pane)
	{
		std::vector<std::string> names;
		fVanto.Locked([&] {
			ColumnListView* list = fVanto.Pane(pane)->fileList;
			for (int32 i = 1; i < list->CountItems(); i++)
				names.push_back(((DemoItem*)list->ItemAt(i))->EntryRef().name);
		});
		return names;
	}

	// Clicks the rows (the first alone, the others added), so that they are
	// the pane's selection record.
	void Select(int32 pane, const std::vector<std::string>& names)
	{
		for (size_t i = 0; i < names.size(); i++)
			ASSERT_TRUE(fVanto.ClickRow(pane, names[i], i == 0 ? 0u : (uint32)B_CONTROL_KEY))
				<< names[i];
	}

	int32 Count(int32 pane)
	{
		int32 count = -1;
		fVanto.Locked([&] {
			count = pane == 1 ? fVanto.Window()->leftCount : fVanto.Window()->rightCount;
		});
		return count;
	}

	int32 Active()
	{
		int32 active = 0;
		fVanto.Locked([&] { active = fVanto.Window()->activePane; });
		return active;
	}

	// The names of a pane's rows, in row order, that are in `names`.
	std::vector<std::string> InRowOrder(int32 pane, const std::vector<std::string>& names)
	{
		std::vector<std::string> ordered;
		for (const std::string& row : RowOrder(pane))
			if (std::find(names.begin(), names.end(), row) != names.end())
				ordered.push_back(row);
		return ordered;
	}

	// Presses "Copy" and waits until its worker has re-listed the other pane.
	bool CopyAndWait(int32 destination)
	{
		int32 before = fVanto.Completed(destination);
		fVanto.ClickButton("Copy");
		return fVanto.WaitRelisted(destination, before);
	}

	VantoHarness fVanto;
	TempDir fLeft;
	TempDir fRight;
};

TEST_F(FileCommands, CopyTakesTheSelectedRowsInRowOrderAndSpendsTheRecord)
{
	std::vector<std::string> chosen = {"four", "one", "three"};
	Select(1, chosen);
	ASSERT_EQ(Active(), 1);
	ASSERT_EQ(Count(1), 3);
	CreationOrder order(fRight.Path());

	ASSERT_TRUE(CopyAndWait(2));
	EXPECT_EQ(order.Names(), InRowOrder(1, chosen));
	for (const std::string& name : chosen)
		EXPECT_EQ(contents(fRight.Path(name)), "data of " + name) << name;
	EXPECT_EQ(entries(fRight.Path()), (std::vector<std::string>{"four", "one", "three"}));
	EXPECT_EQ(Count(1), 0);
	// The destination pane shows them after its re-listing.
	for (const std::string& name : chosen)
		EXPECT_GE(fVanto.IndexOfEntry(2, name), 1) << name;
	// The source is as it was.
	EXPECT_EQ(entries(fLeft.Path()).size(), 5u);

	// Pressed again with no new selection: nothing is copied, the
	// destination is still re-read.
	ASSERT_EQ(unlink(fRight.Path("one").c_str()), 0);
	ASSERT_TRUE(CopyAndWait(2));
	EXPECT_EQ(entries(fRight.Path()), (std::vector<std::string>{"four", "three"}));
	EXPECT_LT(fVanto.IndexOfEntry(2, "one"), 0);
}

// A row whose entry has gone from the disk, and a row taken out of the list,
// are skipped and counted down; a row that moved up because a row before it
// went is still found, and the row now at its old index is left alone: by
// "Copy", by "Move" and by "DELETE", which would otherwise remove an entry
// nobody selected.
TEST_F(FileCommands, CommandsSkipRowsThatAreGoneAndFindRowsThatMoved)
{
	const std::vector<std::string> all = {"five", "four", "one", "three", "two"};
	for (const char* button : {"Copy", "Move", "DELETE"}) {
		SCOPED_TRACE(button);
		for (const std::string& name : all)
			fLeft.Write(name, "data of " + name);
		for (const std::string& name : entries(fRight.Path()))
			ASSERT_EQ(unlink(fRight.Path(name).c_str()), 0);
		ASSERT_TRUE(fVanto.ShowDirectory(1, fLeft.Path()));
		ASSERT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));
		std::vector<std::string> rows = RowOrder(1);
		std::string kept = rows[0], gone = rows[1], dropped = rows[2], shifted = rows[3];
		Select(1, {kept, gone, dropped, shifted});
		ASSERT_EQ(unlink(fLeft.Path(gone).c_str()), 0);
		fVanto.Locked([&] { FileWindow->fileList->RemoveItem(fVanto.IndexOfEntry(1, dropped)); });

		int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
		fVanto.ClickButton(button);
		// Copy re-lists the other pane, DELETE its own, Move both.
		bool copy = strcmp(button, "Copy") == 0, move = strcmp(button, "Move") == 0;
		if (!copy) {
			ASSERT_TRUE(fVanto.WaitRelisted(1, before1));
		}
		if (copy || move) {
			ASSERT_TRUE(fVanto.WaitRelisted(2, before2));
		}

		std::vector<std::string> handled = {kept, shifted};
		std::sort(handled.begin(), handled.end());
		std::vector<std::string> left;
		for (const std::string& name : all)
			if (name != gone && (copy || (name != kept && name != shifted)))
				left.push_back(name);
		EXPECT_EQ(entries(fRight.Path()), copy || move ? handled : std::vector<std::string>{});
		EXPECT_EQ(entries(fLeft.Path()), left);
		EXPECT_EQ(Count(1), 0);
	}
}

// The copy worker is held in the middle of a file: the main window redraws
// and handles clicks meanwhile, and the entries that follow go to the
// directory the other pane shows by then.
TEST_F(FileCommands, TheWindowStaysResponsiveAndTheCopyFollowsTheDestinationPane)
{
	std::vector<std::string> rows = RowOrder(1);
	std::string large = rows[0], after = rows[1];
	fLeft.Write(large, std::string(8 << 20, 'L'));
	TempDir moved;
	if (std::string why = kit_test::WhyNotRoot("fanotify permission events"); !why.empty())
		GTEST_SKIP() << why;
	ReadGate gate(fLeft.Path(large));
	ASSERT_TRUE(gate.Usable());
	Select(1, {large, after});

	fVanto.ClickButton("Copy");
	ASSERT_TRUE(gate.WaitHeld());

	// A click in the other pane: selected, drawn selected, and that pane
	// is active now (the copy keeps its own source).
	BPoint row = fVanto.RowPoint(2, 0);
	kit_test::Click(row.x, row.y);
	ASSERT_TRUE(kit_test::WaitForIdle());
	EXPECT_EQ(Active(), 2);
	EXPECT_EQ(Count(2), 1);
	EXPECT_EQ(kit_test::PixelAt((int32)row.x + 200, (int32)row.y), Blue);
	// The other pane moves while the first file is still being copied.
	ASSERT_TRUE(fVanto.ShowDirectory(2, moved.Path()));
	EXPECT_EQ(Count(1), 0);   // the copy took the record when it started

	int32 before = fVanto.Completed(2);
	gate.Release();
	ASSERT_TRUE(fVanto.WaitRelisted(2, before));
	EXPECT_EQ(contents(fRight.Path(large)), std::string(8 << 20, 'L'));
	EXPECT_EQ(entries(fRight.Path()), std::vector<std::string>{large});
	EXPECT_EQ(entries(moved.Path()), std::vector<std::string>{after});
	EXPECT_EQ(Count(1), 0);
	EXPECT_GE(fVanto.IndexOfEntry(2, after), 1);
}

// Holds commands' workers before entries of their records, each point once,
// until it is released. A point counts from when it is added: one added
// while an earlier command is held past it is met only by later commands.
class EntryHolds {
public:
	EntryHolds() : fState(std::make_shared<State>())
	{
		std::shared_ptr<State> state = fState;
		VantoWindow::SetEntryHook([state](uint32 c, int32 i) { state->At(c, i); });
	}
	~EntryHolds()
	{
		VantoWindow::SetEntryHook(nullptr);
		std::lock_guard<std::mutex> guard(fState->lock);
		for (Point& point : fState->points)
			point.released = true;
		fState->changed.notify_all();
	}

	// The point's number, for WaitHeld and Release.
	size_t Add(uint32 command, int32 index)
	{
		std::lock_guard<std::mutex> guard(fState->lock);
		fState->points.push_back({command, index});
		return fState->points.size() - 1;
	}

	bool WaitHeld(size_t point)
	{
		std::unique_lock<std::mutex> guard(fState->lock);
		return fState->changed.wait_for(guard, std::chrono::seconds(20),
			[&] { return fState->points[point].held; });
	}

	void Release(size_t point)
	{
		std::lock_guard<std::mutex> guard(fState->lock);
		fState->points[point].released = true;
		fState->changed.notify_all();
	}

private:
	struct Point {
		uint32 command = 0;
		int32 index = -1;
		bool held = false;
		bool released = false;
	};
	struct State {
		std::mutex lock;
		std::condition_variable changed;
		std::vector<Point> points;

		void At(uint32 c, int32 i)
		{
			std::unique_lock<std::mutex> guard(lock);
			for (size_t n = 0; n < points.size(); n++) {
				if (points[n].command != c || points[n].index != i || points[n].held)
					continue;
				points[n].held = true;
				changed.notify_all();
				changed.wait(guard, [&] { return points[n].released; });
				return;
			}
		}
	};
	std::shared_ptr<State> fState;
};

// One command held before one entry of its record.
class EntryHold {
public:
	EntryHold(uint32 command, int32 index) : fPoint(fHolds.Add(command, index)) {}

	bool WaitHeld() { return fHolds.WaitHeld(fPoint); }
	void Release() { fHolds.Release(fPoint); }

private:
	EntryHolds fHolds;
	size_t fPoint;
};

bool selected_row_shown(VantoHarness& vanto, int32 pane)
{
	bool any = false;
	vanto.Locked([&] { any = vanto.Pane(pane)->fileList->CurrentSelection(0) >= 0; });
	return any;
}

// Until every command's worker is through and the panes' listings that
// followed have handed over.
bool commands_done(VantoHarness& vanto)
{
	return WaitUntil([&] {
		return VantoWindow::RunningCommands() == 0 && vanto.Pane(1)->RunningListings() == 0
			&& vanto.Pane(2)->RunningListings() == 0;
	}) && kit_test::WaitForIdle();
}

// A command takes the record as it is when its button is pressed. Held in
// the middle of twelve rows, it is given a new selection in both panes and
// pressed again: the first still works through all twelve, the second
// through the four selected since, and a third, with nothing selected
// since, does nothing. The pane's rows show unselected once a command has
// taken them, and the active pane stays.
TEST_F(FileCommands, EachCommandWorksOnTheSelectionItWasGiven)
{
	struct Case {
		const char* button;
		uint32 code;
	} cases[] = {{"Copy", MCDE}, {"Move", MMFE}, {"DELETE", MDFD}};
	// Every case's directories stay until the end: a directory removed while
	// a pane still hears of it could give its node numbers to the next.
	TempDir dirs[3][2];
	for (const Case& c : cases) {
		SCOPED_TRACE(c.button);
		const TempDir& from = dirs[&c - cases][0];
		const TempDir& into = dirs[&c - cases][1];
		for (int i = 0; i < 18; i++) {
			char name[16];
			snprintf(name, sizeof(name), "file%02d", i);
			from.Write(name, std::string("data of ") + name);
		}
		into.Write("theirs", "the other pane's own");
		ASSERT_TRUE(fVanto.ShowDirectory(1, from.Path()));
		ASSERT_TRUE(fVanto.ShowDirectory(2, into.Path()));
		std::vector<std::string> rows = RowOrder(1);
		ASSERT_EQ(rows.size(), 18u);
		std::vector<std::string> first(rows.begin(), rows.begin() + 12);
		std::vector<std::string> second(rows.begin() + 12, rows.begin() + 16);
		std::vector<std::string> kept(rows.begin() + 16, rows.end());

		EntryHold hold(c.code, 5);
		Select(1, first);
		fVanto.ClickButton(c.button);
		ASSERT_TRUE(hold.WaitHeld());
		EXPECT_EQ(Count(1), 0);
		EXPECT_EQ(Active(), 1);
		EXPECT_FALSE(selected_row_shown(fVanto, 1));

		// A selection in the other pane, then the new one in the source.
		Select(2, {"theirs"});
		ASSERT_EQ(Active(), 2);
		Select(1, second);
		ASSERT_EQ(Count(1), 4);
		fVanto.ClickButton(c.button);
		// Nothing selected since: this one has nothing to do.
		fVanto.ClickButton(c.button);
		hold.Release();
		ASSERT_TRUE(commands_done(fVanto));

		std::vector<std::string> taken = first;
		taken.insert(taken.end(), second.begin(), second.end());
		std::sort(taken.begin(), taken.end());
		std::vector<std::string> destination = {"theirs"};
		std::vector<std::string> source = kept;
		if (c.code != MDFD)
			destination.insert(destination.end(), taken.begin(), taken.end());
		if (c.code == MCDE)
			source.insert(source.end(), taken.begin(), taken.end());
		std::sort(destination.begin(), destination.end());
		std::sort(source.begin(), source.end());
		EXPECT_EQ(entries(into.Path()), destination);
		EXPECT_EQ(entries(from.Path()), source);
		for (const std::string& name : taken) {
			if (c.code != MDFD) {
				EXPECT_EQ(contents(into.Path(name)), "data of " + name) << name;
			}
		}
		EXPECT_EQ(contents(into.Path("theirs")), "the other pane's own");
		EXPECT_EQ(Count(1), 0);
		EXPECT_FALSE(selected_row_shown(fVanto, 1));
		EXPECT_EQ(Active(), 1);
		// The other pane's record is its own.
		EXPECT_EQ(Count(2), 1);
	}
}

TEST_F(FileCommands, MoveTakesTheRightPanesRowsIntoTheLeftPanesDirectory)
{
	fRight.Write("r1", "first");
	fRight.Write("r2", "second");
	fRight.Write("one", "a name the left pane has");
	ASSERT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));
	Select(2, {"r1", "one", "r2"});
	ASSERT_EQ(Active(), 2);

	int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
	fVanto.ClickButton("Move");
	ASSERT_TRUE(fVanto.WaitRelisted(1, before1));
	ASSERT_TRUE(fVanto.WaitRelisted(2, before2));
	EXPECT_EQ(contents(fLeft.Path("r1")), "first");
	EXPECT_EQ(contents(fLeft.Path("r2")), "second");
	// Onto an existing name: both stay as they were.
	EXPECT_EQ(contents(fLeft.Path("one")), "data of one");
	EXPECT_EQ(contents(fRight.Path("one")), "a name the left pane has");
	EXPECT_EQ(entries(fRight.Path()), std::vector<std::string>{"one"});
	EXPECT_EQ(Count(2), 0);
	EXPECT_GE(fVanto.IndexOfEntry(1, "r1"), 1);
	EXPECT_LT(fVanto.IndexOfEntry(2, "r1"), 0);
}

TEST_F(FileCommands, MoveToAnotherVolumeLeavesTheEntryWhereItWas)
{
	// The pane is shown the mount by its path, which must name it for the
	// whole process: a mount of the process's own, root's only. (The move
	// itself is checked for any user with the pane's operations.)
	if (std::string why = kit_test::WhyNotRoot("a tmpfs the whole process sees"); !why.empty())
		GTEST_SKIP() << why;
	TempDir mountPoint;
	ASSERT_EQ(mount("vanto-test", mountPoint.Path().c_str(), "tmpfs", 0, "size=1m"), 0);
	ASSERT_TRUE(fVanto.ShowDirectory(2, mountPoint.Path()));
	Select(1, {"two"});
	int32 before1 = fVanto.Completed(1), before2 = fVanto.Completed(2);
	fVanto.ClickButton("Move");
	bool relisted = fVanto.WaitRelisted(1, before1) && fVanto.WaitRelisted(2, before2);
	std::vector<std::string> there = entries(mountPoint.Path());
	// Let the pane leave the mount before it goes.
	EXPECT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));
	umount2(mountPoint.Path().c_str(), MNT_DETACH);
	ASSERT_TRUE(relisted);
	EXPECT_TRUE(there.empty());
	EXPECT_EQ(contents(fLeft.Path("two")), "data of two");
	EXPECT_EQ(Count(1), 0);
}

// Non-empty directories make the delete engine ask, and while its alert is up
// the progress window shows the maximum the command passed for that row:
// counting down in the right pane, always 1000 in the left. Each answer is
// "Okay" (clicked), so each directory goes.
TEST_F(FileCommands, DeleteUsesOnlyTheActivePanesRecordWithItsProgressMaximums)
{
	for (const char* name : {"d1", "d2", "d3", "d4"}) {
		fRight.Write(std::string(name) + "/inside", "x");
		fLeft.Write(std::string(name) + "/inside", "x");
	}
	ASSERT_TRUE(fVanto.ShowDirectory(1, fLeft.Path()));
	ASSERT_TRUE(fVanto.ShowDirectory(2, fRight.Path()));

	struct Case {
		int32 pane;
		std::vector<float> maximums;
	} cases[] = {{2, {4, 3, 2, 1}}, {1, {1000, 1000, 1000, 1000}}};
	// The left pane's record is made first, so that deleting in the right
	// pane is shown to leave it alone.
	Select(1, {"d1", "d2", "d3", "d4"});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.pane);
		const TempDir& dir = c.pane == 1 ? fLeft : fRight;
		if (c.pane == 2)
			Select(2, {"d1", "d2", "d3", "d4"});
		else
			Select(1, {"d1", "d2", "d3", "d4"});
		ASSERT_EQ(Active(), c.pane);
		int32 other = c.pane == 1 ? 2 : 1;
		int32 otherCount = Count(other);
		size_t files = entries(dir.Path()).size() - 4;

		int32 before = fVanto.Completed(c.pane);
		fVanto.ClickButton("DELETE");
		std::vector<float> seen;
		for (size_t i = 0; i < c.maximums.size(); i++) {
			kit_test::WindowInfo alert;
			// The main window waits in the alert: the display is not idle.
			ASSERT_TRUE(kit_test::WaitForWindow("Delete", 20000000, &alert));
			float maximum = -1;
			WithLockedWindow(fVanto.Pane(c.pane)->statusMessenger, [&](BWindow* progress) {
				maximum = ((VantoStatusWindow*)progress)->statusBar->MaxValue();
			});
			seen.push_back(maximum);
			BPoint okay;
			BAlert* window = (BAlert*)alert.window;
			ASSERT_TRUE(window->Lock());
			BButton* button = window->ButtonAt(0);
			BRect frame = button->Bounds();
			okay = button->ConvertToScreen(BPoint(frame.Width() / 2, frame.Height() / 2));
			window->Unlock();
			kit_test::Click(okay.x, okay.y);
			// The next directory's alert has the same title.
			ASSERT_TRUE(WaitUntil([&] {
				for (const kit_test::WindowInfo& shown : kit_test::Windows())
					if (shown.id == alert.id)
						return false;
				return true;
			}));
		}
		ASSERT_TRUE(fVanto.WaitRelisted(c.pane, before));
		EXPECT_EQ(seen, c.maximums);
		EXPECT_EQ(Count(c.pane), 0);
		EXPECT_EQ(Count(other), otherCount);
		EXPECT_EQ(entries(dir.Path()).size(), files);   // the files were not selected
		EXPECT_FALSE(exists(dir.Path("d1")));
		// The other pane's directories are all there.
		const TempDir& otherDir = c.pane == 1 ? fRight : fLeft;
		if (c.pane == 2) {
			EXPECT_TRUE(exists(otherDir.Path("d4/inside")));
		}
	}
}

// The frontmost shown window, and the progress window (the floating
// "Vanto"), or nullptr.
kit_test::WindowInfo front_window()
{
	std::vector<kit_test::WindowInfo> shown = kit_test::Windows();
	return shown.empty() ? kit_test::WindowInfo{-1, "", BRect(), false, false, nullptr} : shown[0];
}

BMessenger progress_window()
{
	for (const kit_test::WindowInfo& info : kit_test::Windows()) {
		if (info.title == "Vanto" && info.floating)
			return BMessenger(nullptr, info.window);
	}
	return BMessenger();
}

// DELETE of a thousand files with a full directory among them: while the
// batch is held between two rows and while the question about the
// directory is open, the main window answers clicks and buttons. The
// question stays in front of the progress window, raised or not, and
// Escape and its close box answer "Cancel": the directory stays, every
// other row goes.
TEST_F(FileCommands, TheWindowAnswersWhileDeleteRunsAndItsQuestionIsOpen)
{
	TempDir dirs[2];   // kept to the end, as above
	for (const char* answer : {"Escape", "close box"}) {
		SCOPED_TRACE(answer);
		const TempDir& from = dirs[strcmp(answer, "Escape") == 0 ? 0 : 1];
		for (int i = 0; i < 1000; i++)
			from.Write("f" + std::to_string(i), "x");
		from.Write("full/inside", "kept");
		ASSERT_TRUE(fVanto.ShowDirectory(1, from.Path()));
		std::vector<std::string> rows = RowOrder(1);
		int32 full = (int32)(std::find(rows.begin(), rows.end(), "full") - rows.begin());
		int32 heldAt = full > 500 ? 250 : 750;
		EntryHold hold(MDFD, heldAt);
		Select(1, {rows[0]});
		fVanto.ClickButton("All");
		ASSERT_EQ(Count(1), 1001);

		// Answers with its pane 2 selected, then with none selected.
		auto answers = [&] {
			BPoint row = fVanto.RowPoint(2, 0);
			kit_test::Click(row.x, row.y);
			EXPECT_TRUE(WaitUntil([&] { return Count(2) == 1; }));
			EXPECT_EQ(Active(), 2);
			fVanto.ClickButton("None");
			EXPECT_TRUE(WaitUntil([&] { return Count(2) == 0; }));
		};

		fVanto.ClickButton("DELETE");
		bool heldFirst = heldAt < full;
		if (heldFirst) {
			ASSERT_TRUE(hold.WaitHeld());
			answers();
			hold.Release();
		}
		kit_test::WindowInfo alert;
		ASSERT_TRUE(kit_test::WaitForWindow("Delete", 20000000, &alert));
		answers();
		EXPECT_EQ(front_window().id, alert.id);
		BMessenger progress = progress_window();
		ASSERT_TRUE(progress.IsValid());
		WithLockedWindow(progress, [](BWindow* window) { window->Activate(); });
		ASSERT_TRUE(kit_test::WaitForIdle());
		EXPECT_EQ(front_window().id, alert.id);
		EXPECT_EQ(front_window().title, "Delete");

		if (strcmp(answer, "Escape") == 0) {
			BPoint text = BPoint(alert.frame.left + alert.frame.Width() / 2, alert.frame.top + 20);
			kit_test::Click(text.x, text.y);
			ASSERT_TRUE(kit_test::WaitForIdle());
			kit_test::Key(B_ESCAPE);
		} else {
			BMessenger(nullptr, alert.window).SendMessage(B_QUIT_REQUESTED);
		}
		ASSERT_TRUE(kit_test::WaitForWindowGone("Delete"));
		if (!heldFirst) {
			ASSERT_TRUE(hold.WaitHeld());
			answers();
			hold.Release();
		}
		ASSERT_TRUE(commands_done(fVanto));
		EXPECT_EQ(entries(from.Path()), std::vector<std::string>{"full"});
		EXPECT_EQ(contents(from.Path("full/inside")), "kept");
	}
}

// "Cancel" in the progress window, pressed while the command is held
// before its fourth row of twelve: no further entry, the panes are re-read,
// and the notice line says how far it got. The close box only closes the
// window: every row is done, and the line stays as it was.
TEST_F(FileCommands, CancelStopsTheCommandAndTheLineSaysHowFarItGot)
{
	struct Case {
		const char* button;
		uint32 code;
		bool cancel;
	} cases[] = {{"Copy", MCDE, true}, {"DELETE", MDFD, true}, {"Copy", MCDE, false},
		{"DELETE", MDFD, false}};
	TempDir dirs[4][2];   // kept to the end, as above
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.button) + (c.cancel ? " Cancel" : " close box"));
		const TempDir& from = dirs[&c - cases][0];
		const TempDir& into = dirs[&c - cases][1];
		for (int i = 0; i < 12; i++)
			from.Write("file" + std::to_string(i), "data " + std::to_string(i));
		ASSERT_TRUE(fVanto.ShowDirectory(1, from.Path()));
		ASSERT_TRUE(fVanto.ShowDirectory(2, into.Path()));
		std::vector<std::string> rows = RowOrder(1);
		Select(1, rows);
		std::string before;
		fVanto.Locked([&] { before = fVanto.Window()->background->noticeLine->Text(); });

		EntryHold hold(c.code, 3);
		fVanto.ClickButton(c.button);
		ASSERT_TRUE(hold.WaitHeld());
		BMessenger progress = progress_window();
		ASSERT_TRUE(progress.IsValid());
		if (c.cancel) {
			BPoint cancel;
			WithLockedWindow(progress, [&](BWindow* window) {
				BView* button = window->FindView("Cancel Button");
				BRect bounds = button->Bounds();
				cancel = button->ConvertToScreen(BPoint(bounds.Width() / 2, bounds.Height() / 2));
			});
			kit_test::Click(cancel.x, cancel.y);
		} else {
			progress.SendMessage(B_QUIT_REQUESTED);
		}
		ASSERT_TRUE(WaitUntil([&] { return !progress.IsValid(); }));
		hold.Release();
		ASSERT_TRUE(commands_done(fVanto));

		std::vector<std::string> done(rows.begin(), rows.begin() + (c.cancel ? 3 : 12));
		std::vector<std::string> left(rows.begin() + (c.cancel ? 3 : 12), rows.end());
		std::sort(done.begin(), done.end());
		std::sort(left.begin(), left.end());
		std::string line;
		fVanto.Locked([&] { line = fVanto.Window()->background->noticeLine->Text(); });
		if (c.code == MCDE) {
			EXPECT_EQ(entries(into.Path()), done);
			EXPECT_EQ(entries(from.Path()).size(), 12u);
		} else {
			EXPECT_EQ(entries(from.Path()), left);
		}
		EXPECT_EQ(line, c.cancel ? std::string(c.button) + ": cancelled after 3 of 12" : before);
		// The panes show what is on the disk now.
		int32 pane = c.code == MCDE ? 2 : 1;
		const std::vector<std::string>& shown = c.code == MCDE ? done : left;
		std::vector<std::string> rowsNow = RowOrder(pane);
		std::sort(rowsNow.begin(), rowsNow.end());
		EXPECT_EQ(rowsNow, shown);
	}
}

// Two commands from one pane, each with a progress window of its own:
// "Cancel" in the first one's window stops the first only, the second (a
// copy or a DELETE) goes through all its rows, the first at its end leaves
// the second's window open, and none is left once both are done.
TEST_F(FileCommands, TwoCommandsOfOnePaneEachHaveTheirOwnProgressWindow)
{
	struct Case {
		const char* button;
		uint32 code;
	} cases[] = {{"Copy", MCDE}, {"DELETE", MDFD}};
	TempDir dirs[2][2];   // kept to the end, as above
	for (const Case& c : cases) {
		SCOPED_TRACE(c.button);
		const TempDir& from = dirs[&c - cases][0];
		const TempDir& into = dirs[&c - cases][1];
		for (int i = 0; i < 8; i++) {
			from.Write("a" + std::to_string(i), "first " + std::to_string(i));
			from.Write("b" + std::to_string(i), "second " + std::to_string(i));
		}
		ASSERT_TRUE(fVanto.ShowDirectory(1, from.Path()));
		ASSERT_TRUE(fVanto.ShowDirectory(2, into.Path()));
		std::vector<std::string> first;
		std::vector<std::string> second;
		for (const std::string& row : RowOrder(1))
			(row[0] == 'a' ? first : second).push_back(row);
		ASSERT_EQ(first.size(), 8u);

		EntryHolds holds;
		size_t firstHeld = holds.Add(MCDE, 3);
		Select(1, first);
		fVanto.ClickButton("Copy");
		ASSERT_TRUE(holds.WaitHeld(firstHeld));
		BMessenger firstWindow = progress_window();
		ASSERT_TRUE(firstWindow.IsValid());
		// The first copy is past row 2 by now.
		size_t secondHeld = holds.Add(c.code, 2);
		Select(1, second);
		fVanto.ClickButton(c.button);
		ASSERT_TRUE(holds.WaitHeld(secondHeld));

		// The second's window lies over the first's: its button is invoked.
		ASSERT_TRUE(WithLockedWindow(firstWindow, [](BWindow* window) {
			((BControl*)window->FindView("Cancel Button"))->Invoke();
		}));
		ASSERT_TRUE(WaitUntil([&] { return !firstWindow.IsValid(); }));
		holds.Release(firstHeld);
		ASSERT_TRUE(WaitUntil([] { return VantoWindow::RunningCommands() == 1; }));
		ASSERT_TRUE(kit_test::WaitForIdle());
		EXPECT_TRUE(progress_window().IsValid());
		holds.Release(secondHeld);
		ASSERT_TRUE(commands_done(fVanto));

		// The first stopped after three rows; the second did all of its.
		std::vector<std::string> copied(first.begin(), first.begin() + 3);
		std::vector<std::string> left = first;
		if (c.code == MCDE) {
			copied.insert(copied.end(), second.begin(), second.end());
			left.insert(left.end(), second.begin(), second.end());
		}
		std::sort(copied.begin(), copied.end());
		std::sort(left.begin(), left.end());
		EXPECT_EQ(entries(into.Path()), copied);
		EXPECT_EQ(entries(from.Path()), left);
		EXPECT_FALSE(progress_window().IsValid());
	}
}

}  // namespace
