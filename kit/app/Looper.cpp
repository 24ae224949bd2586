// BLooper, its shared core and the registry of live loopers and handlers.
#include "Looper.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <new>
#include <pthread.h>
#include <utility>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#else
// Without the sanitizer both macros still evaluate their arguments, so variables passed to them
// count as used.
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

#include "Message.h"
#include "LooperCore.h"

using kit_private::kPreferredHandlerToken;
using kit_private::LooperCore;
using kit_private::QueuedMessage;
using kit_private::LooperRegistry;

// ---- the core ----

namespace {

std::chrono::steady_clock::time_point deadline_after(bigtime_t timeout)
{
	// Far-off deadlines are clamped so that the addition cannot overflow.
	const bigtime_t kYear = 365LL * 24 * 3600 * 1000000;
	// A timeout of 250000 gives a deadline 250 ms from now. Anything above 31,536,000,000,000
	// microseconds is cut to that year. Callers handle B_INFINITE_TIMEOUT before they get here.
	return std::chrono::steady_clock::now() + std::chrono::microseconds(min_c(timeout, kYear));
}

} // namespace

// Takes the looper lock, which nests: the owner just raises the count, even after a quit was
// requested. With waitBuilt, other threads also wait until the building thread is done. A zero or
// negative timeout tries once and returns B_WOULD_BLOCK.
status_t LooperCore::Lock(bigtime_t timeout, bool waitBuilt)
{
	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> guard(lockMutex);
	if (owner == self && !dead) {
		count++;
		return B_OK;
	}
	// Once quitting is set, new owners are turned away except for the loop thread, which still
	// needs the lock to finish and delete the looper.
	auto refused = [&] { return dead || (quitting && thread.load() != self); };
	if (refused())
		return B_BAD_VALUE;
	auto free = [&] { return owner == -1 && (!waitBuilt || builder == -1 || builder == self); };
	auto freeOrRefused = [&] { return free() || refused(); };
	if (!freeOrRefused()) {
		if (timeout <= 0)
			return B_WOULD_BLOCK;
		if (timeout == B_INFINITE_TIMEOUT)
			lockFree.wait(guard, freeOrRefused);
		else if (!lockFree.wait_until(guard, deadline_after(timeout), freeOrRefused))
			return B_TIMED_OUT;
	}
	// The wait also ends on refusal, so waking up does not mean the lock is free to take. A thread
	// that waited while the looper was destroyed leaves here.
	if (refused())
		return B_BAD_VALUE;
	owner = self;
	count = 1;
	return B_OK;
}

void LooperCore::Unlock()
{
	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> guard(lockMutex);
	if (owner != self)
		return;
	// After two Lock() calls the first Unlock() brings the count to 1 and keeps the lock; the
	// second one frees it.
	if (--count > 0)
		return;
	owner = -1;
	guard.unlock();
	// Waiters have different conditions, since some also wait for the builder. Waking a single one
	// could pick a thread that cannot go on while another that could stays asleep.
	lockFree.notify_all();
}

// Drops the lock however deeply it is nested and returns that depth: 3 after three Lock() calls, 0
// if the caller is not the owner. Quit() uses it so that the loop thread can get the lock.
int32 LooperCore::UnlockAll()
{
	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> guard(lockMutex);
	if (owner != self)
		return 0;
	int32 held = count;
	owner = -1;
	count = 0;
	guard.unlock();
	lockFree.notify_all();
	return held;
}

bool LooperCore::HeldByCaller()
{
	thread_id self = find_thread(nullptr);
	std::lock_guard<std::mutex> guard(lockMutex);
	return owner == self;
}

void LooperCore::EndBuilding()
{
	{
		std::lock_guard<std::mutex> guard(lockMutex);
		if (builder == -1)
			return;
		builder = -1;
	}
	lockFree.notify_all();
}

namespace {

// The loopers a thread builds. Kept through a plain pointer, so that the
// threads that never build (most of them) register nothing to run when they
// end; a thread that has built has its list ended by the key's destructor.
typedef std::vector<std::weak_ptr<LooperCore>> BuildingLoopers;

thread_local BuildingLoopers* sBuilding = nullptr;

void end_building(BuildingLoopers* building)
{
	BuildingLoopers ending;
	// The list is emptied before the cores are told, so the thread's list is ready for new
	// loopers. The weak pointers let a core that has gone meanwhile be skipped.
	ending.swap(*building);
	for (std::weak_ptr<LooperCore>& weak : ending) {
		if (std::shared_ptr<LooperCore> core = weak.lock())
			core->EndBuilding();
	}
}

void end_building_at_thread_end(void* data)
{
	BuildingLoopers* building = static_cast<BuildingLoopers*>(data);
	end_building(building);
	sBuilding = nullptr;
	delete building;
}

pthread_key_t building_key()
{
	// The first caller creates the key; initialization of a function static is thread-safe, so
	// threads building at the same time share one key.
	static pthread_key_t key = [] {
		pthread_key_t made;
		pthread_key_create(&made, end_building_at_thread_end);
		return made;
	}();
	return key;
}

}   // namespace

