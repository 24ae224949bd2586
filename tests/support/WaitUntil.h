// Polls a condition that another thread makes true, for up to ten seconds by
// default: tests wait for what they expect instead of sleeping for a fixed
// time. interval is the pause between two looks (longer where a look is
// dear, e.g. a read from the X server).
#pragma once

#include <functional>

#include "OS.h"

inline bool WaitUntil(const std::function<bool()>& condition, bigtime_t timeout = 10000000,
	bigtime_t interval = 1000)
{
	bigtime_t end = system_time() + timeout;
	while (!condition()) {
		if (system_time() > end)
			return false;
		snooze(interval);
	}
	return true;
}
