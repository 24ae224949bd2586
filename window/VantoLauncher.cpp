/*
 * Launch appends entries to a queue under fLock and wakes one worker, which takes them from the
 * front. _Run releases the lock while the roster starts a program, so a caller waits just for
 * short queue operations. fBusy covers the time between taking an entry and finishing it, which
 * keeps Idle() false while the queue is already empty.
 */
#include "VantoLauncher.h"

#include <pthread.h>
#include <stdio.h>

#include <Message.h>
#include <Roster.h>
#include <TraceName.h>

#include "MessageCodes.h"

// fThread is declared last in the class, so the mutex, queue and flags exist before _Run can touch
// them.
VantoLauncher::VantoLauncher()
	:
	fThread([this] { _Run(); })
{
}

VantoLauncher::~VantoLauncher()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fQuitting = true;
		fWaiting.clear();
	}
	fWake.notify_all();
	fThread.join();
}

void VantoLauncher::Launch(const std::vector<entry_ref>& refs)
{
	if (refs.empty())
		return;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fQuitting)
			return;
		fWaiting.insert(fWaiting.end(), refs.begin(), refs.end());
	}
	fWake.notify_one();
}

int32 VantoLauncher::Tried() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fTried;
}

bool VantoLauncher::Idle() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fWaiting.empty() && !fBusy;
}

void VantoLauncher::_Run()
{
	pthread_setname_np(pthread_self(), "launcher");
	std::unique_lock<std::mutex> guard(fLock);
	for (;;) {
		fWake.wait(guard, [this] { return fQuitting || !fWaiting.empty(); });
		if (fQuitting)
			return;
		entry_ref ref = fWaiting.front();
		fWaiting.pop_front();
		fBusy = true;
		guard.unlock();

		// Every launched program gets the initial message "Name".
		BMessage initial(Name);
		status_t status = be_roster->Launch(&ref, &initial);
		if (status != B_OK) {
			printf("Vanto: %s did not start (%d)\n", TraceName(ref.name).c_str(), (int)status);
		}

		guard.lock();
		fBusy = false;
		fTried++;
	}
}
