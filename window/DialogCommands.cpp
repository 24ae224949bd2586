// The commands that open the rename and make-directory dialogs. Not built
// yet: each leaves everything as it is.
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
