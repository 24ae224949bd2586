// The commands that open the about and preferences windows, the version
// alert and the open-file panel. Not built yet: each leaves everything as it is.
#include "VantoWindow.h"

#include <stdio.h>

void VantoWindow::ZipFile()
{
}

void VantoWindow::About()
{
	printf("Vanto: the about window is not available yet\n");
}

void VantoWindow::Preferences()
{
	printf("Vanto: the preferences window is not available yet\n");
}

void VantoWindow::VantoVersion()
{
	printf("Vanto: the version alert is not available yet\n");
}

void VantoWindow::panel()
{
	printf("loader panel.\n");
}

void VantoWindow::TaREF(BMessage* message)
{
	printf("Ta REF \n");
}

void VantoWindow::_DeleteFilePanel()
{
	// No panel is opened yet (panel() is still to come).
	filePanel = NULL;
}
