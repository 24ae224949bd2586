// What the rename and make-directory dialogs share: their text field, their
// two buttons and their notice line. They stand where the progress window
// does (VantoStatusWindow::PlacedFrame).
#pragma once

#include <Rect.h>

class BTextControl;
class BView;
class BWindow;

extern const char* const kDialogNotice;

// The one-line field at 70, 20, 370, 70, made with label as its label and
// first text, then given no label room, added to window with text and the
// keyboard focus. It sends nothing, so Enter does nothing.
BTextControl* AddDialogField(BWindow* window, const char* label, const char* text);

// "Okay" (Okey) and "Cancel" (B_QUIT_REQUESTED) at the right, under the field.
void AddDialogButtons(BView* view);