// Marks the calling thread as the builder of a looper that has not been started, and remembers it
// for EndBuildingOnThisThread() or the thread's end. A looper that runs or is dead is left alone,
// as its builder would hold up Lock() calls with waitBuilt for no reason.
void kit_private::BeginBuilding(const std::shared_ptr<LooperCore>& core)
{
	thread_id self = find_thread(nullptr);
	{
		std::lock_guard<std::mutex> guard(core->lockMutex);
		if (core->thread.load() >= 0 || core->dead)
			return;
		core->builder = self;
	}
	if (sBuilding == nullptr) {
		sBuilding = new BuildingLoopers;
		// The key's destructor runs at thread end only for a value that is not null, so setting it
		// here is what arranges the cleanup for this thread.
		pthread_setspecific(building_key(), sBuilding);
	}
	sBuilding->push_back(core);
}

void kit_private::EndBuildingOnThisThread()
{
	if (sBuilding != nullptr && !sBuilding->empty())
		end_building(sBuilding);
}

status_t LooperCore::Post(BMessage* message, int32 handlerToken, bool ignoreCapacity,
	bigtime_t timeout)
{
	// The message belongs to this call from here on, so each early return deletes it. Only the
	// push into the queue hands it over.
	std::unique_ptr<BMessage> owned(message);
	std::unique_lock<std::mutex> guard(queueMutex);
	// A post with ignoreCapacity can take the queue past its capacity, so the test must be "at
	// least" and not "equal".
	auto full = [&] { return static_cast<int32>(queue.size()) >= capacity; };
	auto roomOrClosed = [&] { return closed || !full(); };
	if (!closed && !ignoreCapacity && full()) {
		// Waiting makes no sense where only this thread could make room: the
		// looper's own thread, or a thread that holds the looper's lock.
		bool canWait = timeout > 0 && thread.load() != find_thread(nullptr);
		if (canWait) {
			// HeldByCaller() takes lockMutex, so queueMutex is let go first and the two are not
			// nested. The queue may change in between, which is why room is tested again below.
			guard.unlock();
			canWait = !HeldByCaller();
			guard.lock();
		}
		if (!canWait) {
			if (!roomOrClosed())
				return B_WOULD_BLOCK;
		} else if (timeout == B_INFINITE_TIMEOUT) {
			roomFreed.wait(guard, roomOrClosed);
		} else if (!roomFreed.wait_until(guard, deadline_after(timeout), roomOrClosed)) {
			return B_TIMED_OUT;
		}
	}
	// A quit wakes the waiting senders as well, and they end here with their message deleted.
	if (closed)
		return B_BAD_PORT_ID;
	owned->fWhen = system_time();
	queue.push_back(QueuedMessage {owned.release(), handlerToken});
	guard.unlock();
	queueChanged.notify_one();
	return B_OK;
}

// Moves messages from the front of the list until it is empty or the queue is full; the rest stay
// with the caller. With a capacity of 100 and 98 queued, a list of 5 gives *sent = 2, leaves 3 and
// returns B_WOULD_BLOCK. On a closed queue the list and *sent are untouched.
status_t LooperCore::PostMoving(std::deque<BMessage>* messages, int32 handlerToken, size_t* sent)
{
	size_t moved = 0;
	bool full = false;
	{
		std::lock_guard<std::mutex> guard(queueMutex);
		if (closed)
			return B_BAD_PORT_ID;
		bigtime_t now = system_time();
		while (!messages->empty()) {
			if (static_cast<int32>(queue.size()) >= capacity) {
				full = true;
				break;
			}
			BMessage* message = new BMessage(std::move(messages->front()));
			message->fWhen = now;
			queue.push_back(QueuedMessage {message, handlerToken});
			messages->pop_front();
			moved++;
		}
	}
	if (moved > 0)
		queueChanged.notify_one();
	if (sent != nullptr)
		*sent = moved;
	return full ? B_WOULD_BLOCK : B_OK;
}

