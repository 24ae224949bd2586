// Kernel kit: threads and time.
#pragma once

#include "SupportDefs.h"

typedef status_t (*thread_func)(void* data);

enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120,
};

const int32 B_OS_NAME_LENGTH = 32;

enum thread_state {
	B_THREAD_RUNNING = 1,
	B_THREAD_READY,
	B_THREAD_SUSPENDED,
	B_THREAD_WAITING,
};

struct thread_info {
	thread_id thread;
	char name[B_OS_NAME_LENGTH];
	int32 priority;
	thread_state state;
};

// The new thread waits, suspended, until resume_thread() (or a wait for it).
// Names are kept up to B_OS_NAME_LENGTH - 1 bytes; the first 15 bytes (cut
// at a character boundary) are the name the OS shows. Priorities run from 1
// to 120; see OS.cpp for how they map onto Linux. A thread nobody waits for
// leaves nothing behind, except one that is never resumed.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);
// B_BAD_THREAD_STATE when the thread is not suspended.
status_t resume_thread(thread_id thread);
// Waits until the thread has ended (resuming it if it was suspended); its
// return value goes to *returnValue. Works on a thread that ended before the
// call; once collected, the id is unknown (B_BAD_THREAD_ID). Waiting for
// oneself is B_DONT_DO_THAT.
status_t wait_for_thread(thread_id thread, status_t* returnValue);
// nullptr: the calling thread (a thread not made by spawn_thread gets an id too).
// Otherwise the oldest running thread of that name, or B_NAME_NOT_FOUND.
thread_id find_thread(const char* name);
// B_BAD_THREAD_ID for a thread that has ended.
status_t get_thread_info(thread_id thread, thread_info* info);
status_t rename_thread(thread_id thread, const char* name);
// Returns the previous priority.
status_t set_thread_priority(thread_id thread, int32 priority);
// Ends the calling thread with that status; destructors on its stack run.
[[noreturn]] void exit_thread(status_t status);

status_t snooze(bigtime_t microseconds);
bigtime_t system_time();      // monotonic, microseconds
