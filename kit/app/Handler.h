// Something that receives messages on a looper's thread.
#pragma once

#include <string>

#include "SupportDefs.h"

class BLooper;
class BMessage;

class BHandler {
public:
	explicit BHandler(const char* name = nullptr);
	virtual ~BHandler();

	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;
	void SetName(const char* name);
	const char* Name() const;

	// Identifies this handler to messengers; never reused in a process.
	int32 Token() const { return fToken; }

private:
	friend class BLooper;
	std::string fName;
	BLooper* fLooper;
	int32 fToken;
};
