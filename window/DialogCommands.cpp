// The commands that open dialogs and windows. Not built yet: each leaves
// everything as it is.
#include "VantoWindow.h"

#include <stdio.h>

void VantoWindow::MakeDir()
{
	printf("Vanto: the make-directory dialog is not available yet\n");
}

void VantoWindow::Rename(BMessage* message)
{
	printf("Vanto: the rename dialog is not available yet\n");
}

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
