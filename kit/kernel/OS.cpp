// Threads over pthreads, and time.
//
// Every thread the kit knows has a record in one table, keyed by a
// thread_id from a counter (ids are not reused during a run). Threads made by
// spawn_thread are detached pthreads: the record, not the pthread, carries the
// exit status, so nothing leaks when nobody waits. The records of ended
// threads nobody waited for are kept for a while (the last kEndedKept) so that
// wait_for_thread still works on a thread that ended before the call.
//
// Priorities map onto per-thread nice values (Linux threads have their own
// nice value, set with setpriority on the kernel tid):
//   priority   1 .. 9      -> nice 18 .. 2 (two steps per level; 5 -> 10)
//   priority   10 (normal) -> nice 0
//   priority   11 .. 20    -> nice -1 .. -5 (display levels)
//   priority   21 .. 99    -> nice -6 .. -10
//   priority   100 .. 120  -> nice -10 .. -20 (urgent, real-time)
// Raising a thread above nice 0 needs CAP_SYS_NICE; without it the call fails
// and is ignored: the thread runs at the nice value it inherited.
#include "OS.h"
#include "UTF8.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

const size_t kEndedKept = 4096;
const size_t kOsNameBytes = 15;   // the kernel's comm field, without its terminator

enum class State { Suspended, Running, Ended };

struct ThreadRecord {
	thread_id id = -1;
	bool spawned = false;
	std::mutex lock;
	std::condition_variable changed;
	State state = State::Suspended;
	std::string name;
	int32 priority = B_NORMAL_PRIORITY;
	pid_t tid = 0;
	pthread_t handle {};
	thread_func func = nullptr;
	void* data = nullptr;
	status_t exitStatus = B_OK;
};

struct ThreadTable {
	std::mutex lock;
	thread_id nextId = 1;
	std::unordered_map<thread_id, std::shared_ptr<ThreadRecord>> threads;
	std::deque<thread_id> ended;   // oldest first
};

// Never destroyed: threads may still end while static objects go away at exit.
ThreadTable& thread_table()
{
	static ThreadTable* r = new ThreadTable;
	return *r;
}

thread_local thread_id tCurrentId = -1;
thread_local ThreadRecord* tCurrent = nullptr;

pid_t current_tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Cuts a name to at most maxBytes without splitting a UTF-8 sequence.
std::string truncate_utf8(const char* text, size_t maxBytes)
{
	size_t length = strnlen(text, maxBytes + 1);
	if (length <= maxBytes)
		return std::string(text, length);
	return std::string(text, utf8_cut(text, maxBytes));
}

int nice_for_priority(int32 priority)
{
	if (priority < B_NORMAL_PRIORITY)
		return std::min(19, 2 * (B_NORMAL_PRIORITY - std::max<int32>(priority, 1)));
	if (priority <= 20)
		return -(priority - B_NORMAL_PRIORITY) / 2;
	if (priority < 100)
		return -5 - (priority - 20) * 5 / 80;
	return -10 - (std::min<int32>(priority, 120) - 100) / 2;
}

// Caller holds record.lock and the thread is alive.
void apply_priority(ThreadRecord& record)
{
	if (record.tid != 0)
		setpriority(PRIO_PROCESS, record.tid, nice_for_priority(record.priority));
}

void apply_os_name(ThreadRecord& record, pthread_t handle)
{
	std::string osName = truncate_utf8(record.name.c_str(), kOsNameBytes);
	pthread_setname_np(handle, osName.c_str());
}

std::shared_ptr<ThreadRecord> lookup(thread_id id)
{
	ThreadTable& r = thread_table();
	std::lock_guard<std::mutex> guard(r.lock);
	auto it = r.threads.find(id);
	if (it == r.threads.end())
		return nullptr;
	return it->second;
}

// Keeps the record of an ended thread for a later wait, dropping the oldest.
void remember_ended(thread_id id)
{
	ThreadTable& r = thread_table();
	std::lock_guard<std::mutex> guard(r.lock);
	r.ended.push_back(id);
	while (r.ended.size() > kEndedKept) {
		thread_id old = r.ended.front();
		r.ended.pop_front();
		auto it = r.threads.find(old);
		if (it != r.threads.end())
			r.threads.erase(it);
	}
}

