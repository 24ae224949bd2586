// Threads: spawning, waiting, names, ids and priorities, on real pthreads.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "OS.h"
#include "WaitUntil.h"

namespace {

// The status travels in the pointer value itself, which is never dereferenced: a test that passes
// reinterpret_cast<void*>(103) gets 103 back from wait_for_thread, and nullptr gives 0.
status_t return_data(void* data)
{
	return static_cast<status_t>(reinterpret_cast<intptr_t>(data));
}

// Shared by a test and the thread running wait_at_gate. The thread reports through seenId, osName
// and entered, then stays alive until the test sets open. A Gate sits on the test's stack, so it
// has to outlive the thread.
struct Gate {
	std::atomic<bool> open {false};
	// Set last by the thread, so a test that reads true here may also read seenId and the plain,
	// non-atomic osName.
	std::atomic<bool> entered {false};
	std::atomic<thread_id> seenId {-1};
	// Linux limits a thread name to 15 bytes and a terminating null.
	char osName[16] = "";
};

status_t wait_at_gate(void* data)
{
	Gate* gate = static_cast<Gate*>(data);
	gate->seenId = find_thread(nullptr);
	pthread_getname_np(pthread_self(), gate->osName, sizeof(gate->osName));
	gate->entered = true;
	// Polls about once a millisecond, so the thread keeps its id and name for as long as the test
	// needs to look at them.
	while (!gate->open)
		snooze(1000);
	return 7;
}

// Tasks of this process whose OS name is the given one.
int count_tasks_named(const std::string& name)
{
	int count = 0;
	DIR* dir = opendir("/proc/self/task");
	while (dirent* entry = readdir(dir)) {
		// Skips "." and "..", which are not tasks.
		if (entry->d_name[0] == '.')
			continue;
		// A task may end between readdir and this open. The read then fails and taskName stays
		// empty, so the task is not counted. The name asked for must be at most 15 bytes, since
		// comm holds no more.
		std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
		std::string taskName;
		std::getline(comm, taskName);
		count += taskName == name;
	}
	closedir(dir);
	return count;
}

// The process's virtual size in kB: a thread that is never joined keeps its
// stack mapped.
long virtual_kb()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		// Searching backwards from position 0 can match only at the start of the line. substr(7)
		// then drops "VmSize:", and stol skips the blanks and stops before the unit.
		if (line.rfind("VmSize:", 0) == 0)
			return std::stol(line.substr(7));
	}
	return -1;
}

// The C library's malloc arenas: the main one and those made for threads.
int malloc_arenas()
{
	char* text = nullptr;
	size_t length = 0;
	FILE* out = open_memstream(&text, &length);
	if (out == nullptr)
		return -1;
	malloc_info(0, out);
	// Closing the stream flushes it and makes text and length final, so this has to come before
	// the search below. The buffer stays ours to free.
	fclose(out);
	int count = 0;
	// Each arena appears as one heap element in the XML. Moving one byte past a match keeps strstr
	// from finding the same one again.
	for (const char* at = text; (at = strstr(at, "<heap nr=")) != nullptr; at++)
		count++;
	free(text);
	return count;
}

// Holds a group of threads alive together: allocated tells the test how many have used malloc, and
// open lets them all go.
struct Crowd {
	std::atomic<int> allocated {0};
	std::atomic<bool> open {false};
};

status_t allocate_and_wait(void* data)
{
	Crowd* crowd = static_cast<Crowd*>(data);
	void* block = malloc(100);
	// Counted only after malloc has returned, so a count of 12 means that 12 threads have already
	// been given an arena.
	crowd->allocated++;
	while (!crowd->open)
		snooze(1000);
	free(block);
	return B_OK;
}

} // namespace

TEST(Thread, RunsOnlyAfterResumeAndReturnsItsStatus)
{
	Gate gate;
	thread_id thread = spawn_thread(wait_at_gate, "gate", B_NORMAL_PRIORITY, &gate);
	ASSERT_GT(thread, 0);
	// Gives a thread that started too early 20 ms to reach the gate and be noticed.
	snooze(20000);
	EXPECT_FALSE(gate.entered) << "a spawned thread waits for resume_thread";
	thread_info info;
	ASSERT_EQ(get_thread_info(thread, &info), B_OK);
	EXPECT_EQ(info.state, B_THREAD_SUSPENDED);

	ASSERT_EQ(resume_thread(thread), B_OK);
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
	ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
	EXPECT_EQ(gate.seenId, thread) << "find_thread(NULL) inside the thread is its id";
	gate.open = true;
	status_t result = -1;
	ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
	EXPECT_EQ(result, 7);
}

