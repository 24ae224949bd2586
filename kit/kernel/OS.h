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

// The new thread waits, suspended, until resume_thread().
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Waits until the thread has ended; its return value goes to *returnValue.
status_t wait_for_thread(thread_id thread, status_t* returnValue);
// NULL: the calling thread (a thread not made by spawn_thread gets an id too).
thread_id find_thread(const char* name);
status_t get_thread_info(thread_id thread, thread_info* info);
status_t rename_thread(thread_id thread, const char* name);
status_t set_thread_priority(thread_id thread, int32 priority);
void exit_thread(status_t status);

status_t snooze(bigtime_t microseconds);
bigtime_t system_time();      // monotonic, microseconds
