// Something that sends a message to a target when it is invoked: controls,
// list views and menu items are invokers.
//
// The invoker owns its message. Invoke() sends a copy, so fields added to
// Message() later travel in every copy. A target given as a handler that is
// not yet in a looper is resolved when the message is sent.
#pragma once

#include "Messenger.h"
#include "SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	// Takes ownership; nullptr leaves the invoker without a message.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const;
	uint32 Command() const;                 // 0 without a message

	// SetTarget(nullptr) (or an invalid messenger) clears the target: the
	// message then goes to the invoker's default target (for controls and
	// lists: their window).
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const { return true; }
	BHandler* Target(BLooper** looper = nullptr) const;
	BMessenger Messenger() const;           // the target, or the default target

	// Sends a copy of message (nullptr: the invoker's own). B_BAD_VALUE without
	// a message, B_BAD_PORT_ID without a reachable target.
	virtual status_t Invoke(BMessage* message = nullptr);

protected:
	// Where messages go without a target of their own.
	virtual BMessenger _DefaultTarget() const;
	bool _HasTarget() const;
	// Sends *message as it is (already a copy) to the target.
	status_t _Send(BMessage* message) const;

private:
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	BMessage* fMessage;
	BMessenger fMessenger;
	const BHandler* fHandler;       // a handler target not yet in a looper
	const BLooper* fLooper;
};
