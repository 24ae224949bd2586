// Loopers on real threads: dispatch, handlers, the bounded queue, locking and
// the ways a looper quits.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>

#include "Autolock.h"
#include "Handler.h"
#include "Looper.h"
#include "Message.h"
#include "Messenger.h"
#include "WaitUntil.h"

namespace {

// An ordinary message: it is noted in the journal and has no further effect.
const uint32 kRecord = 'RCRD';
const uint32 kBlock = 'BLCK';   // holds the looper's thread until the gate opens
const uint32 kQuitNow = 'QNOW';  // the handler calls Quit() on its own thread

// What the looper saw, shared with the test so that it outlives the looper.
struct Journal {
	std::mutex lock;
	// Each message adds one entry here and one to codes, with -1 for a message without "value".
	// kQuitNow adds a further -100 here, so the two lengths can then differ.
	std::vector<int32> values;
	std::vector<uint32> codes;
	bool allOnLooperThread = true;
	bool allLocked = true;
	// The atomics are for signalling between the test and the looper's thread, and can be polled
	// without taking the lock.
	std::atomic<bool> gateOpen {false};
	std::atomic<bool> blocked {false};
	std::atomic<int> destroyed {0};
	std::atomic<bool> agreeToQuit {true};
	std::atomic<int> quitRequests {0};

	size_t Count()
	{
		std::lock_guard<std::mutex> guard(lock);
		return values.size();
	}
};

class TestLooper : public BLooper {
public:
	TestLooper(Journal* journal, const char* name = "test looper", int32 capacity = 100)
		: BLooper(name, B_NORMAL_PRIORITY, capacity), fJournal(journal)
	{
	}
	// The journal must outlive the looper because of this increment, which tests use as the sign
	// that the object is gone.
	~TestLooper() override { fJournal->destroyed++; }

	void MessageReceived(BMessage* message) override
	{
		{
			// The guard's scope ends before the message is acted on. If it were held while kBlock
			// waits, Count() in the test would block until the gate opens.
			std::lock_guard<std::mutex> guard(fJournal->lock);
			if (find_thread(nullptr) != Thread())
				fJournal->allOnLooperThread = false;
			if (!IsLocked())
				fJournal->allLocked = false;
			fJournal->codes.push_back(message->what);
			fJournal->values.push_back(message->GetInt32("value", -1));
		}
		if (message->what == kBlock) {
			// Tells the test that this message has left the queue and the thread is held, so from
			// here the queue contains just what the test posts.
			fJournal->blocked = true;
			while (!fJournal->gateOpen)
				snooze(1000);
			fJournal->blocked = false;
		} else if (message->what == kQuitNow) {
			Quit();
			// Quit on the looper's own thread returns; the looper goes after
			// this message.
			fJournal->values.push_back(-100);
		}
	}

	bool QuitRequested() override
	{
		// Counts refusals as well as agreements.
		fJournal->quitRequests++;
		return fJournal->agreeToQuit;
	}

private:
	Journal* fJournal;
};

// Keeps its codes in a plain vector of the test's. The handler runs with its looper's lock held,
// so that lock is what protects the vector while the looper runs.
class RecordingHandler : public BHandler {
public:
	explicit RecordingHandler(std::vector<uint32>* seen) : BHandler("recorder"), fSeen(seen) {}
	void MessageReceived(BMessage* message) override { fSeen->push_back(message->what); }

private:
	std::vector<uint32>* fSeen;
};

BMessage valued(uint32 what, int32 value)
{
	BMessage message(what);
	message.AddInt32("value", value);
	return message;
}

// Quits a running looper from the test thread, the way its owner would.
void quit_looper(BLooper* looper)
{
	// Lock fails on a looper that has already gone, and Quit is then skipped. Otherwise Quit is
	// called with the lock held and returns once the looper is deleted, so callers can check the
	// destroyed count without waiting.
	if (looper->Lock())
		looper->Quit();
}

} // namespace

