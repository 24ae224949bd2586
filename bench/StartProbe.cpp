// Vanto as main() starts it, plus a watcher for StartBench: once both panes
// have listed and every window has drawn and presented what it shows (on
// the desktop display: handed to the X server too), it writes the time
// (system_time, monotonic microseconds) and its resident memory in KiB to
// file descriptor 3, then quits Vanto the way Alt+Q does.
// Usage: StartProbe LEFT RIGHT
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <AppDefs.h>
#include <OS.h>
#include <TestDisplay.h>
#include <TraceOutput.h>

#include "Display.h"
#include "Rorivav.h"
#include "StartReport.h"
#include "VantoApplication.h"
#include "VantoWindow.h"

namespace {

bool Listed(Rorivav* pane)
{
	return pane != nullptr && pane->CompletedListings() > 0;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: StartProbe LEFT RIGHT\n");
		return 2;
	}
	TraceOutput traces;
	VantoApplication* application = new VantoApplication(argv[1], argv[2]);
	std::thread watcher([application] {
		while (!Listed(FileWindow) || !Listed(FileWindow2))
			snooze(200);
		kit_test::WaitForIdle();
		// The desktop's thread has uploaded every frame it was handed.
		kit_private::Display* display = kit_private::Display::Current();
		while (display != nullptr && display->InputPending())
			snooze(200);
		ReportStart();
		application->PostMessage(B_QUIT_REQUESTED);
	});
	application->Run();
	watcher.join();
	delete application;
	return 0;
}
