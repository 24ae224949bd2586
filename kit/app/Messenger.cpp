// BMessenger: a looper token and a handler token, resolved at each use.
#include "Messenger.h"

#include "Handler.h"
#include "Looper.h"
#include "LooperCore.h"
#include "Message.h"

using kit_private::kPreferredHandlerToken;
using kit_private::LooperCore;
using kit_private::LooperRegistry;

BMessenger::BMessenger() : fLooperToken(-1), fHandlerToken(kPreferredHandlerToken) {}

// The handler must be alive and in a looper; the looper, when given as well,
// must be the handler's.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
	: fLooperToken(-1), fHandlerToken(kPreferredHandlerToken)
{
	status_t status = B_OK;
	if (handler != nullptr) {
		BLooper* owner = handler->Looper();
		if (owner == nullptr)
			status = B_BAD_HANDLER;
		else if (looper != nullptr && looper != owner)
			status = B_MISMATCHED_VALUES;
		else {
			std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(owner);
			if (!core) {
				status = B_BAD_PORT_ID;
			} else {
				fLooperToken = core->token;
				fHandlerToken = handler->Token();
			}
		}
	} else if (looper != nullptr) {
		std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(looper);
		if (!core)
			status = B_BAD_PORT_ID;
		else
			fLooperToken = core->token;
	} else {
		status = B_BAD_VALUE;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other) noexcept
	: fLooperToken(other.fLooperToken), fHandlerToken(other.fHandlerToken)
{
}

BMessenger::~BMessenger() {}

BMessenger& BMessenger::operator=(const BMessenger& other) noexcept
{
	fLooperToken = other.fLooperToken;
	fHandlerToken = other.fHandlerToken;
	return *this;
}

bool BMessenger::operator==(const BMessenger& other) const
{
	return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
}

namespace {

// The live, not quitting core of the target, or nullptr.
std::shared_ptr<LooperCore> open_core(int32 looperToken)
{
	if (looperToken < 0)
		return nullptr;
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreForToken(looperToken);
	if (!core)
		return nullptr;
	std::lock_guard<std::mutex> guard(core->queueMutex);
	return core->closed ? nullptr : core;
}

bool handler_present(int32 handlerToken, int32 looperToken)
{
	return handlerToken == kPreferredHandlerToken || handlerToken == looperToken
		|| LooperRegistry::Get().HandlerIn(handlerToken, looperToken) != nullptr;
}

// The core a message for (looperToken, handlerToken) goes to, or why none.
status_t target_core(int32 looperToken, int32 handlerToken, std::shared_ptr<LooperCore>* core)
{
	*core = open_core(looperToken);
	if (!*core)
		return B_BAD_PORT_ID;
	if (!handler_present(handlerToken, looperToken))
		return B_BAD_HANDLER;
	return B_OK;
}

} // namespace

bool BMessenger::IsValid() const
{
	std::shared_ptr<LooperCore> core = open_core(fLooperToken);
	return core && handler_present(fHandlerToken, fLooperToken);
}

// The pointers are only safe to use while the target's looper is locked.
BHandler* BMessenger::Target(BLooper** looper) const
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreForToken(fLooperToken);
	if (looper != nullptr)
		*looper = core ? core->looper : nullptr;
	if (!core || fHandlerToken == kPreferredHandlerToken)
		return nullptr;
	if (fHandlerToken == fLooperToken)
		return core->looper;
	return LooperRegistry::Get().HandlerIn(fHandlerToken, fLooperToken);
}

bool BMessenger::LockTarget() const
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreForToken(fLooperToken);
	return core && core->Lock(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreForToken(fLooperToken);
	if (!core)
		return B_BAD_PORT_ID;
	status_t status = core->Lock(timeout);
	return status == B_BAD_VALUE ? B_BAD_PORT_ID : status;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

// Waits up to timeout for room in a full queue (0: not at all, B_WOULD_BLOCK;
// never where the caller itself would have to make the room).
status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<LooperCore> core;
	if (status_t status = target_core(fLooperToken, fHandlerToken, &core); status != B_OK)
		return status;
	if (timeout == 0) {
		// Refused at once without a copy made for nothing: a sender that
		// tries a full queue again and again (the node monitor in a burst)
		// copies nothing until there is room.
		std::lock_guard<std::mutex> guard(core->queueMutex);
		if (!core->closed && (int32)core->queue.size() >= core->capacity)
			return B_WOULD_BLOCK;
	}
	return core->Post(new BMessage(*message), fHandlerToken, false, timeout);
}

status_t BMessenger::SendMessages(std::deque<BMessage>* messages, size_t* sent) const
{
	if (sent != nullptr)
		*sent = 0;
	if (messages == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<LooperCore> core;
	if (status_t status = target_core(fLooperToken, fHandlerToken, &core); status != B_OK)
		return status;
	return core->PostMoving(messages, fHandlerToken, sent);
}
