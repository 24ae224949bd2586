#include "Invoker.h"

#include "Handler.h"
#include "Looper.h"
#include "Message.h"
#include "OS.h"

BInvoker::BInvoker()
	: fMessage(NULL), fHandler(NULL), fLooper(NULL)
{
}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
	: fMessage(message), fHandler(NULL), fLooper(NULL)
{
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
	: fMessage(message), fHandler(NULL), fLooper(NULL)
{
	SetTarget(target);
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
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
	fMessenger = BMessenger();
	fHandler = NULL;
	fLooper = NULL;
	if (handler == NULL && looper == NULL)
		return B_OK;
	if (handler != NULL && handler->Looper() == NULL && looper == NULL) {
		// Not in a looper yet (a view before its window): resolve later.
		fHandler = handler;
		return B_OK;
	}
	status_t result = B_OK;
	fMessenger = BMessenger(handler, looper, &result);
	if (result != B_OK) {
		fHandler = handler;
		fLooper = looper;
	}
	return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fHandler = NULL;
	fLooper = NULL;
	fMessenger = messenger;
	return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	if (fHandler != NULL || fLooper != NULL) {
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
	if (fHandler != NULL || fLooper != NULL)
		return BMessenger(fHandler, fLooper);
	if (fMessenger.IsValid())
		return fMessenger;
	return _DefaultTarget();
}

bool BInvoker::_HasTarget() const
{
	return fHandler != NULL || fLooper != NULL || fMessenger.IsValid();
}

BMessenger BInvoker::_DefaultTarget() const
{
	return BMessenger();
}

status_t BInvoker::_Send(BMessage* message) const
{
	BMessenger target = Messenger();
	if (!target.IsValid())
		return B_BAD_PORT_ID;
	// A looper sending to itself must not wait for room in its own queue.
	BLooper* looper = NULL;
	target.Target(&looper);
	bool self = looper != NULL && looper->Thread() == find_thread(NULL);
	return target.SendMessage(message, (BHandler*)NULL, self ? 0 : B_INFINITE_TIMEOUT);
}

status_t BInvoker::Invoke(BMessage* message)
{
	BMessage* source = message ? message : fMessage;
	if (source == NULL)
		return B_BAD_VALUE;
	BMessage copy(*source);
	return _Send(&copy);
}
