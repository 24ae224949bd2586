// BHandler: a name, a token and the looper it belongs to.
#include "Handler.h"

#include "Looper.h"
#include "LooperCore.h"

using kit_private::LooperRegistry;

BHandler::BHandler(const char* name)
	: fName(name != nullptr ? name : ""), fLooper(nullptr), fToken(LooperRegistry::Get().AddHandler(this))
{
}

BHandler::~BHandler()
{
	// A looper clears fLooper of itself and of its handlers when it goes, so
	// fLooper here is a live looper (the caller holds its lock, as for any
	// change of its handlers).
	if (fLooper != nullptr && fLooper != this)
		fLooper->RemoveHandler(this);
	LooperRegistry::Get().RemoveHandler(fToken);
}

// Unknown messages are dropped.
void BHandler::MessageReceived(BMessage* message) {}

BLooper* BHandler::Looper() const
{
	return fLooper;
}

void BHandler::SetName(const char* name)
{
	fName = name != nullptr ? name : "";
}

const char* BHandler::Name() const
{
	return fName.c_str();
}
