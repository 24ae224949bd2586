// An address of a handler in a looper that stays safe to use after the
// target is gone: sending then fails with B_BAD_PORT_ID.
#pragma once

#include <cstddef>
#include <deque>

#include "SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
	BMessenger();
	// With handler nullptr the target is the looper's preferred handler (the looper).
	BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
	BMessenger(const BMessenger& other) noexcept;
	~BMessenger();

	BMessenger& operator=(const BMessenger& other) noexcept;
	bool operator==(const BMessenger& other) const;

	bool IsValid() const;   // false once the target has quit or left its looper
	bool IsTargetLocal() const { return true; }
	BHandler* Target(BLooper** looper) const;   // nullptr handlers when gone
	bool LockTarget() const;
	// B_WOULD_BLOCK (timeout 0) or B_TIMED_OUT while another thread holds the
	// lock; B_BAD_PORT_ID once the target has quit.
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// The message is copied. B_BAD_PORT_ID when the looper has quit (or is
	// quitting), B_BAD_HANDLER when the handler has left it. A full queue is
	// waited on for up to timeout (0: B_WOULD_BLOCK at once; B_TIMED_OUT when
	// the time runs out) -- except by the looper's own thread or a thread
	// holding its lock, which get B_WOULD_BLOCK at once instead of a
	// deadlock. Replies are not delivered: replyTo is ignored.
	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	// Moves messages from the front of the list into the target's queue, in
	// order and as many as it has room for, without waiting and without a
	// copy; those moved leave the list and are counted in sent. B_OK when
	// the list is empty at the end, B_WOULD_BLOCK when the queue is full
	// first, else an error of SendMessage (nothing moved). For a sender
	// that keeps a backlog of its own (the node monitor).
	status_t SendMessages(std::deque<BMessage>* messages, size_t* sent = nullptr) const;

private:
	friend class BMessage;
	int32 fLooperToken;
	int32 fHandlerToken;   // -1: the looper itself
};