TEST(Looper, DispatchesInOrderOnItsOwnThreadWithTheLockHeld)
{
	Journal journal;
	auto* looper = new TestLooper(&journal, "ordered looper");
	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);
	EXPECT_EQ(looper->Thread(), thread);
	EXPECT_EQ(BLooper::LooperForThread(thread), looper);
	// The test's own thread runs no looper, so the lookup finds none.
	EXPECT_EQ(BLooper::LooperForThread(find_thread(nullptr)), nullptr);
	thread_info info;
	ASSERT_EQ(get_thread_info(thread, &info), B_OK);
	EXPECT_STREQ(info.name, "ordered looper");

	for (int32 i = 0; i < 50; i++) {
		BMessage message = valued(kRecord, i);
		ASSERT_EQ(looper->PostMessage(&message), B_OK);
	}
	// Handling is asynchronous: all 50 must have been recorded before their order can be checked.
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == 50; }));
	{
		std::lock_guard<std::mutex> guard(journal.lock);
		for (int32 i = 0; i < 50; i++)
			EXPECT_EQ(journal.values[i], i);
		EXPECT_TRUE(journal.allOnLooperThread);
		EXPECT_TRUE(journal.allLocked);
	}
	quit_looper(looper);
	EXPECT_EQ(journal.destroyed, 1);
}

TEST(Looper, PostedMessagesAreCopies)
{
	Journal journal;
	auto* looper = new TestLooper(&journal);
	looper->Run();
	{
		BMessage message = valued(kRecord, 1);
		ASSERT_EQ(looper->PostMessage(&message), B_OK);
		// Neither this change nor the end of the message's life may show in what the looper
		// receives, so the value expected below is 1, not 2.
		message.ReplaceInt32("value", 2);
	}   // the original is gone before the looper reads its copy
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == 1; }));
	EXPECT_EQ(journal.values[0], 1);
	quit_looper(looper);
}

TEST(Looper, MessagesReachTheHandlerTheyAreAddressedTo)
{
	Journal journal;
	auto* looper = new TestLooper(&journal);
	std::vector<uint32> seen;
	auto* handler = new RecordingHandler(&seen);
	looper->AddHandler(handler);
	EXPECT_EQ(handler->Looper(), looper);
	// A looper is its own first handler, at index 0; the added one makes two and gets index 1.
	EXPECT_EQ(looper->CountHandlers(), 2);
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(looper->IndexOf(handler), 1);
	looper->Run();

	ASSERT_EQ(looper->PostMessage('HND1', handler), B_OK);
	ASSERT_EQ(looper->PostMessage('LPR1'), B_OK);
	// No preferred handler was set, so the message falls to the looper itself and is expected as
	// its second code.
	ASSERT_EQ(looper->PostMessage('PRF1', nullptr), B_OK) << "NULL: the preferred handler";
	ASSERT_TRUE(WaitUntil([&] {
		// The handler fills the vector under the looper's lock, so the same lock is taken to read
		// its size.
		BAutolock lock(looper);
		return seen.size() == 1 && journal.Count() == 2;
	}));
	EXPECT_EQ(seen[0], uint32('HND1'));
	EXPECT_EQ(journal.codes[0], uint32('LPR1'));
	EXPECT_EQ(journal.codes[1], uint32('PRF1'));

	// A handler of another looper is refused; one that left is not reached.
	Journal otherJournal;
	auto* other = new TestLooper(&otherJournal);
	std::vector<uint32> otherSeen;
	auto* foreign = new RecordingHandler(&otherSeen);
	other->AddHandler(foreign);
	// The handler is attached to the other looper, and a looper does not pass messages on to
	// handlers that are not its own.
	EXPECT_EQ(looper->PostMessage('WRNG', foreign), B_MISMATCHED_VALUES);

	ASSERT_TRUE(looper->Lock());
	// Made while the handler is still attached, to show that removal alone invalidates it: the
	// handler object is deleted only further down.
	BMessenger toHandler(handler);
	EXPECT_TRUE(toHandler.IsValid());
	EXPECT_TRUE(looper->RemoveHandler(handler));
	EXPECT_FALSE(looper->RemoveHandler(handler));
	EXPECT_EQ(handler->Looper(), nullptr);
	looper->Unlock();
	EXPECT_FALSE(toHandler.IsValid());
	EXPECT_EQ(toHandler.SendMessage('GONE'), B_BAD_HANDLER);
	delete handler;

	quit_looper(looper);
	other->Quit();   // never run: deleted at once
	EXPECT_EQ(otherJournal.destroyed, 1);
	// Deleting a looper leaves the handlers added to it alone, so the test still owns this one.
	delete foreign;
}

