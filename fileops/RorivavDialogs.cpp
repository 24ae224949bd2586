// The pane's rename and make-directory dialogs. Each opens on its own
// thread and returns at once; the dialog owns itself once shown.
#include "Rorivav.h"

#include <ColumnListView.h>

#include "DialogParts.h"
#include "VantoInputView.h"
#include "VantoInputWindow.h"
#include "VantoMakeDirView.h"
#include "VantoMakeDirWindow.h"
#include "VantoStatusWindow.h"

void Rorivav::RenameEntry(entry_ref* ref)
{
	BRect frame = VantoStatusWindow::PlacedFrame();
	// The list's window hears of a rename that failed.
	inputWindow = new VantoInputWindow(frame, ref,
		fileList != nullptr ? fileList->Window() : nullptr);
	// Under the field, which must stay visible and get its clicks.
	inputWindow->AddChild(new VantoInputView(frame.OffsetToCopy(0, 0), "About View"),
		inputWindow->ChildAt(0));
	inputWindow->Show();
}

void Rorivav::MakeDirectory()
{
	BRect frame = VantoStatusWindow::PlacedFrame();
	// The list's window is the one whose lock guards every move of `directory`.
	makeDirWindow = new VantoMakeDirWindow(frame, directory,
		fileList != nullptr ? fileList->Window() : nullptr);
	makeDirWindow->AddChild(new VantoMakeDirView(frame.OffsetToCopy(0, 0), "Makedir View"),
		makeDirWindow->ChildAt(0));
	makeDirWindow->Show();
}
