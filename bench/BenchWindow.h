// A window that runs the registered benchmarks on its own thread, with the
// window locked, as every real redraw runs.
#pragma once

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "Message.h"
#include "TestDisplay.h"
#include "Window.h"

class BenchWindow : public BWindow {
public:
	explicit BenchWindow(const char* title)
		: BWindow(BRect(0, 0, 1023, 767), title, B_TITLED_WINDOW, 0)
	{
	}

	// Shows the window, runs the benchmarks on it and quits it.
	void RunBenchmarks()
	{
		Show();
		kit_test::WaitForIdle();
		PostMessage(kRun);
		{
			std::unique_lock<std::mutex> guard(fLock);
			fDone.wait(guard, [this] { return fFinished; });
		}
		Lock();
		Quit();
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kRun) {
			BWindow::MessageReceived(message);
			return;
		}
		benchmark::RunSpecifiedBenchmarks();
		std::lock_guard<std::mutex> guard(fLock);
		fFinished = true;
		fDone.notify_all();
	}

private:
	static const uint32 kRun = 'BNCH';
	std::mutex fLock;
	std::condition_variable fDone;
	bool fFinished = false;
};
