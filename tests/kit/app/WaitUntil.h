// Polls a condition for up to ten seconds: tests wait for what they expect
// instead of sleeping for a fixed time.
#pragma once

#include <functional>

#include "OS.h"

inline bool WaitUntil(const std::function<bool()>& condition, bigtime_t timeout = 10000000)
{
	bigtime_t end = system_time() + timeout;
	while (!condition()) {
		if (system_time() > end)
			return false;
		snooze(1000);
	}
	return true;
}