// Closes the queue before refusing the lock, taking the two mutexes one after the other. The
// notifications reach the loop, senders waiting for room and threads waiting for the lock, so that
// they see the new state.
void LooperCore::RequestQuit()
{
	{
		std::lock_guard<std::mutex> guard(queueMutex);
		closed = true;
		quitRequested = true;
	}
	queueChanged.notify_all();
	roomFreed.notify_all();
	{
		std::lock_guard<std::mutex> guard(lockMutex);
		quitting = true;
	}
	lockFree.notify_all();
}

void LooperCore::MarkFinished()
{
	{
		std::lock_guard<std::mutex> guard(queueMutex);
		finished = true;
	}
	loopFinished.notify_all();
}

// The flag is kept under queueMutex, so a caller that comes after MarkFinished() returns at once.
// The caller needs its own reference to the core, because the looper is deleted by then.
void LooperCore::WaitFinished()
{
	std::unique_lock<std::mutex> guard(queueMutex);
	loopFinished.wait(guard, [&] { return finished; });
}

// ---- the registry ----

LooperRegistry& LooperRegistry::Get()
{
	// Never destroyed: loopers may still go while static objects do at exit.
	static LooperRegistry* registry = new LooperRegistry;
	return *registry;
}

void LooperRegistry::AddLooper(const std::shared_ptr<LooperCore>& core)
{
	std::lock_guard<std::mutex> guard(fLock);
	fByPointer[core->looper] = core;
	fByToken[core->token] = core;
}

void LooperRegistry::RemoveLooper(const BLooper* looper)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto it = fByPointer.find(looper);
	if (it == fByPointer.end())
		return;
	// This reference keeps the core alive after the map entry is erased, as its token and thread
	// are still needed.
	std::shared_ptr<LooperCore> core = it->second;
	fByPointer.erase(it);
	fByToken.erase(core->token);
	thread_id thread = core->thread.load();
	auto byThread = fByThread.find(thread);
	// The entry is erased only if it is still this core's, so another looper registered under the
	// same thread id keeps its own.
	if (byThread != fByThread.end() && byThread->second == core)
		fByThread.erase(byThread);
}

std::shared_ptr<LooperCore> LooperRegistry::CoreFor(const BLooper* looper)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto it = fByPointer.find(looper);
	return it == fByPointer.end() ? nullptr : it->second;
}

std::shared_ptr<LooperCore> LooperRegistry::CoreForToken(int32 token)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto it = fByToken.find(token);
	return it == fByToken.end() ? nullptr : it->second;
}

// Swaps the core's thread and updates the thread map under one lock. A negative thread removes the
// old entry without adding a new one.
void LooperRegistry::SetLooperThread(const std::shared_ptr<LooperCore>& core, thread_id thread)
{
	std::lock_guard<std::mutex> guard(fLock);
	thread_id old = core->thread.exchange(thread);
	auto it = fByThread.find(old);
	if (it != fByThread.end() && it->second == core)
		fByThread.erase(it);
	if (thread >= 0)
		fByThread[thread] = core;
}

BLooper* LooperRegistry::LooperForThread(thread_id thread)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto it = fByThread.find(thread);
	return it == fByThread.end() ? nullptr : it->second->looper;
}

void LooperRegistry::SetApplication(const std::shared_ptr<LooperCore>& core)
{
	std::lock_guard<std::mutex> guard(fLock);
	fApplication = core;
}

std::shared_ptr<LooperCore> LooperRegistry::Application()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fApplication;
}

int32 LooperRegistry::AddHandler(BHandler* handler)
{
	std::lock_guard<std::mutex> guard(fLock);
	int32 token = fNextToken++;
	fHandlers[token] = kit_private::HandlerEntry {handler, -1};
	return token;
}

void LooperRegistry::RemoveHandler(int32 token)
{
	std::lock_guard<std::mutex> guard(fLock);
	fHandlers.erase(token);
}

void LooperRegistry::SetHandlerLooper(int32 token, int32 looperToken)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto it = fHandlers.find(token);
	if (it != fHandlers.end())
		it->second.looperToken = looperToken;
}

// Finds a handler only while it belongs to the given looper. If a message is queued for handler 7
// in looper 3 and the handler then moves to looper 5, the lookup in 3 gives null and the loop
// drops the message.
BHandler* LooperRegistry::HandlerIn(int32 token, int32 looperToken)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto it = fHandlers.find(token);
	if (it == fHandlers.end() || it->second.looperToken != looperToken)
		return nullptr;
	return it->second.handler;
}

