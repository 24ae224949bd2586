// Copy, move and delete: the commands that work through the active pane's
// selection record. Not built yet: each leaves everything as it is.
#include "VantoWindow.h"

#include <stdio.h>

void VantoWindow::NewCopy()
{
	printf("Vanto: copying is not available yet\n");
}

status_t VantoWindow::Copy_Thread(void* window)
{
	((VantoWindow*)window)->CopyEntry();
	return 0;
}

void VantoWindow::CopyEntry()
{
}

void VantoWindow::MoveEntry()
{
	printf("Vanto: moving is not available yet\n");
}

void VantoWindow::DeleteEntry()
{
	printf("Vanto: deleting is not available yet\n");
}

void VantoWindow::NewDelete()
{
}

status_t VantoWindow::Delete_Thread(void* window)
{
	return 0;
}
