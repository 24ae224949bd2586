// What the rename and make-directory dialogs share: their text field, their
// two buttons, their notice line, the thread their call runs on and what
// they tell of a failure. They stand where the progress window does
// (VantoStatusWindow::PlacedFrame).
#pragma once

#include <functional>
#include <string>

#include <Rect.h>

class BHandler;
class BMessage;
class BMessenger;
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

// Escape, with no modifier, on its way to window: the window is asked to
// quit, as "Cancel" asks it. True when it was Escape. (Enter stays
// nothing: only "Okay" acts, which Tab reaches and Space or Enter press.)
bool CancelOnEscape(BWindow* window, BMessage* message, BHandler* handler);

// Runs work on a short-lived thread of its own, named name, so that the
// dialog's thread never waits on the file system or on another window's
// lock. False when no thread can be had (work is then not run).
bool RunDialogWork(const char* name, std::function<void()> work);

// Tells window (the main window) that a dialog's operation failed, for its
// notice line: MDOF with "command" ("Rename" or "MakeDir"), "name" (the
// typed text), "error" (the system's errno) and "status" (the kit's code).
void ReportDialogFailure(const BMessenger& window, const char* command, const char* name,
	status_t status);

// A message code as its four characters, first the most significant byte
// ('MUDD' gives "MUDD"); a code with a byte that does not print, in hex.
std::string CodeText(uint32 code);

// What a failed call's status says, for a trace line: the system's text
// for an errno, the number for the kit's own codes.
std::string StatusText(status_t status);
