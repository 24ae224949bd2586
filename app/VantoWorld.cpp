/*
 * Sets up the application with its main window and passes a MUDD message on to that window as an
 * update of its panes. Other messages go to BApplication.
 */
#include "VantoApplication.h"

#include <stdio.h>

#include <Message.h>
#include <Screen.h>

#include "MessageCodes.h"
#include "VantoWindow.h"

const char* const kVantoSignature = "application/x-vnd.Vanto";

VantoApplication::VantoApplication(const char* leftStart, const char* rightStart)
	:
	BApplication(kVantoSignature),
	mainWindow(nullptr)
{
	// The window nearly fills the screen: a frame of (0, 0, 1023, 767) gives (5, 24, 1018, 762).
	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	screen.PrintToStream();
	BRect frame(5, 24, screen.right - 5, screen.bottom - 5);
	mainWindow = new VantoWindow(frame, leftStart, rightStart);
	mainWindow->Show();
}

VantoApplication::~VantoApplication()
{
}

void VantoApplication::MessageReceived(BMessage* message)
{
	if (message->what != MUDD) {
		BApplication::MessageReceived(message);
		printf("VantoApplication - Default MessageRecived");
		fflush(stdout);
		return;
	}

	// The application's lock first, then the window's: the one order.
	if (!Lock())
		return;
	if (mainWindow->Lock()) {
		printf("VantoApplication> Update_Directory\n");
		mainWindow->Update();
		mainWindow->Unlock();
	}
	Unlock();
}
