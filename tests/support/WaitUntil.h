// Polls a condition that another thread makes true: tests wait for what they
// expect instead of sleeping for a fixed time. The one polling helper of the
// tests. The default time-out is generous, for slow CI machines; interval is
// the pause between two looks (longer where a look is dear, e.g. a read from
// the X server or a copy of a long list).
#pragma once

#include <functional>

#include "OS.h"

const bigtime_t kWaitTimeout = 20000000;

inline bool WaitUntil(const std::function<bool()>& condition, bigtime_t timeout = kWaitTimeout,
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
