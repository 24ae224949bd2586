// Scope guard for a BLocker or a BLooper.
#pragma once

#include "Locker.h"

class BLooper;

class BAutolock {
public:
	explicit BAutolock(BLocker* locker) : fLocker(locker), fLooper(nullptr) { fLocked = locker && locker->Lock(); }
	explicit BAutolock(BLocker& locker) : BAutolock(&locker) {}
	explicit BAutolock(BLooper* looper);
	~BAutolock();

	// False for a null pointer or a refused lock; the destructor then unlocks nothing, so test
	// this before touching what the lock guards.
	bool IsLocked() const { return fLocked; }

private:
	BLocker* fLocker;
	BLooper* fLooper;
	bool fLocked;
};