// ---- BLooper ----

BLooper::BLooper(const char* name, int32 priority, int32 portCapacity)
	: BHandler(name),
	  fPreferred(nullptr),
	  fCurrentMessage(nullptr),
	  fPriority(priority),
	  fCapacity(portCapacity > 0 ? portCapacity : B_LOOPER_PORT_DEFAULT_CAPACITY),
	  fThread(-1)
{
	fCore = std::make_shared<LooperCore>(Token(), this, fCapacity);
	fLooper = this;
	// The looper is its own first handler, so CountHandlers() starts at 1. RemoveHandler() refuses
	// the looper itself, which keeps it at index 0.
	fHandlers.push_back(this);
	LooperRegistry::Get().SetHandlerLooper(Token(), Token());
	LooperRegistry::Get().AddLooper(fCore);
}

BLooper::~BLooper()
{
	// From here on the looper is unknown: Lock() and PostMessage() fail, and
	// threads waiting for the lock wake up and fail too.
	LooperRegistry::Get().RemoveLooper(this);
	std::deque<QueuedMessage> left;
	{
		std::lock_guard<std::mutex> guard(fCore->queueMutex);
		fCore->closed = true;
		fCore->quitRequested = true;
		// The queue is taken out under the mutex and its messages are deleted after it is
		// released, so no message destructor runs with the mutex held.
		left.swap(fCore->queue);
	}
	fCore->roomFreed.notify_all();
	fCore->queueChanged.notify_all();
	for (QueuedMessage& queued : left)
		delete queued.message;
	{
		std::lock_guard<std::mutex> guard(fCore->lockMutex);
		fCore->dead = true;
		fCore->owner = -1;
		fCore->count = 0;
	}
	fCore->lockFree.notify_all();

	// Handlers are detached, not deleted. Clearing fLooper keeps their destructors from calling
	// back into a looper that is gone.
	for (BHandler* handler : fHandlers) {
		if (handler == this)
			continue;
		handler->fLooper = nullptr;
		LooperRegistry::Get().SetHandlerLooper(handler->Token(), -1);
	}
	fHandlers.clear();
	fLooper = nullptr;
	delete fCurrentMessage;
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

status_t BLooper::PostMessage(BMessage* message)
{
	// The core is looked up by the pointer's value, without reading the object, so a looper that
	// has gone yields B_BAD_PORT_ID.
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(this);
	if (!core)
		return B_BAD_PORT_ID;
	if (message == nullptr)
		return B_BAD_VALUE;
	// The looper itself is the target here, whatever the preferred handler. The overload below
	// sends to the preferred handler when given none. Neither waits: a full queue returns
	// B_WOULD_BLOCK.
	return core->Post(new BMessage(*message), core->token, false, 0);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

// Replies are not delivered anywhere: replyTo is accepted and ignored.
status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(this);
	if (!core)
		return B_BAD_PORT_ID;
	if (message == nullptr)
		return B_BAD_VALUE;
	// A handler given here must be alive; only the looper may be gone.
	int32 token = kPreferredHandlerToken;
	if (handler != nullptr) {
		if (handler->Looper() != this)
			return B_MISMATCHED_VALUES;
		token = handler->Token();
	}
	return core->Post(new BMessage(*message), token, false, 0);
}

// Takes ownership of the message, unlike PostMessage(), which queues a copy. A handler of another
// looper has it deleted here; other failures have it deleted by the core.
status_t BLooper::_Post(BMessage* message, BHandler* handler, bool ignoreCapacity)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	int32 token = Token();
	if (handler != nullptr) {
		if (handler->Looper() != this) {
			delete message;
			return B_MISMATCHED_VALUES;
		}
		token = handler->Token();
	}
	return fCore->Post(message, token, ignoreCapacity, 0);
}

// Runs on the loop thread with the looper locked. The preferred handler is looked up at delivery,
// so a change made after posting still applies to queued messages.
BHandler* BLooper::_ResolveHandler(int32 handlerToken)
{
	if (handlerToken == kPreferredHandlerToken)
		return PreferredHandler();
	if (handlerToken == Token())
		return this;
	return LooperRegistry::Get().HandlerIn(handlerToken, Token());
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr || handler == nullptr)
		return;
	// Only a quit request aimed at the looper itself starts the quit; sent to another handler it
	// is an ordinary message. On the loop thread Quit() just sets flags, so returning into this
	// object is still fine.
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message) {}

