/*
 * Holds a message and a target, and sends a copy of the message on Invoke(). The target is kept
 * either as a messenger or, when none could be made yet, as a raw handler and looper pair that is
 * tried again on each use. The pair takes precedence over the messenger, and _DefaultTarget() is
 * consulted last. The invoker owns its message but not the handler or looper.
 */
#include "Invoker.h"

#include "Handler.h"
#include "Looper.h"
#include "Message.h"
#include "OS.h"

BInvoker::BInvoker()
	: fMessage(nullptr), fHandler(nullptr), fLooper(nullptr)
{
}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
	: fMessage(message), fHandler(nullptr), fLooper(nullptr)
{
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
	: fMessage(message), fHandler(nullptr), fLooper(nullptr)
{
	SetTarget(target);
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the message already held must not free it, since the same pointer is stored again
	// below.
	if (message != fMessage)
		delete fMessage;
	fMessage = message;
	return B_OK;
}

BMessage* BInvoker::Message() const
{
	return fMessage;
}

uint32 BInvoker::Command() const
{
	return fMessage ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	// Clearing all three first means a call with two null arguments leaves no target.
	fMessenger = BMessenger();
	fHandler = nullptr;
	fLooper = nullptr;
	if (handler == nullptr && looper == nullptr)
		return B_OK;
	if (handler != nullptr && handler->Looper() == nullptr && looper == nullptr) {
		// Not in a looper yet (a view before its window): resolve later.
		fHandler = handler;
		return B_OK;
	}
	status_t result = B_OK;
	fMessenger = BMessenger(handler, looper, &result);
	// A failed messenger is not reported; the pair is kept so that Messenger() can build one
	// later.
	if (result != B_OK) {
		fHandler = handler;
		fLooper = looper;
	}
	return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fHandler = nullptr;
	fLooper = nullptr;
	fMessenger = messenger;
	return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	if (fHandler != nullptr || fLooper != nullptr) {
		// When fLooper is null, the test above guarantees fHandler is not.
		if (looper)
			*looper = fLooper ? const_cast<BLooper*>(fLooper) : fHandler->Looper();
		return const_cast<BHandler*>(fHandler);
	}
	if (fMessenger.IsValid())
		return fMessenger.Target(looper);
	BMessenger fallback = _DefaultTarget();
	return fallback.Target(looper);
}

BMessenger BInvoker::Messenger() const
{
	if (fHandler != nullptr || fLooper != nullptr)
		return BMessenger(fHandler, fLooper);
	if (fMessenger.IsValid())
		return fMessenger;
	return _DefaultTarget();
}

bool BInvoker::_HasTarget() const
{
	return fHandler != nullptr || fLooper != nullptr || fMessenger.IsValid();
}

BMessenger BInvoker::_DefaultTarget() const
{
	return BMessenger();
}

status_t BInvoker::_Send(BMessage* message) const
{
	// Resolved at each send, so a handler that has joined a looper since SetTarget() is found now.
	BMessenger target = Messenger();
	if (!target.IsValid())
		return B_BAD_PORT_ID;
	// A looper sending to itself must not wait for room in its own queue.
	BLooper* looper = nullptr;
	target.Target(&looper);
	bool self = looper != nullptr && looper->Thread() == find_thread(nullptr);
	return target.SendMessage(message, (BHandler*)nullptr, self ? 0 : B_INFINITE_TIMEOUT);
}

status_t BInvoker::Invoke(BMessage* message)
{
	BMessage* source = message ? message : fMessage;
	if (source == nullptr)
		return B_BAD_VALUE;
	// Sending works on a copy, so the stored message stays here for the next Invoke().
	BMessage copy(*source);
	return _Send(&copy);
}
