// BLocker and BAutolock across real threads.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Autolock.h"
#include "Locker.h"
#include "Looper.h"
#include "WaitUntil.h"

TEST(Locker, IsRecursiveForItsOwnerAndExclusiveForOthers)
{
	BLocker locker("test lock");
	EXPECT_STREQ(locker.Name(), "test lock");
	EXPECT_EQ(locker.LockingThread(), -1);
	ASSERT_TRUE(locker.Lock());
	ASSERT_TRUE(locker.Lock());
	EXPECT_EQ(locker.CountLocks(), 2);
	EXPECT_TRUE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), find_thread(nullptr));

	// Both start with values the test does not expect, so a thread that never set them would be
	// noticed.
	std::atomic<status_t> other {1};
	std::atomic<bool> otherThinksItHolds {true};
	std::thread t([&] {
		other = locker.LockWithTimeout(10000);
		otherThinksItHolds = locker.IsLocked();
		locker.Unlock();   // not the owner: ignored
	});
	t.join();
	EXPECT_EQ(other, B_TIMED_OUT);
	EXPECT_FALSE(otherThinksItHolds);
	EXPECT_EQ(locker.CountLocks(), 2) << "another thread's Unlock changes nothing";

	// Two locks need two unlocks: after the first one the lock is still held.
	locker.Unlock();
	EXPECT_TRUE(locker.IsLocked());
	locker.Unlock();
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), -1);
	locker.Unlock();   // unlocking a free lock is harmless
	// With a timeout of zero this succeeds only if the lock is free, which shows that the surplus
	// unlock did not upset the count.
	EXPECT_EQ(locker.LockWithTimeout(0), B_OK);
	locker.Unlock();
}

TEST(Locker, ZeroTimeoutDoesNotWaitAndAWaiterGetsTheLockWhenFreed)
{
	BLocker locker;
	ASSERT_TRUE(locker.Lock());
	std::atomic<status_t> immediate {1};
	// The attempt needs a thread of its own, since the owner could simply lock again.
	std::thread([&] { immediate = locker.LockWithTimeout(0); }).join();
	EXPECT_EQ(immediate, B_WOULD_BLOCK);

	std::atomic<bool> got {false};
	std::thread waiter([&] {
		got = locker.Lock();
		locker.Unlock();
	});
	// Gives the waiter time to reach its Lock call. The check after it holds even if the thread
	// has not started, because this thread still has the lock.
	snooze(10000);
	EXPECT_FALSE(got);
	// Must come before the join, or each thread would wait for the other.
	locker.Unlock();
	waiter.join();
	EXPECT_TRUE(got);
}

TEST(Locker, GuardsAgainstLostUpdates)
{
	BLocker locker;
	long counter = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < 10000; i++) {
				// Made anew on each pass, so the lock is released after every increment and the
				// threads really compete for it.
				BAutolock lock(locker);
				ASSERT_TRUE(lock.IsLocked());
				counter++;
			}
		});
	}
	for (auto& t : threads)
		t.join();
	// The counter is a plain long, so overlapping increments could be lost. Eight threads with
	// 10000 each must give exactly 80000.
	EXPECT_EQ(counter, 80000);
}

TEST(Autolock, ReleasesOnScopeExitForLockersAndLoopers)
{
	BLocker locker;
	{
		BAutolock lock(&locker);
		EXPECT_TRUE(lock.IsLocked());
		EXPECT_TRUE(locker.IsLocked());
	}
	EXPECT_FALSE(locker.IsLocked());

	// Made with new because a looper is ended through Quit and not by leaving a scope.
	BLooper* looper = new BLooper("autolocked");
	{
		BAutolock lock(looper);
		EXPECT_TRUE(lock.IsLocked());
		EXPECT_TRUE(looper->IsLocked());
	}
	EXPECT_FALSE(looper->IsLocked());
	looper->Quit();
	BAutolock gone(looper);   // a looper that has quit cannot be locked
	EXPECT_FALSE(gone.IsLocked());
	// The cast chooses the looper constructor, since a bare nullptr would fit the locker pointer
	// just as well.
	BAutolock none(static_cast<BLooper*>(nullptr));
	EXPECT_FALSE(none.IsLocked());
}