void mark_ended(const std::shared_ptr<ThreadRecord>& record)
{
	{
		std::lock_guard<std::mutex> guard(record->lock);
		record->state = State::Ended;
		record->tid = 0;
	}
	record->changed.notify_all();
	remember_ended(record->id);
}

// Runs when a spawned thread leaves its function, also through exit_thread
// (pthread_exit unwinds the stack, running this destructor).
struct EndOfThread {
	std::shared_ptr<ThreadRecord> record;
	~EndOfThread() { mark_ended(record); }
};

void* thread_trampoline(void* arg)
{
	std::unique_ptr<std::shared_ptr<ThreadRecord>> holder(
		static_cast<std::shared_ptr<ThreadRecord>*>(arg));
	std::shared_ptr<ThreadRecord> record = *holder;
	holder.reset();
	tCurrentId = record->id;
	tCurrent = record.get();
	{
		std::unique_lock<std::mutex> guard(record->lock);
		record->tid = current_tid();
		apply_os_name(*record, pthread_self());
		apply_priority(*record);
		record->changed.wait(guard, [&] { return record->state != State::Suspended; });
	}
	EndOfThread end { record };
	record->exitStatus = record->func(record->data);
	return nullptr;
}

// Threads the kit did not start (main, the test runner, library threads) get
// a record the first time they ask for their id; it goes when they end.
struct ForeignThread {
	std::shared_ptr<ThreadRecord> record;
	~ForeignThread()
	{
		if (!record)
			return;
		{
			std::lock_guard<std::mutex> guard(record->lock);
			record->state = State::Ended;
			record->tid = 0;
		}
		record->changed.notify_all();
		ThreadTable& r = thread_table();
		std::lock_guard<std::mutex> guard(r.lock);
		r.threads.erase(record->id);
		tCurrent = nullptr;
	}
};

thread_local ForeignThread tForeign;

thread_id adopt_current_thread()
{
	auto record = std::make_shared<ThreadRecord>();
	char osName[kOsNameBytes + 1] = "";
	pthread_getname_np(pthread_self(), osName, sizeof(osName));
	record->name = osName;
	record->state = State::Running;
	record->tid = current_tid();
	record->handle = pthread_self();
	errno = 0;
	int niceValue = getpriority(PRIO_PROCESS, record->tid);
	record->priority = (errno == 0 && niceValue < 0) ? B_URGENT_DISPLAY_PRIORITY
		: (errno == 0 && niceValue > 0) ? B_LOW_PRIORITY : B_NORMAL_PRIORITY;
	ThreadTable& r = thread_table();
	{
		std::lock_guard<std::mutex> guard(r.lock);
		record->id = r.nextId++;
		r.threads[record->id] = record;
	}
	tForeign.record = record;
	tCurrent = record.get();
	tCurrentId = record->id;
	return record->id;
}

thread_id current_thread_id()
{
	if (tCurrentId < 0)
		return adopt_current_thread();
	return tCurrentId;
}

// Every window and looper is a thread, and most live briefly (a dialog, a
// progress window, a listing). The C library gives each new thread an arena
// of its own while it has fewer than eight per core, and what is freed in an
// arena stays there: a session of windows that come and go held a dozen
// arenas and megabytes of free memory spread over them. Two serve the few
// threads that allocate at once; small blocks go through each thread's own
// cache anyway. Set as the program loads, before any thread has an arena; a
// limit the user set in the environment is left alone.
bool limit_arenas()
{
	const char* tunables = getenv("GLIBC_TUNABLES");
	if (getenv("MALLOC_ARENA_MAX") != nullptr
		|| (tunables != nullptr && strstr(tunables, "arena_max") != nullptr))
		return false;
	return mallopt(M_ARENA_MAX, 2) == 1;
}

const bool sArenasLimited = limit_arenas();

} // namespace

thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data)
{
	if (func == nullptr)
		return B_BAD_VALUE;
	auto record = std::make_shared<ThreadRecord>();
	record->spawned = true;
	record->name = truncate_utf8(name != nullptr ? name : "unnamed thread", B_OS_NAME_LENGTH - 1);
	record->priority = std::clamp<int32>(priority, 1, B_REAL_TIME_PRIORITY);
	record->func = func;
	record->data = data;

	ThreadTable& r = thread_table();
	{
		std::lock_guard<std::mutex> guard(r.lock);
		record->id = r.nextId++;
		r.threads[record->id] = record;
	}

	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
	auto* arg = new std::shared_ptr<ThreadRecord>(record);
	pthread_t handle;
	int error;
	{
		// The record lock makes the handle visible before the thread uses it.
		std::lock_guard<std::mutex> guard(record->lock);
		error = pthread_create(&handle, &attr, thread_trampoline, arg);
		if (error == 0)
			record->handle = handle;
	}
	pthread_attr_destroy(&attr);
	if (error != 0) {
		delete arg;
		std::lock_guard<std::mutex> guard(r.lock);
		r.threads.erase(record->id);
		return error == EAGAIN ? B_NO_MEMORY : status_from_errno(error);
	}
	return record->id;
}

