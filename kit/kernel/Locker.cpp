// A recursive lock that knows its owner, over a mutex and a condition.
#include "Locker.h"

#include <chrono>

BLocker::BLocker() : BLocker("some BLocker") {}

BLocker::BLocker(const char* name) : fOwner(-1), fCount(0), fName(name != nullptr ? name : "") {}

BLocker::~BLocker() {}

bool BLocker::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

// A free lock is taken whatever the timeout. When another thread holds it, a timeout of 0 or less
// returns B_WOULD_BLOCK at once.
status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> guard(fMutex);
	// Checked before any waiting: an owner that waited for itself would never wake.
	if (fOwner == self) {
		fCount++;
		return B_OK;
	}
	if (fOwner != -1) {
		if (timeout <= 0)
			return B_WOULD_BLOCK;
		if (timeout == B_INFINITE_TIMEOUT) {
			fFree.wait(guard, [&] { return fOwner == -1; });
		} else {
			// A fixed deadline, so early wakeups don't lengthen the wait.
			auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
			if (!fFree.wait_until(guard, until, [&] { return fOwner == -1; }))
				return B_TIMED_OUT;
		}
	}
	fOwner = self;
	fCount = 1;
	return B_OK;
}

void BLocker::Unlock()
{
	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> guard(fMutex);
	if (fOwner != self)
		return;
	// Two Lock() calls need two Unlock() calls before another thread gets in.
	if (--fCount > 0)
		return;
	fOwner = -1;
	// Released first so that the woken thread needn't wait for fMutex. One is enough, as only one
	// can become owner.
	guard.unlock();
	fFree.notify_one();
}

thread_id BLocker::LockingThread() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner;
}

bool BLocker::IsLocked() const
{
	thread_id self = find_thread(nullptr);
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner == self;
}

int32 BLocker::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}

const char* BLocker::Name() const
{
	return fName.c_str();
}
