/*
 * Queues groups of entries for one background thread to start. Launch appends a group and returns;
 * _Run tries the front group entry by entry and drops it after the last. fLock guards all they
 * share, and _Run lets it go while the roster launches and while a report is sent.
 */
#include "VantoLauncher.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include <Errors.h>
#include <Message.h>
#include <Roster.h>
#include <TraceName.h>

#include "MessageCodes.h"

// fThread is declared last in the class, so the lock, queue and flags exist before _Run touches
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
	// The lock is free again by now: _Run needs it to see fQuitting, and the join would otherwise
	// wait forever.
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
		Group group;
		group.refs = refs;
		fWaiting.push_back(std::move(group));
	}
	fWake.notify_one();
}

void VantoLauncher::SetReport(const BMessenger& target)
{
	std::lock_guard<std::mutex> guard(fLock);
	fReport = target;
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
		entry_ref ref = fWaiting.front().refs[fWaiting.front().next++];
		fBusy = true;
		guard.unlock();

		// Every launched program gets the initial message "Name".
		BMessage initial(Name);
		status_t status = be_roster->Launch(&ref, &initial);
		if (status != B_OK) {
			printf("Vanto: %s did not start: %s\n", TraceName(ref.name).c_str(),
				strerror(errno_from_status(status)));
		}

		guard.lock();
		// The destructor may have emptied the queue during the launch; otherwise the front is
		// still the same group, since Launch adds only at the back.
		if (!fWaiting.empty()) {
			Group& group = fWaiting.front();
			if (status != B_OK && group.failed++ == 0) {
				group.firstError = errno_from_status(status);
				group.firstName = ref.name != nullptr ? ref.name : "";
			}
			if (group.next == group.refs.size()) {
				BMessage failure(MDOF);
				failure.AddString("command", "Launch");
				failure.AddInt32("error", group.firstError);
				failure.AddString("name", group.firstName.c_str());
				failure.AddInt32("failed", group.failed);
				failure.AddInt32("total", (int32)group.refs.size());
				bool tell = group.failed > 0;
				BMessenger report = fReport;
				// This destroys the group, so the message and tell are filled in first.
				fWaiting.pop_front();
				// Told while still busy: once idle, the window has it.
				if (tell) {
					guard.unlock();
					report.SendMessage(&failure);
					guard.lock();
				}
			}
		}
		fBusy = false;
		fTried++;
	}
}
