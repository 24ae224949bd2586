// A thread with a message queue. Messages are dispatched one at a time with
// the looper locked.
//
// Lifetime: a looper that quits deletes itself. Quit() on the looper's own
// thread ends the thread after the current message; from another thread it
// asks the thread to end and waits until the looper is gone, first giving up
// the caller's hold on the lock (so a caller that holds it cannot deadlock).
// A looper that was never Run is deleted by Quit() at once. A pointer to a
// looper that has quit may still be passed to Lock(), LockWithTimeout(),
// Unlock(), IsLocked(), PostMessage() and IsValid(): Lock() then returns
// false (also to threads that were waiting for the lock when it quit) and
// PostMessage() B_BAD_PORT_ID. Other members need a live looper. Once a
// looper has begun to quit, only its own thread (and a thread that already
// holds the lock) can still lock it.
//
// Those members find a looper by its address. The memory of a looper made
// with new stays out of reuse until kLooperQuarantine more loopers have been
// deleted, so no new looper takes the address of one that quit within that
// time. The limit: a pointer kept longer than that, or to a looper on the
// stack or in static storage (whose memory is reused at once), may reach a
// new looper at the same address. Messengers find loopers by a token that is
// never reused, and have no such limit: keep a BMessenger, not a pointer, to
// a looper that may quit.
//
// Do not delete a running looper; make it Quit().
#pragma once

#include <memory>
#include <vector>

#include "Handler.h"
#include "OS.h"
#include "SupportDefs.h"

class BMessage;
class BMessenger;

const int32 B_LOOPER_PORT_DEFAULT_CAPACITY = 200;
// Deleted loopers whose memory is held back from reuse.
const size_t kLooperQuarantine = 1024;

namespace kit_private { struct LooperCore; }

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
		int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	~BLooper() override;

	// Message queue, holding at most PortCapacity() messages. PostMessage
	// never waits: a full queue refuses the message at once with
	// B_WOULD_BLOCK (BMessenger::SendMessage can wait for room); a looper
	// that has quit, or is quitting, refuses it with B_BAD_PORT_ID. The
	// message is copied. Without a handler argument the looper itself is the
	// target; a nullptr handler means the preferred handler; a handler of
	// another looper is refused with B_MISMATCHED_VALUES.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

	// B_QUIT_REQUESTED for the looper itself goes to QuitRequested() and, if
	// that agrees, Quit(); everything else to handler->MessageReceived().
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	void MessageReceived(BMessage* message) override;
	BMessage* CurrentMessage() const;
	BMessage* DetachCurrentMessage();

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;   // index 0 is the looper itself
	int32 IndexOf(BHandler* handler) const;
	// The target of messages posted with a nullptr handler (default: the looper).
	void SetPreferredHandler(BHandler* handler);
	BHandler* PreferredHandler() const;

	// Starts the looper's thread. A looper is not locked at construction.
	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();

	// Recursive; false when the looper has quit (also while waiting).
	bool Lock();
	void Unlock();
	bool IsLocked() const;               // by the calling thread
	status_t LockWithTimeout(bigtime_t timeout);
	thread_id LockingThread() const;
	int32 CountLocks() const;

	thread_id Thread() const;
	int32 Priority() const { return fPriority; }
	int32 PortCapacity() const { return fCapacity; }
	int32 CountQueuedMessages() const;
	// Nothing queued and no message being handled (for tests and displays).
	bool IsIdle() const;

	// Is this pointer a looper that is still alive? Safe on a dangling pointer.
	static bool IsValid(const BLooper* looper);

	// The looper that runs on this thread, or nullptr.
	static BLooper* LooperForThread(thread_id thread);

	// Looper memory: see the quarantine above.
	static void* operator new(size_t size);
	static void operator delete(void* pointer, size_t size);

protected:
	// Runs the message loop on the calling thread (BApplication::Run uses it).
	void _RunLoop();
	// Called on the looper's thread after the loop ends, before deletion.
	virtual void _LoopEnded() {}
	// Messages the looper takes itself before dispatch; true when consumed.
	virtual bool _PreDispatch(BMessage* message, BHandler* handler);
	// Queues a message the looper now owns for a handler of this looper
	// (nullptr: the looper itself). With ignoreCapacity the message is queued
	// even when the queue is full (for the kit's own internal messages).
	status_t _Post(BMessage* message, BHandler* handler, bool ignoreCapacity);

private:
	friend class BMessenger;
	friend class BApplication;
	static status_t _ThreadEntry(void* looper);
	// The handler a queued message is for, or nullptr when it has gone.
	BHandler* _ResolveHandler(int32 handlerToken);

	std::shared_ptr<kit_private::LooperCore> fCore;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred;
	BMessage* fCurrentMessage;
	int32 fPriority;
	int32 fCapacity;
	thread_id fThread;
};