status_t resume_thread(thread_id thread)
{
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	{
		std::lock_guard<std::mutex> guard(record->lock);
		if (record->state == State::Ended)
			return B_BAD_THREAD_ID;
		if (record->state != State::Suspended)
			return B_BAD_THREAD_STATE;
		record->state = State::Running;
	}
	record->changed.notify_all();
	return B_OK;
}

// A suspended thread is resumed first, or the wait would never end.
status_t wait_for_thread(thread_id thread, status_t* returnValue)
{
	if (thread == current_thread_id())
		return B_DONT_DO_THAT;
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	{
		std::unique_lock<std::mutex> guard(record->lock);
		if (record->state == State::Suspended) {
			record->state = State::Running;
			record->changed.notify_all();
		}
		record->changed.wait(guard, [&] { return record->state == State::Ended; });
		if (returnValue != nullptr)
			*returnValue = record->exitStatus;
	}
	// The status has been collected: forget the thread.
	ThreadTable& r = thread_table();
	std::lock_guard<std::mutex> guard(r.lock);
	auto it = r.threads.find(thread);
	if (it != r.threads.end() && it->second == record)
		r.threads.erase(it);
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name == nullptr)
		return current_thread_id();
	ThreadTable& r = thread_table();
	std::vector<std::shared_ptr<ThreadRecord>> candidates;
	{
		std::lock_guard<std::mutex> guard(r.lock);
		for (auto& [id, record] : r.threads)
			candidates.push_back(record);
	}
	// Names are kept cut to the length of thread_info's; so is the question.
	std::string wanted = truncate_utf8(name, B_OS_NAME_LENGTH - 1);
	thread_id found = B_NAME_NOT_FOUND;
	for (auto& record : candidates) {
		std::lock_guard<std::mutex> guard(record->lock);
		if (record->state != State::Ended && record->name == wanted
			&& (found < 0 || record->id < found))
			found = record->id;
	}
	return found;
}

status_t get_thread_info(thread_id thread, thread_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	if (record->state == State::Ended)
		return B_BAD_THREAD_ID;
	info->thread = record->id;
	strncpy(info->name, record->name.c_str(), sizeof(info->name) - 1);
	info->name[sizeof(info->name) - 1] = '\0';
	info->priority = record->priority;
	info->state = record->state == State::Suspended ? B_THREAD_SUSPENDED : B_THREAD_RUNNING;
	return B_OK;
}

status_t rename_thread(thread_id thread, const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	if (record->state == State::Ended)
		return B_BAD_THREAD_ID;
	record->name = truncate_utf8(name, B_OS_NAME_LENGTH - 1);
	// The pthread is alive while the record is not marked ended: the mark is
	// made under this lock before the thread goes.
	apply_os_name(*record, record->handle);
	return B_OK;
}

// Returns the previous priority.
status_t set_thread_priority(thread_id thread, int32 priority)
{
	if (priority < 1 || priority > B_REAL_TIME_PRIORITY)
		return B_BAD_VALUE;
	auto record = lookup(thread);
	if (!record)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	if (record->state == State::Ended)
		return B_BAD_THREAD_ID;
	int32 old = record->priority;
	record->priority = priority;
	apply_priority(*record);
	return old;
}

[[noreturn]] void exit_thread(status_t status)
{
	current_thread_id();
	if (tCurrent != nullptr)
		tCurrent->exitStatus = status;
	pthread_exit(nullptr);
}

status_t snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return B_OK;
	struct timespec delay;
	delay.tv_sec = microseconds / 1000000;
	delay.tv_nsec = (microseconds % 1000000) * 1000;
	while (clock_nanosleep(CLOCK_MONOTONIC, 0, &delay, &delay) == EINTR) {
	}
	return B_OK;
}

bigtime_t system_time()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