TEST(Looper, HandlerDeletedWhileMessagesForItAreQueuedIsSkipped)
{
	Journal journal;
	auto* looper = new TestLooper(&journal);
	std::vector<uint32> seen;
	auto* handler = new RecordingHandler(&seen);
	looper->AddHandler(handler);
	looper->Run();
	// Holding the lock keeps the looper from dispatching meanwhile.
	ASSERT_TRUE(looper->Lock());
	// Queued ahead of the record message. Once the record has been counted, this one has already
	// been passed over, so an empty list proves that it was skipped and not merely late.
	ASSERT_EQ(looper->PostMessage('LOST', handler), B_OK);
	ASSERT_EQ(looper->PostMessage(kRecord), B_OK);
	delete handler;
	looper->Unlock();
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == 1; }));
	EXPECT_TRUE(seen.empty());
	quit_looper(looper);
}

TEST(Looper, FullQueueRefusesAtOnceAndMessengerCanWaitForRoom)
{
	Journal journal;
	const int32 capacity = 4;
	auto* looper = new TestLooper(&journal, "small queue", capacity);
	EXPECT_EQ(looper->PortCapacity(), capacity);
	looper->Run();
	BMessage block(kBlock);
	ASSERT_EQ(looper->PostMessage(&block), B_OK);
	// Once the looper is inside the block message, that message no longer takes up room, and all
	// four places are free for the loop below.
	ASSERT_TRUE(WaitUntil([&] { return journal.blocked.load(); }));

	for (int32 i = 0; i < capacity; i++) {
		BMessage message = valued(kRecord, i);
		ASSERT_EQ(looper->PostMessage(&message), B_OK) << i;
	}
	EXPECT_EQ(looper->CountQueuedMessages(), capacity);
	BMessage extra = valued(kRecord, 99);
	bigtime_t start = system_time();
	// Three ways to meet a full queue: PostMessage and a zero timeout refuse at once with
	// B_WOULD_BLOCK, while a timeout of 20000 microseconds is waited out and gives B_TIMED_OUT.
	EXPECT_EQ(looper->PostMessage(&extra), B_WOULD_BLOCK);
	BMessenger messenger(looper);
	EXPECT_EQ(messenger.SendMessage(&extra, nullptr, 0), B_WOULD_BLOCK);
	EXPECT_EQ(messenger.SendMessage(&extra, nullptr, 20000), B_TIMED_OUT);
	// Five seconds is far more than the 20 ms wait above needs, so a slow machine does not fail
	// the test, but an endless wait would.
	EXPECT_LT(system_time() - start, 5000000) << "a full queue never blocks PostMessage";

	// A sender that may wait gets through once the looper makes room.
	std::atomic<status_t> waited {1};
	std::thread sender([&] {
		BMessage last = valued(kRecord, 100);
		waited = messenger.SendMessage(&last);
	});
	// Gives the sender time to reach its wait. Without the pause, the check below could pass
	// before the sender had even tried.
	snooze(20000);
	EXPECT_EQ(waited, 1) << "still waiting for room";
	journal.gateOpen = true;
	sender.join();
	EXPECT_EQ(waited, B_OK);
	// The block message, the four that filled the queue and the one that waited make six. The
	// value 99 was refused three times and must not appear.
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == 1 + capacity + 1; }));
	EXPECT_EQ(journal.values.back(), 100);
	quit_looper(looper);
}