BMessage* BLooper::CurrentMessage() const
{
	return fCurrentMessage;
}

// The caller takes over the message. The loop later deletes fCurrentMessage, which is null by
// then, so the detached message survives the dispatch.
BMessage* BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	fCurrentMessage = nullptr;
	return message;
}

// A handler already in a looper stays where it is.
void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->fLooper != nullptr)
		return;
	handler->fLooper = this;
	fHandlers.push_back(handler);
	LooperRegistry::Get().SetHandlerLooper(handler->Token(), Token());
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this || handler->fLooper != this)
		return false;
	for (auto it = fHandlers.begin(); it != fHandlers.end(); ++it) {
		if (*it == handler) {
			fHandlers.erase(it);
			break;
		}
	}
	handler->fLooper = nullptr;
	// Delivery falls back to the looper itself, so later messages for the preferred handler do not
	// reach the removed one.
	if (fPreferred == handler)
		fPreferred = nullptr;
	LooperRegistry::Get().SetHandlerLooper(handler->Token(), -1);
	return true;
}

int32 BLooper::CountHandlers() const
{
	return static_cast<int32>(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return nullptr;
	return fHandlers[index];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	for (size_t i = 0; i < fHandlers.size(); i++) {
		if (fHandlers[i] == handler)
			return static_cast<int32>(i);
	}
	return -1;
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	if (handler != nullptr && handler->Looper() != this)
		return;
	fPreferred = handler;
}

BHandler* BLooper::PreferredHandler() const
{
	return fPreferred != nullptr ? fPreferred : const_cast<BLooper*>(this);
}

thread_id BLooper::Run()
{
	if (fThread >= 0)
		return B_BAD_THREAD_STATE;
	const char* name = Name()[0] != '\0' ? Name() : "looper";
	thread_id thread = spawn_thread(_ThreadEntry, name, fPriority, this);
	if (thread < 0)
		return thread;
	fThread = thread;
	// The thread is registered before it is resumed, so Thread() and LooperForThread() already
	// answer correctly when the first message is handled.
	LooperRegistry::Get().SetLooperThread(fCore, thread);
	// Running, it is built: the application's quit may have it now (and
	// does not touch this object before its thread ends).
	fCore->EndBuilding();
	resume_thread(thread);
	return thread;
}

status_t BLooper::_ThreadEntry(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	// The core must outlive the looper: MarkFinished() comes after the delete, so a thread waiting
	// in Quit() returns only when the object is gone.
	std::shared_ptr<LooperCore> core = looper->fCore;
	looper->_RunLoop();
	// Hold the lock while the looper goes, so no one else is inside it;
	// ~BLooper marks the core dead and wakes anyone waiting.
	core->Lock(B_INFINITE_TIMEOUT);
	looper->_LoopEnded();
	delete looper;
	core->MarkFinished();
	return B_OK;
}

void BLooper::_RunLoop()
{
	std::shared_ptr<LooperCore> core = fCore;
	for (;;) {
		QueuedMessage next;
		{
			std::unique_lock<std::mutex> guard(core->queueMutex);
			core->dispatching = false;
			core->queueChanged.wait(guard,
				[&] { return core->quitRequested || !core->queue.empty(); });
			if (core->quitRequested)
				break;
			next = core->queue.front();
			core->queue.pop_front();
			// Set in the same locked section as the pop. Otherwise IsIdle() could see an empty
			// queue and no dispatch while this message is still to be handled.
			core->dispatching = true;
		}
		core->roomFreed.notify_one();

		// The handler is resolved after locking, since handlers are added and removed under this
		// lock and could otherwise go between lookup and delivery.
		core->Lock(B_INFINITE_TIMEOUT);
		bool quit;
		{
			std::lock_guard<std::mutex> guard(core->queueMutex);
			// A quit may have come while this thread waited for the lock. The message already
			// popped is then deleted without delivery.
			quit = core->quitRequested;
		}
		BHandler* handler = quit ? nullptr : _ResolveHandler(next.handlerToken);
		if (handler == nullptr) {
			delete next.message;
		} else {
			next.message->fDelivered = true;
			fCurrentMessage = next.message;
			// A true result from _PreDispatch() means the message is dealt with and skips
			// DispatchMessage().
			if (!_PreDispatch(next.message, handler))
				DispatchMessage(next.message, handler);
			delete fCurrentMessage;
			fCurrentMessage = nullptr;
			std::lock_guard<std::mutex> guard(core->queueMutex);
			// Read again because the handler may have called Quit(), which on this thread returns
			// at once and relies on the loop to stop.
			quit = core->quitRequested;
		}
		// A window this message made and did not show is complete now.
		kit_private::EndBuildingOnThisThread();
		core->Unlock();
		if (quit)
			break;
	}
	std::lock_guard<std::mutex> guard(core->queueMutex);
	core->dispatching = false;
}

bool BLooper::_PreDispatch(BMessage* message, BHandler* handler)
{
	return false;
}

// Ends the looper in one of three ways: a looper that never ran is deleted here, the loop thread
// only asks its loop to stop, and another thread waits until the loop thread has deleted the
// object. The local core stays valid through all of them.
void BLooper::Quit()
{
	std::shared_ptr<LooperCore> core = fCore;
	thread_id thread = core->thread.load();
	if (thread < 0) {
		// Never run: nothing to stop, just go (with the lock, so no one is inside).
		core->Lock(B_INFINITE_TIMEOUT);
		core->RequestQuit();
		delete this;
		return;
	}
	core->RequestQuit();
	if (thread == find_thread(nullptr))
		return;   // the loop ends after the current message and deletes the looper
	// The loop thread needs the lock to finish. A caller that kept even one nested lock would wait
	// for it forever.
	core->UnlockAll();
	core->WaitFinished();
}

bool BLooper::QuitRequested()
{
	return true;
}

bool BLooper::Lock()
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(this);
	return core && core->Lock(B_INFINITE_TIMEOUT) == B_OK;
}

