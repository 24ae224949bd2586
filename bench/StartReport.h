// What StartBench's probes report, on file descriptor 3, the moment their
// frames are shown: the time (system_time, monotonic microseconds) and the
// resident memory in KiB, on one line.
#pragma once

#include <stdio.h>

#include <fstream>
#include <string>

#include <OS.h>

inline long ResidentKiB()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmRSS:", 0) == 0)
			return std::stol(line.substr(6));
	}
	return -1;
}

inline void ReportStart()
{
	long long now = (long long)system_time();
	dprintf(3, "%lld %ld\n", now, ResidentKiB());
}