// A sender with a backlog of its own moves what fits and keeps the rest,
// in order; once the looper has quit nothing leaves the backlog.
TEST(Looper, MessagesMovedFromABacklogFillTheQueueInOrderAndKeepTheRest)
{
	Journal journal;
	const int32 capacity = 4;
	auto* looper = new TestLooper(&journal, "backlog", capacity);
	looper->Run();
	BMessage block(kBlock);
	ASSERT_EQ(looper->PostMessage(&block), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return journal.blocked.load(); }));

	std::deque<BMessage> backlog;
	// Six messages for four places, so two must stay behind.
	for (int32 i = 0; i < 6; i++)
		backlog.push_back(valued(kRecord, i));
	BMessenger messenger(looper);
	// Starts at a value no call here would report, which shows that the count is written even when
	// the call does not return B_OK.
	size_t sent = 99;
	// A partial move still reports B_WOULD_BLOCK. Values 0 to 3 leave the front of the backlog,
	// and 4 and 5 stay, so 4 is the new front.
	EXPECT_EQ(messenger.SendMessages(&backlog, &sent), B_WOULD_BLOCK);
	EXPECT_EQ(sent, (size_t)capacity);
	ASSERT_EQ(backlog.size(), 2u);
	EXPECT_EQ(backlog.front().GetInt32("value", -1), 4);
	// With no room at all, the count is reset to 0 and the backlog is left as it was.
	EXPECT_EQ(messenger.SendMessages(&backlog, &sent), B_WOULD_BLOCK);
	EXPECT_EQ(sent, 0u);
	EXPECT_EQ(backlog.size(), 2u);

	journal.gateOpen = true;
	// Five handled messages, the block and four records, mean the queue is empty again, so the
	// remaining two fit.
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == 1 + (size_t)capacity; }));
	EXPECT_EQ(messenger.SendMessages(&backlog, &sent), B_OK);
	EXPECT_EQ(sent, 2u);
	EXPECT_TRUE(backlog.empty());
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == 7; }));
	{
		std::lock_guard<std::mutex> guard(journal.lock);
		// The leading -1 is the block message, which has no "value". The rest shows that order
		// holds across separate calls.
		EXPECT_EQ(journal.values, (std::vector<int32>{-1, 0, 1, 2, 3, 4, 5}));
	}

	quit_looper(looper);
	ASSERT_TRUE(WaitUntil([&] { return journal.destroyed.load() == 1; }));
	backlog.push_back(valued(kRecord, 7));
	// The message that could not be sent remains with the sender, who can still decide what to do
	// with it.
	EXPECT_EQ(messenger.SendMessages(&backlog, &sent), B_BAD_PORT_ID);
	EXPECT_EQ(sent, 0u);
	EXPECT_EQ(backlog.size(), 1u);
}

TEST(Looper, SenderWaitingForRoomIsReleasedWhenTheLooperQuits)
{
	Journal journal;
	// With room for one message, the single record posted below fills the queue and the sender has
	// to wait.
	auto* looper = new TestLooper(&journal, "quits while full", 1);
	looper->Run();
	BMessage block(kBlock);
	looper->PostMessage(&block);
	ASSERT_TRUE(WaitUntil([&] { return journal.blocked.load(); }));
	looper->PostMessage(kRecord);
	BMessenger messenger(looper);
	std::atomic<status_t> result {1};
	std::thread sender([&] {
		BMessage message(kRecord);
		result = messenger.SendMessage(&message);
	});
	snooze(20000);
	// Quit without the lock: the looper's thread holds it inside kBlock.
	std::thread quitter([&] { looper->Quit(); });
	// The gate is still closed, so the looper cannot have made room: it is the quit that releases
	// the sender, with an error.
	ASSERT_TRUE(WaitUntil([&] { return result != 1; }));
	EXPECT_EQ(result, B_BAD_PORT_ID);
	// Only now can the looper's thread leave its message, which Quit in the other thread is
	// waiting for.
	journal.gateOpen = true;
	quitter.join();
	sender.join();
	EXPECT_EQ(journal.destroyed, 1);
}