void BLooper::Unlock()
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(this);
	if (core)
		core->Unlock();
}

bool BLooper::IsLocked() const
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(this);
	return core && core->HeldByCaller();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(this);
	if (!core)
		return B_BAD_VALUE;
	return core->Lock(timeout);
}

thread_id BLooper::LockingThread() const
{
	// Reads the core through the object, so unlike Lock() this needs a live looper. The result is
	// -1 while nobody holds the lock.
	std::lock_guard<std::mutex> guard(fCore->lockMutex);
	return fCore->owner;
}

int32 BLooper::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fCore->lockMutex);
	return fCore->count;
}

thread_id BLooper::Thread() const
{
	return fCore->thread.load();
}

int32 BLooper::CountQueuedMessages() const
{
	std::lock_guard<std::mutex> guard(fCore->queueMutex);
	return static_cast<int32>(fCore->queue.size());
}

bool BLooper::IsIdle() const
{
	std::lock_guard<std::mutex> guard(fCore->queueMutex);
	return fCore->queue.empty() && !fCore->dispatching;
}

bool BLooper::IsValid(const BLooper* looper)
{
	return looper != nullptr && LooperRegistry::Get().CoreFor(looper) != nullptr;
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
	return LooperRegistry::Get().LooperForThread(thread);
}

// ---- looper memory ----

namespace {

// Holds the memory of deleted loopers for a while. As long as a block is here its address cannot
// go to a new looper, so a stale pointer finds nothing in the registry instead of a stranger.
struct Quarantine {
	std::mutex lock;
	std::deque<std::pair<void*, size_t>> blocks;   // oldest first
};

Quarantine& quarantine()
{
	// Never destroyed: loopers may be deleted while static objects go at exit.
	static Quarantine* held = new Quarantine;
	return *held;
}

} // namespace

void* BLooper::operator new(size_t size)
{
	return ::operator new(size);
}

void BLooper::operator delete(void* pointer, size_t size)
{
	if (pointer == nullptr)
		return;
	// Held memory is still use-after-free to the address sanitizer.
	ASAN_POISON_MEMORY_REGION(pointer, size);
	std::pair<void*, size_t> released {nullptr, 0};
	{
		Quarantine& held = quarantine();
		std::lock_guard<std::mutex> guard(held.lock);
		held.blocks.emplace_back(pointer, size);
		// Once the limit is passed, each new block pushes out the oldest one. It is given back
		// after the mutex is released, and unpoisoned first so that the allocator may reuse it.
		if (held.blocks.size() > kLooperQuarantine) {
			released = held.blocks.front();
			held.blocks.pop_front();
		}
	}
	if (released.first != nullptr) {
		ASAN_UNPOISON_MEMORY_REGION(released.first, released.second);
		::operator delete(released.first);
	}
}
