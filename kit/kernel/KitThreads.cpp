#include "KitThreads.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace kit_private {

namespace {

typedef void (*Stopper)();

// Never destroyed: exit() may call StopKitThreads after static destructors ran.
std::mutex& StopperLock()
{
	static std::mutex* lock = new std::mutex;
	return *lock;
}

std::vector<Stopper>& Stoppers()
{
	static std::vector<Stopper>* stoppers = new std::vector<Stopper>;
	return *stoppers;
}

// The process whose threads were registered: a forked child has none of them.
pid_t sOwner = -1;

void StopAtExit()
{
	StopKitThreads();
}

} // namespace

void AddThreadStopper(void (*stop)())
{
	std::lock_guard<std::mutex> guard(StopperLock());
	// Registered after the libraries the threads use have started, so it
	// runs before anything they set up at start is torn down.
	static bool registered = atexit(StopAtExit) == 0;
	(void)registered;
	sOwner = getpid();
	std::vector<Stopper>& stoppers = Stoppers();
	if (std::find(stoppers.begin(), stoppers.end(), stop) == stoppers.end())
		stoppers.push_back(stop);
}

void StopKitThreads()
{
	std::vector<Stopper> stoppers;
	{
		std::lock_guard<std::mutex> guard(StopperLock());
		if (sOwner != getpid())
			return;
		stoppers.swap(Stoppers());
	}
	for (auto it = stoppers.rbegin(); it != stoppers.rend(); ++it)
		(*it)();
}

} // namespace kit_private