TEST(Thread, WaitWorksOnAThreadThatHasAlreadyEnded)
{
	std::vector<thread_id> threads;
	// The statuses run from 100 to 119, one for each thread, so a result handed to the wrong
	// waiter would show.
	for (intptr_t i = 0; i < 20; i++) {
		thread_id thread = spawn_thread(return_data, "quick", B_NORMAL_PRIORITY,
			reinterpret_cast<void*>(100 + i));
		ASSERT_GT(thread, 0);
		resume_thread(thread);
		threads.push_back(thread);
	}
	// Let them all end before anyone waits.
	ASSERT_TRUE(WaitUntil([&] {
		for (thread_id t : threads) {
			thread_info info;
			// An ended thread has no info any more, though its status is still kept for
			// wait_for_thread, as the loop below checks.
			if (get_thread_info(t, &info) == B_OK)
				return false;
		}
		return true;
	}));
	for (size_t i = 0; i < threads.size(); i++) {
		status_t result = -1;
		ASSERT_EQ(wait_for_thread(threads[i], &result), B_OK);
		EXPECT_EQ(result, static_cast<status_t>(100 + i));
	}
	// Collected: the id is gone now.
	EXPECT_EQ(wait_for_thread(threads[0], nullptr), B_BAD_THREAD_ID);
}

TEST(Thread, WaitOnASuspendedThreadStartsIt)
{
	thread_id thread = spawn_thread(return_data, "never resumed", B_NORMAL_PRIORITY,
		reinterpret_cast<void*>(3));
	status_t result = 0;
	ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
	EXPECT_EQ(result, 3);
}

TEST(Thread, ExitThreadEndsWithItsStatusAndRunsDestructors)
{
	// Static, because a local class cannot use the function's automatic variables, and the lambda
	// must capture nothing to convert to a plain thread function. It is reset below since it keeps
	// its value if the test is repeated.
	static std::atomic<bool> destroyed;
	destroyed = false;
	struct Guard {
		~Guard() { destroyed = true; }
	};
	auto body = [](void*) -> status_t {
		Guard guard;
		// The thread has to leave body here with guard still destroyed. If the call returned, the
		// status would be 0 instead of 42.
		exit_thread(42);
		return 0;
	};
	thread_id thread = spawn_thread(body, "exits", B_NORMAL_PRIORITY, nullptr);
	resume_thread(thread);
	status_t result = 0;
	ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
	EXPECT_EQ(result, 42);
	EXPECT_TRUE(destroyed);
}

