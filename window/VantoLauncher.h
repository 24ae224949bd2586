// Starts files through the roster on a thread of its own, one after
// another, so that the window that asks never waits for a program to start
// (each launch forks and waits for the exec). Entries are launched in the
// order they were handed over; what the roster answers shows only as a
// trace line.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <Entry.h>
#include <SupportDefs.h>

class VantoLauncher {
public:
	VantoLauncher();
	// Stops after the launch under way; entries still waiting are dropped.
	~VantoLauncher();

	void Launch(const std::vector<entry_ref>& refs);

	// Launches tried so far (started or refused by the roster).
	int32 Tried() const;
	// No entry waiting and none being launched.
	bool Idle() const;

private:
	void _Run();

	mutable std::mutex fLock;
	std::condition_variable fWake;
	std::deque<entry_ref> fWaiting;
	bool fBusy = false;
	bool fQuitting = false;
	int32 fTried = 0;
	std::thread fThread;
};
