// The one recorder of messages for tests: MessageLog keeps a copy of each
// message it is given, for the test thread to read and wait for while the
// looper that received them runs on. Recording<Base> is a handler, looper or
// window (Base) that records every message it receives, then hands it on to
// Base (which drops the ones it does not know).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "Message.h"
#include "OS.h"

class MessageLog {
public:
	void Record(const BMessage* message)
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fMessages.push_back(std::make_shared<BMessage>(*message));
		}
		fChanged.notify_all();
	}

	// The messages with this code (0: all), oldest first.
	std::vector<std::shared_ptr<BMessage>> Received(uint32 what = 0) const
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::vector<std::shared_ptr<BMessage>> found;
		for (const auto& m : fMessages) {
			if (what == 0 || m->what == what)
				found.push_back(m);
		}
		return found;
	}

	// The codes of all messages, oldest first.
	std::vector<uint32> Codes() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::vector<uint32> codes;
		for (const auto& m : fMessages)
			codes.push_back(m->what);
		return codes;
	}

	// How many messages with this code (0: all) have arrived.
	size_t Count(uint32 what = 0) const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return _Count(what);
	}

	// Waits until count messages with this code (0: any) have arrived.
	bool WaitFor(uint32 what, size_t count = 1, bigtime_t timeout = 10000000)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, std::chrono::microseconds(timeout),
			[&] { return _Count(what) >= count; });
	}

	void Forget()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

private:
	size_t _Count(uint32 what) const
	{
		size_t n = 0;
		for (const auto& m : fMessages)
			n += what == 0 || m->what == what;
		return n;
	}

	mutable std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<std::shared_ptr<BMessage>> fMessages;
};

template <class Base>
class Recording : public Base, public MessageLog {
public:
	using Base::Base;

	void MessageReceived(BMessage* message) override
	{
		Record(message);
		Base::MessageReceived(message);
	}
};