TEST(Thread, BadIdsAndArguments)
{
	const thread_id unknown = 0x7ffffff0;
	thread_info info;
	EXPECT_EQ(resume_thread(unknown), B_BAD_THREAD_ID);
	EXPECT_EQ(wait_for_thread(unknown, nullptr), B_BAD_THREAD_ID);
	EXPECT_EQ(get_thread_info(unknown, &info), B_BAD_THREAD_ID);
	EXPECT_EQ(rename_thread(unknown, "x"), B_BAD_THREAD_ID);
	EXPECT_EQ(set_thread_priority(unknown, B_NORMAL_PRIORITY), B_BAD_THREAD_ID);
	EXPECT_EQ(spawn_thread(nullptr, "no function", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
	// A thread waiting for itself could never finish, so the call is refused instead of blocking.
	EXPECT_EQ(wait_for_thread(find_thread(nullptr), nullptr), B_DONT_DO_THAT);
	EXPECT_EQ(find_thread("no thread has this name"), B_NAME_NOT_FOUND);
	EXPECT_EQ(get_thread_info(find_thread(nullptr), nullptr), B_BAD_VALUE);
}

TEST(Thread, ThreadsNotMadeBySpawnGetAStableId)
{
	thread_id mine = find_thread(nullptr);
	EXPECT_GT(mine, 0);
	EXPECT_EQ(find_thread(nullptr), mine);
	thread_info info;
	EXPECT_EQ(get_thread_info(mine, &info), B_OK);

	std::atomic<thread_id> other {-1};
	// A std::thread never passes through spawn_thread, so its id has to be made when it first
	// asks. The join comes before other is read.
	std::thread foreign([&] { other = find_thread(nullptr); });
	foreign.join();
	EXPECT_GT(other, 0);
	EXPECT_NE(other, mine);
}

TEST(Thread, NamesAreKeptWholeAndCutTo15BytesForTheSystem)
{
	struct Case {
		const char* name;
		const char* osName;
		const char* kitName;   // what get_thread_info reports (31 bytes at most)
	};
	const Case cases[] = {
		{"short", "short", "short"},
		{"exactly15bytes!", "exactly15bytes!", "exactly15bytes!"},
		{"longer than fifteen bytes", "longer than fif", "longer than fifteen bytes"},
		{"a name of more than thirty-one bytes", "a name of more ", "a name of more than thirty-one "},
		// A cut never splits a UTF-8 sequence: "é" takes bytes 15 and 16.
		{"abcdefghijklmn\xc3\xa9xyz", "abcdefghijklmn", "abcdefghijklmn\xc3\xa9xyz"},
	};
	for (const Case& c : cases) {
		Gate gate;
		thread_id thread = spawn_thread(wait_at_gate, c.name, B_NORMAL_PRIORITY, &gate);
		resume_thread(thread);
		ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
		EXPECT_STREQ(gate.osName, c.osName) << c.name;
		thread_info info;
		ASSERT_EQ(get_thread_info(thread, &info), B_OK);
		EXPECT_STREQ(info.name, c.kitName);
		// Both the full name and the reported one find the thread. They differ for the 36-byte
		// name, which is reported as its first 31 bytes.
		EXPECT_EQ(find_thread(c.name), thread);
		EXPECT_EQ(find_thread(c.kitName), thread);
		gate.open = true;
		wait_for_thread(thread, nullptr);
		EXPECT_EQ(find_thread(c.name), B_NAME_NOT_FOUND) << "an ended thread is not found";
	}
}

TEST(Thread, RenameReachesTheSystem)
{
	Gate gate;
	thread_id thread = spawn_thread(wait_at_gate, "before", B_NORMAL_PRIORITY, &gate);
	resume_thread(thread);
	ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
	ASSERT_EQ(rename_thread(thread, "after the rename, long"), B_OK);
	thread_info info;
	get_thread_info(thread, &info);
	EXPECT_STREQ(info.name, "after the rename, long");
	EXPECT_EQ(find_thread("after the rename, long"), thread);
	EXPECT_EQ(find_thread("before"), B_NAME_NOT_FOUND);
	gate.open = true;
	wait_for_thread(thread, nullptr);
}

TEST(Thread, PrioritiesAreAcceptedAndReported)
{
	for (int32 priority : {B_LOW_PRIORITY, B_NORMAL_PRIORITY, B_URGENT_PRIORITY}) {
		Gate gate;
		thread_id thread = spawn_thread(wait_at_gate, "prio", priority, &gate);
		resume_thread(thread);
		ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
		thread_info info;
		get_thread_info(thread, &info);
		EXPECT_EQ(info.priority, priority);
		// Checks the value from before the call, so each round expects the priority the thread was
		// spawned with.
		EXPECT_EQ(set_thread_priority(thread, B_NORMAL_PRIORITY), priority)
			<< "set_thread_priority returns the previous priority";
		EXPECT_EQ(set_thread_priority(thread, 0), B_BAD_VALUE);
		gate.open = true;
		status_t result;
		ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
		EXPECT_EQ(result, 7);
	}
}

TEST(Thread, ThreadsNobodyWaitsForDoNotLinger)
{
	long before = virtual_kb();
	for (int i = 0; i < 2000; i++) {
		thread_id thread = spawn_thread(return_data, "fire & forget", B_NORMAL_PRIORITY, nullptr);
		ASSERT_GT(thread, 0);
		resume_thread(thread);
	}
	EXPECT_TRUE(WaitUntil([&] { return count_tasks_named("fire & forget") == 0; }))
		<< count_tasks_named("fire & forget") << " still there";
	// The C library frees the stacks of ended threads lazily, when it makes
	// the next one; 2000 stacks kept for good would be 16 GB.
	thread_id last = spawn_thread(return_data, "last one", B_NORMAL_PRIORITY, nullptr);
	wait_for_thread(last, nullptr);
	// The limit below is 4 * 1024 * 1024 kB, or 4 GB: well under the 16 GB of 2000 stacks of 8 MB,
	// yet with room for stacks the C library keeps for reuse.
	long grown = virtual_kb() - before;
	EXPECT_LT(grown, 4 * 1024 * 1024) << grown << " kB more than before";
}

// Each thread alive at once would otherwise get a malloc arena of its own,
// and every arena keeps what was freed in it.
TEST(Thread, ThreadsAliveTogetherShareTwoMallocArenas)
{
	Crowd crowd;
	std::vector<thread_id> threads;
	for (int i = 0; i < 12; i++) {
		thread_id thread = spawn_thread(allocate_and_wait, "crowd", B_NORMAL_PRIORITY, &crowd);
		ASSERT_GT(thread, 0);
		resume_thread(thread);
		threads.push_back(thread);
	}
	ASSERT_TRUE(WaitUntil([&] { return crowd.allocated == 12; }));
	// Counted while all 12 threads are still held, because an ended thread's arena could be passed
	// on to another and hide the growth.
	int arenas = malloc_arenas();
	// The threads are released and collected before the skip or the check below, as they still use
	// crowd.
	crowd.open = true;
	for (thread_id thread : threads)
		wait_for_thread(thread, nullptr);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "the sanitizer's allocator has no arenas";
#endif
	EXPECT_LE(arenas, 2);
}

TEST(Time, SnoozeWaitsAtLeastAsLongAsAsked)
{
	bigtime_t start = system_time();
	EXPECT_EQ(snooze(20000), B_OK);
	// Only the lower bound is checked, since a loaded machine may wake the thread much later.
	EXPECT_GE(system_time() - start, 20000);
	// A negative time is accepted and is not an error.
	EXPECT_EQ(snooze(-5), B_OK);
	EXPECT_LE(start, system_time()) << "system_time is monotonic";
}