TEST(Looper, QuitRequestedDecidesWhetherTheLooperQuits)
{
	Journal journal;
	journal.agreeToQuit = false;
	auto* looper = new TestLooper(&journal);
	looper->Run();
	BMessenger messenger(looper);
	ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
	// Queued behind the refused request. Its arrival shows both that the request was dealt with
	// and that the loop went on.
	looper->PostMessage(kRecord);
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == 1; }));
	EXPECT_EQ(journal.quitRequests, 1);
	EXPECT_TRUE(BLooper::IsValid(looper));
	EXPECT_EQ(journal.codes.size(), 1u) << "B_QUIT_REQUESTED does not reach MessageReceived";

	journal.agreeToQuit = true;
	ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
	// The looper deletes itself on its own thread after agreeing, so the test has to wait instead
	// of checking at once.
	ASSERT_TRUE(WaitUntil([&] { return journal.destroyed == 1; }));
	EXPECT_EQ(journal.quitRequests, 2);
	// The pointer dangles now; the kit still answers safely.
	EXPECT_FALSE(BLooper::IsValid(looper));
	EXPECT_FALSE(looper->Lock());
	EXPECT_EQ(looper->LockWithTimeout(1000), B_BAD_VALUE);
	EXPECT_FALSE(looper->IsLocked());
	looper->Unlock();
	EXPECT_EQ(looper->PostMessage(kRecord), B_BAD_PORT_ID);
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.SendMessage(kRecord), B_BAD_PORT_ID);
	// Starts out as the old pointer, so the null found afterwards was written by Target.
	BLooper* target = looper;
	EXPECT_EQ(messenger.Target(&target), nullptr);
	EXPECT_EQ(target, nullptr);
	EXPECT_FALSE(messenger.LockTarget());
}

TEST(Looper, QuitOnItsOwnThreadEndsAfterTheCurrentMessage)
{
	Journal journal;
	auto* looper = new TestLooper(&journal);
	looper->Run();
	BMessage block(kBlock);
	// Holds the thread until both later messages are queued, so the record is certain to stand
	// behind the quit.
	looper->PostMessage(&block);
	ASSERT_TRUE(WaitUntil([&] { return journal.blocked.load(); }));
	looper->PostMessage(kQuitNow);
	looper->PostMessage(kRecord);   // queued behind the quit: never handled
	journal.gateOpen = true;
	ASSERT_TRUE(WaitUntil([&] { return journal.destroyed == 1; }));
	std::lock_guard<std::mutex> guard(journal.lock);
	// The block and the quit message were recorded; a third code would mean the record was handled
	// after Quit.
	ASSERT_EQ(journal.codes.size(), 2u);
	EXPECT_EQ(journal.codes[1], kQuitNow);
	EXPECT_EQ(journal.values.back(), -100) << "the message that quit ran to its end";
}

TEST(Looper, QuitFromAnotherThreadThatHoldsTheLockDoesNotDeadlock)
{
	Journal journal;
	auto* looper = new TestLooper(&journal);
	thread_id thread = looper->Run();
	// Messages are waiting for the lock the quitting thread holds.
	ASSERT_TRUE(looper->Lock());
	// Locked twice on purpose: Quit has to let the looper's thread finish although its caller
	// holds two levels, not one.
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->CountLocks(), 2);
	for (int32 i = 0; i < 10; i++)
		looper->PostMessage(kRecord);
	looper->Quit();
	// Quit returned: the looper and its thread are gone.
	EXPECT_EQ(journal.destroyed, 1);
	EXPECT_FALSE(BLooper::IsValid(looper));
	thread_info info;
	// Polled, as the system may still list the thread for a moment after Quit has returned.
	EXPECT_TRUE(WaitUntil([&] { return get_thread_info(thread, &info) != B_OK; }));
	EXPECT_FALSE(looper->IsLocked());
}

