// The pane's file operations and its progress window. Not built yet: each
// leaves everything as it is.
#include "Rorivav.h"

void Rorivav::CopyEntry(entry_ref* ref, BDirectory* destination, int remaining)
{
}

void Rorivav::MoveEntry(entry_ref* ref, BDirectory* destination)
{
}

void Rorivav::DeleteEntry(entry_ref* ref, int maximum, int ask, float progress)
{
}

void Rorivav::Status_Window()
{
}

void Rorivav::CloseStatusWindow()
{
}
