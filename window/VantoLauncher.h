// Starts files through the roster on a thread of its own, one after
// another, so that the window that asks never waits for a program to start
// (each launch forks and waits for the exec). Entries are launched in the
// order they were handed over. What the roster refuses shows as a trace
// line, and once each handed-over group is through, as one MDOF message to
// the report target ("Launch", how many of the group failed, the first
// reason and name).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <string>

#include <Entry.h>
#include <Messenger.h>
#include <SupportDefs.h>

class VantoLauncher {
public:
	VantoLauncher();
	// Stops after the launch under way; entries still waiting are dropped.
	~VantoLauncher();

	void Launch(const std::vector<entry_ref>& refs);
	// Where failures are told; none until set.
	void SetReport(const BMessenger& target);

	// Launches tried so far (started or refused by the roster).
	int32 Tried() const;
	// No entry waiting and none being launched.
	bool Idle() const;

private:
	void _Run();

	mutable std::mutex fLock;
	std::condition_variable fWake;
	struct Group {
		std::vector<entry_ref> refs;
		size_t next = 0;
		int32 failed = 0;
		int firstError = 0;
		std::string firstName;
	};
	std::deque<Group> fWaiting;
	BMessenger fReport;
	bool fBusy = false;
	bool fQuitting = false;
	int32 fTried = 0;
	std::thread fThread;
};