TEST(Looper, ThreadsWaitingForTheLockGetFalseWhenTheLooperQuits)
{
	Journal journal;
	auto* looper = new TestLooper(&journal);
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	const int kWaiters = 4;
	std::atomic<int> started {0};
	std::atomic<int> failed {0};
	std::atomic<int> succeeded {0};
	std::vector<std::thread> waiters;
	for (int i = 0; i < kWaiters; i++) {
		waiters.emplace_back([&] {
			started++;
			// The test holds the lock from before these threads start until it calls Quit, so no
			// waiter can get it in between.
			if (looper->Lock()) {
				succeeded++;
				looper->Unlock();
			} else {
				failed++;
			}
		});
	}
	ASSERT_TRUE(WaitUntil([&] { return started == kWaiters; }));
	snooze(20000);   // let them reach the wait (they fail either way)
	looper->Quit();
	for (auto& waiter : waiters)
		waiter.join();
	EXPECT_EQ(failed, kWaiters);
	EXPECT_EQ(succeeded, 0);
	EXPECT_EQ(journal.destroyed, 1);
}

TEST(Looper, LockIsRecursiveAndExclusive)
{
	Journal journal;
	auto* looper = new TestLooper(&journal);
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	// A zero timeout succeeds here because the thread already owns the lock and merely adds a
	// level.
	ASSERT_EQ(looper->LockWithTimeout(0), B_OK);
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));

	std::atomic<status_t> other {1};
	std::atomic<bool> otherSeesLocked {true};
	std::thread t([&] {
		other = looper->LockWithTimeout(20000);
		// IsLocked answers for the calling thread: it is false here although the test's thread
		// holds the lock at this moment.
		otherSeesLocked = looper->IsLocked();
	});
	t.join();
	EXPECT_EQ(other, B_TIMED_OUT);
	EXPECT_FALSE(otherSeesLocked);

	// While the test holds the lock, the looper cannot dispatch.
	looper->PostMessage(kRecord);
	snooze(20000);
	EXPECT_EQ(journal.Count(), 0u);
	// Two locks were taken, so the first Unlock leaves one level and the looper stays held up
	// until the second.
	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked()) << "one level is still held";
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == 1; }));
	quit_looper(looper);
}

TEST(Looper, NeverRunLooperIsDeletedByQuit)
{
	Journal journal;
	auto* looper = new TestLooper(&journal);
	// There is no thread before Run, yet the queue already accepts messages, as the next check
	// shows.
	EXPECT_EQ(looper->Thread(), -1);
	ASSERT_EQ(looper->PostMessage(kRecord), B_OK) << "queued, never handled";
	ASSERT_TRUE(looper->Lock());
	// With no thread to wait for, Quit deletes the looper directly and the queued record is
	// dropped.
	looper->Quit();
	EXPECT_EQ(journal.destroyed, 1);
	EXPECT_FALSE(BLooper::IsValid(looper));
	EXPECT_EQ(journal.Count(), 0u);
}

TEST(Looper, DetachedCurrentMessageOutlivesItsDispatch)
{
	struct Keeper : BLooper {
		std::atomic<BMessage*> kept {nullptr};
		void MessageReceived(BMessage* message) override
		{
			EXPECT_EQ(CurrentMessage(), message);
			EXPECT_TRUE(message->WasDelivered());
			// Detaching takes the message away from the looper, which would otherwise dispose of
			// it after the dispatch. Whoever detaches it must delete it, as the test does at its
			// end.
			kept = DetachCurrentMessage();
		}
	};
	auto* looper = new Keeper;
	looper->Run();
	BMessage message = valued(kRecord, 5);
	looper->PostMessage(&message);
	ASSERT_TRUE(WaitUntil([&] { return looper->kept.load() != nullptr; }));
	// Copied out before quitting, as the member holding the pointer goes with the looper.
	BMessage* kept = looper->kept;
	quit_looper(looper);
	EXPECT_EQ(kept->GetInt32("value", 0), 5);
	EXPECT_GT(kept->When(), 0);
	delete kept;
}

