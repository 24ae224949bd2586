// A thread with a message queue. Messages are dispatched one at a time with
// the looper locked.
//
// Lifetime: a looper that quits deletes itself. Quit() on the looper's own
// thread ends the thread after the current message; from another thread it
// asks the thread to end and waits for it. A pointer to a looper that has
// quit may still be passed to Lock(), which then returns false.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "Handler.h"
#include "OS.h"
#include "SupportDefs.h"

class BMessage;
class BMessenger;

const int32 B_LOOPER_PORT_DEFAULT_CAPACITY = 200;

namespace kit_private { struct LooperCore; }

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
		int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	virtual ~BLooper();

	// Message queue. A full queue refuses the message with B_WOULD_BLOCK; a
	// looper that has quit refuses it with B_BAD_PORT_ID. The message is copied.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = NULL);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = NULL);

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	BMessage* CurrentMessage() const;
	BMessage* DetachCurrentMessage();

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;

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

	// Is this pointer a looper that is still alive? Safe on a dangling pointer.
	static bool IsValid(const BLooper* looper);

	// The looper whose thread is the calling thread, or NULL.
	static BLooper* LooperForThread(thread_id thread);

protected:
	// Runs the message loop on the calling thread (BApplication::Run uses it).
	void _RunLoop();
	// Called on the looper's thread after the loop ends, before deletion.
	virtual void _LoopEnded() {}
	// Messages the looper takes itself before dispatch; true when consumed.
	virtual bool _PreDispatch(BMessage* message, BHandler* handler);

private:
	friend class BMessenger;
	friend struct kit_private::LooperCore;
	static status_t _ThreadEntry(void* looper);
	status_t _Post(BMessage* message, int32 handlerToken, bool ignoreCapacity);

	std::shared_ptr<kit_private::LooperCore> fCore;
	std::vector<BHandler*> fHandlers;
	BMessage* fCurrentMessage;
	int32 fPriority;
	int32 fCapacity;
	thread_id fThread;
};
