// The commands that open the rename and make-directory dialogs for the
// active pane.
#include "VantoWindow.h"

#include <stdio.h>

#include "Rorivav.h"

void VantoWindow::MakeDir()
{
	Lock();
	_Pane(activePane)->MakeDirectory();
	Unlock();
}

// The first row of the last selection, whether or not a command has consumed
// the record since; a row that has gone or changed is not offered, nor the
// parent row, which stands for no entry.
void VantoWindow::Rename(BMessage* message)
{
	int32 size = Side(activePane).size;
	if (size == 0)
		return;
	Lock();
	entry_ref ref;
	int32* selection = activePane == 1 ? leftSelection : rightSelection;
	if (RememberedEntry(activePane, 0, &ref))
		_Pane(activePane)->RenameEntry(&ref);
	else if (selection != nullptr && selection[0] == 0)
		printf("Vanto: the parent row has no entry to rename\n");
	else
		printf("Vanto: the row to rename is not there any more\n");
	Unlock();
}
