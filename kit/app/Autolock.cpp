// The looper half of BAutolock (the locker half is inline).
#include "Autolock.h"

#include "Looper.h"

BAutolock::BAutolock(BLooper* looper) : fLocker(nullptr), fLooper(looper)
{
	fLocked = looper != nullptr && looper->Lock();
}

BAutolock::~BAutolock()
{
	if (!fLocked)
		return;
	if (fLooper != nullptr)
		fLooper->Unlock();
	else if (fLocker != nullptr)
		fLocker->Unlock();
}
