// A recursive lock that knows its owner thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "OS.h"
#include "SupportDefs.h"

class BLocker {
public:
	BLocker();
	explicit BLocker(const char* name);
	~BLocker();

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();                 // only the owner may unlock; others are ignored

	thread_id LockingThread() const;   // -1 when free
	bool IsLocked() const;             // held by the calling thread
	int32 CountLocks() const;          // nesting depth of the owner
	const char* Name() const;

private:
	mutable std::mutex fMutex;
	std::condition_variable fFree;
	thread_id fOwner;
	int32 fCount;
	std::string fName;
};
