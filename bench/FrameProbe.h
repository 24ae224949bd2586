// The main window's frames as a user sees them: a one-pixel view of the
// window that notes when it is drawn, asked for a frame every millisecond by
// a thread of its own, which also asks for the window's lock. The longest
// gap between two frames is how long nothing was redrawn; the longest wait
// for the lock is how long a click or a key would have waited.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>

#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

const uint32 kTick = 'tick';

// A one-pixel view of the main window that notes when it is drawn; each
// tick asks for a frame.
class Ticker : public BView {
public:
	Ticker() : BView(BRect(0, 0, 0, 0), "ticker", B_FOLLOW_NONE, B_WILL_DRAW) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kTick) {
			Invalidate();
			return;
		}
		BView::MessageReceived(message);
	}

	void Draw(BRect) override
	{
		bigtime_t now = system_time();
		bigtime_t last = fLast.exchange(now);
		if (last != 0)
			fLongest = std::max(fLongest.load(), now - last);
	}

	void Reset()
	{
		fLast = 0;
		fLongest = 0;
	}

	bigtime_t Longest() const { return fLongest.load(); }

private:
	std::atomic<bigtime_t> fLast{0};
	std::atomic<bigtime_t> fLongest{0};
};

// Asks for a frame every millisecond, and for the window's lock, keeping
// the longest wait for it.
class Frames {
public:
	Frames(BWindow* window, Ticker* ticker)
		: fWindow(window), fTicker(ticker), fThread([this] { _Run(); })
	{
	}
	~Frames() { Stop(); }

	// The longest frame gap and the longest wait for the lock.
	void Stop(bigtime_t* frameGap = nullptr, bigtime_t* lockWait = nullptr)
	{
		fStop = true;
		if (fThread.joinable())
			fThread.join();
		if (frameGap != nullptr)
			*frameGap = fTicker->Longest();
		if (lockWait != nullptr)
			*lockWait = fLongestLock;
	}

private:
	void _Run()
	{
		BMessenger ticker(fTicker);
		fTicker->Reset();
		while (!fStop) {
			BMessage tick(kTick);
			ticker.SendMessage(&tick, (BHandler*)nullptr, 0);
			bigtime_t asked = system_time();
			if (fWindow->Lock()) {
				fLongestLock = std::max(fLongestLock, system_time() - asked);
				fWindow->Unlock();
			}
			snooze(1000);
		}
	}

	BWindow* fWindow;
	Ticker* fTicker;
	std::atomic<bool> fStop{false};
	bigtime_t fLongestLock = 0;
	std::thread fThread;
};

