// Internal to the application kit: the part of a looper that outlives it, and
// the registry that maps pointers and tokens to live loopers and handlers.
//
// A looper's lock state and queue live in a LooperCore held by shared
// pointers. Anyone who reaches a looper through a raw pointer (Lock,
// PostMessage, IsValid) or a token (BMessenger) first asks the registry for
// the core; the registry drops a looper before its memory is freed, and a
// thread already waiting in the core's lock sees the core marked dead. So a
// dangling looper pointer or a stale messenger is never dereferenced.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "OS.h"
#include "SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

namespace kit_private {

// The handler token that stands for a looper's preferred handler.
const int32 kPreferredHandlerToken = -1;

struct QueuedMessage {
	BMessage* message;
	int32 handlerToken;
};

struct LooperCore {
	LooperCore(int32 token, BLooper* looper, int32 capacity)
		: token(token), looper(looper), capacity(capacity)
	{
	}

	const int32 token;
	BLooper* const looper;   // dereferenced only while the core is registered
	const int32 capacity;
	std::atomic<thread_id> thread {-1};

	// The looper's lock: recursive, owned by one thread.
	std::mutex lockMutex;
	std::condition_variable lockFree;
	thread_id owner = -1;
	int32 count = 0;
	bool dead = false;
	// Set when the looper starts to quit: from then on only its own thread
	// and a thread that holds the lock already may take it.
	bool quitting = false;
	// The thread still building the looper: the one that registered it as a
	// window before it ran, until it runs, that thread's current message
	// ends or that thread ends (-1: none). The application's quit waits for
	// it, so that no window goes away under the code still making it.
	thread_id builder = -1;

	// With waitBuilt, also waits while another thread builds the looper.
	status_t Lock(bigtime_t timeout, bool waitBuilt = false);
	void Unlock();
	// Gives up every nesting level the calling thread holds; returns how many.
	int32 UnlockAll();
	bool HeldByCaller();
	void EndBuilding();

	// The queue.
	std::mutex queueMutex;
	std::condition_variable queueChanged;   // a message came, or the loop must end
	std::condition_variable roomFreed;      // a message left, or the queue closed
	std::condition_variable loopFinished;
	std::deque<QueuedMessage> queue;
	bool closed = false;          // refuses new messages
	bool quitRequested = false;   // the loop ends at its next turn
	bool dispatching = false;
	bool finished = false;        // the looper's thread is done with the looper

	// Takes ownership of message. timeout 0: refuse at once when full.
	status_t Post(BMessage* message, int32 handlerToken, bool ignoreCapacity, bigtime_t timeout);
	// Moves messages from the front of the list while there is room (never
	// waits); see BMessenger::SendMessages.
	status_t PostMoving(std::deque<BMessage>* messages, int32 handlerToken, size_t* sent);
	void RequestQuit();
	void MarkFinished();
	void WaitFinished();
};

// The calling thread builds the looper from now on, if it has not run yet.
void BeginBuilding(const std::shared_ptr<LooperCore>& core);
// Every looper the calling thread builds is built: at the end of each message
// a looper handles, and when a thread ends.
void EndBuildingOnThisThread();

struct HandlerEntry {
	BHandler* handler;
	int32 looperToken;   // -1 while in no looper
};

class LooperRegistry {
public:
	static LooperRegistry& Get();

	void AddLooper(const std::shared_ptr<LooperCore>& core);
	void RemoveLooper(const BLooper* looper);
	std::shared_ptr<LooperCore> CoreFor(const BLooper* looper);
	std::shared_ptr<LooperCore> CoreForToken(int32 token);
	void SetLooperThread(const std::shared_ptr<LooperCore>& core, thread_id thread);
	BLooper* LooperForThread(thread_id thread);

	// The core of be_app while there is one, for threads that must not read
	// be_app itself: a plain pointer, set and cleared by whichever thread
	// makes and deletes the application.
	void SetApplication(const std::shared_ptr<LooperCore>& core);
	std::shared_ptr<LooperCore> Application();

	int32 AddHandler(BHandler* handler);
	void RemoveHandler(int32 token);
	void SetHandlerLooper(int32 token, int32 looperToken);
	// The handler with this token if it belongs to the looper, else nullptr.
	BHandler* HandlerIn(int32 token, int32 looperToken);

private:
	std::mutex fLock;
	std::unordered_map<const BLooper*, std::shared_ptr<LooperCore>> fByPointer;
	std::unordered_map<int32, std::shared_ptr<LooperCore>> fByToken;
	std::unordered_map<thread_id, std::shared_ptr<LooperCore>> fByThread;
	std::unordered_map<int32, HandlerEntry> fHandlers;
	std::shared_ptr<LooperCore> fApplication;
	int32 fNextToken = 1;
};

} // namespace kit_private
