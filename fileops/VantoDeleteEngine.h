// VantoDeleteEngine: removes one entry: a file, a symbolic link (the link,
// never its target) or a directory with everything in it. Devices, FIFOs
// and sockets stay, and so does a directory that still holds one.
//
// Trees are walked by VantoTreeWalk, relative to directory descriptors:
// each directory's listing is read whole before anything is removed from
// it, so every entry present at the start is visited once. A directory is
// opened without following a link and checked against the status that
// chose it, so a link swapped in for one is removed as a link and nothing
// outside the selected tree is touched. Depth is bounded only by the file
// system (the walk closes ancestors' descriptors and reopens them through
// "..", checked).
//
// Each call tells what happened in a VantoOutcome: the entry gone, or
// failed with the first removal that failed inside it and its error. A
// directory kept because the user said "Cancel" to the question is neither.
// Once the progress window's "Cancel" is pressed nothing more is removed
// (what went is gone) and the outcome says cancelled.
#pragma once

#include <functional>
#include <string>

#include <sys/stat.h>

#include <SupportDefs.h>

#include "VantoTreeWalk.h"

class VantoProgress;
struct VantoOutcome;

class VantoDeleteEngine {
public:
	// status may be nullptr. confirm is asked before a directory that holds
	// entries is emptied (when asking); false keeps the directory.
	VantoDeleteEngine(VantoProgress* status, std::function<bool()> confirm);

	// Deletes the entry name of dir (nullptr: only the bar advances), showing
	// maximum and advancing by progress as the delete command asks.
	// outcome (may be nullptr) gets what happened; a null name tells nothing.
	void Delete(int dir, const char* name, int32 maximum, bool ask, float progress,
		VantoOutcome* outcome = nullptr);

	static const int kOpenLevels = VantoTreeWalk::kOpenLevels;
	static const int32 kInnerMaximum = 99999999;

private:
	void _Empty(int dir, const char* name, const struct stat& st, float progress);
	void _Announce(const char* name);
	void _Step(VantoTreeWalk* walk, const VantoTreeWalk::Step& step, float progress);
	bool _RemoveEmpty(const VantoTreeWalk::Step& step);
	void _Advance(float progress);
	void _Unentered(const VantoTreeWalk::Step& step, float progress);
	// Removes name (a file, link or, with AT_REMOVEDIR, an empty directory),
	// tracing what went or why it stayed.
	bool _Remove(int dir, const char* name, const char* what, int flags);
	bool _Refused(const char* name, int error);
	void _Failed(const char* name, int error);
	bool _Cancelled();

	VantoProgress* fStatus;
	std::function<bool()> fConfirm;
	int fError;   // the entry's first failure, 0 while none
	bool fCancelled;
	std::string fErrorName;
};