TEST(Looper, ManyThreadsPostingConcurrentlyLoseNothing)
{
	Journal journal;
	// Room for 16 against 4000 messages in all, so the senders keep running into a full queue and
	// have to wait.
	auto* looper = new TestLooper(&journal, "busy looper", 16);
	looper->Run();
	const int kSenders = 8;
	const int kEach = 500;
	std::vector<std::thread> senders;
	for (int s = 0; s < kSenders; s++) {
		senders.emplace_back([&, s] {
			BMessenger messenger(looper);
			for (int i = 0; i < kEach; i++) {
				// The value encodes sender and position: sender 3 with i = 20 sends 3 * 500 + 20 =
				// 1520, and 1520 / 500 gives back 3.
				BMessage message = valued(kRecord, s * kEach + i);
				ASSERT_EQ(messenger.SendMessage(&message), B_OK);
			}
		});
	}
	for (auto& sender : senders)
		sender.join();
	ASSERT_TRUE(WaitUntil([&] { return journal.Count() == size_t(kSenders * kEach); }));
	// Each sender's messages arrive in the order it sent them.
	std::vector<int32> last(kSenders, -1);
	std::lock_guard<std::mutex> guard(journal.lock);
	for (int32 value : journal.values) {
		int s = value / kEach;
		// Strictly greater also rules out duplicates. Order between different senders is left
		// open, so each is compared only with its own last value.
		EXPECT_GT(value, last[s]);
		last[s] = value;
	}
	// The journal's lock is still held here. That does not stall the quit, since the queue has
	// been emptied and the looper's destructor touches just an atomic.
	quit_looper(looper);
}

TEST(Looper, PostingWhileTheLooperQuitsIsSafe)
{
	for (int round = 0; round < 20; round++) {
		Journal journal;
		auto* looper = new TestLooper(&journal, "short lived", 8);
		looper->Run();
		BMessenger messenger(looper);
		std::vector<std::thread> posters;
		for (int p = 0; p < 3; p++) {
			posters.emplace_back([&] {
				for (;;) {
					status_t status = messenger.SendMessage(kRecord);
					// The only way out of the loop: each poster goes on until the queue is closed
					// to it, so the joins below depend on the quit taking effect.
					if (status == B_BAD_PORT_ID)
						break;
					// The messenger waits for room, so a full queue is no valid answer here, while
					// the direct PostMessage below may well report one.
					ASSERT_EQ(status, B_OK);
					BLooper* raw = looper;
					status = raw->PostMessage(kRecord);
					ASSERT_TRUE(status == B_OK || status == B_WOULD_BLOCK || status == B_BAD_PORT_ID);
				}
			});
		}
		// Sent through the messenger because the posters may have filled the eight places, and
		// PostMessage could then refuse the request.
		ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
		for (auto& poster : posters)
			poster.join();
		// The queue closes when the looper starts to quit; it goes a moment later.
		EXPECT_FALSE(messenger.IsValid());
		// Also keeps the journal of this round alive until the looper's destructor has counted
		// itself.
		EXPECT_TRUE(WaitUntil([&] { return journal.destroyed == 1; }));
	}
}

TEST(Looper, LockOnAQuitLooperFailsWhenANewLooperIsMadeMeanwhile)
{
	// The allocator readily hands a freed block to the next allocation of its
	// size: without care, the new looper sits where the old one was and the
	// stale pointer locks it.
	for (int round = 0; round < 100; round++) {
		Journal journal;
		auto* old = new TestLooper(&journal);
		old->Run();
		quit_looper(old);
		ASSERT_EQ(journal.destroyed, 1);
		Journal freshJournal;
		auto* fresh = new TestLooper(&freshJournal);
		fresh->Run();
		// The old address must not be given to the new looper while stale pointers to it may still
		// be in use; otherwise the calls below would reach the new one.
		EXPECT_NE(static_cast<void*>(fresh), static_cast<void*>(old)) << "round " << round;
		EXPECT_FALSE(old->Lock()) << "round " << round;
		EXPECT_FALSE(BLooper::IsValid(old));
		EXPECT_EQ(old->PostMessage(kRecord), B_BAD_PORT_ID);
		// Shows that the attempt through the stale pointer did not lock the new looper instead.
		EXPECT_FALSE(fresh->IsLocked());
		quit_looper(fresh);
	}
}
