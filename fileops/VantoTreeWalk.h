// VantoTreeWalk: one directory tree, walked depth first without recursion
// and relative to directory descriptors, as gnulib's fts walks one: the
// walk owns the stack of open directories and tells each step as an event
// (a directory before its entries, an entry, the directory after them, an
// error), so that an engine is a switch over the events.
//
// What the walk guarantees:
// - each directory's listing is read whole when it is entered, before the
//   engine changes anything in it, so every entry present then is visited
//   once and nothing made meanwhile is (VantoDirListing);
// - links are never followed: a directory is opened without following a
//   link and only if it is still the node whose status chose it;
// - depth is bounded only by the file system: when more than kOpenLevels
//   levels are open the oldest are closed, and reopened through ".." on
//   the way back, only if ".." is still the directory that was left.
//
// Each level may carry a companion directory (the copy's target), which
// the walk closes, reopens through ".." (checked) and gives back along
// with its own.
#pragma once

#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "VantoDirListing.h"

class VantoTreeWalk {
public:
	enum Event {
		kDirectoryBefore,   // a directory, before its entries: Skip() keeps the walk out
		kEntry,             // anything that is not a directory
		kDirectoryAfter,    // a directory entered, after its entries
		kError,   // a directory that does not open, an entry without status, a lost way back
	};

	struct Step {
		Event event;
		int dir;                 // the directory holding the entry (the parent, for a directory)
		const char* name;        // the entry's name in dir
		unsigned char type;      // a DT_ value; DT_UNKNOWN never, DT_DIR for directories
		const struct stat* st;   // the entry's status where it was read (always for directories)
		int fd;                  // kDirectoryAfter: the directory itself, open for reading
		int companion;   // the companion of dir's level; kDirectoryAfter: the directory's own
		int error;       // kError: the errno
		bool entering;   // kError: the directory just told (kDirectoryBefore) did not open
		size_t depth;    // 0 for the top directory
	};

	// The directory name of dir, whose status st chose it; companion (may be
	// -1) is what its entries' companion is, the caller's, never closed.
	VantoTreeWalk(int dir, const char* name, const struct stat& st, int companion = -1);
	~VantoTreeWalk();
	VantoTreeWalk(const VantoTreeWalk&) = delete;
	VantoTreeWalk& operator=(const VantoTreeWalk&) = delete;

	// The next step; false once the walk is over. A step's pointers hold
	// until the next call.
	bool Next(Step* step);

	// After kDirectoryBefore: the directory is not entered (no kDirectoryAfter).
	void Skip();
	// After kDirectoryBefore: fd (the walk's from now on) is the companion of
	// the directory entered, the node st.
	void SetCompanion(int fd, const struct stat& st);
	// Nothing more is visited: only the open directories' kDirectoryAfter come.
	void Stop();

	static const int kOpenLevels = 48;

private:
	struct Level {
		int fd = -1;
		int companion = -1;
		struct stat st;
		struct stat companionStat;
		std::string name;
		bool hasCompanion = false;
		VantoDirListing listing;
	};

	bool _Enter(Step* step);
	bool _Leave(Step* step);
	void _Close(Level* level);
	Step _Make(Event event, int dir, const char* name, const struct stat* st);

	int fTop;
	int fTopCompanion;
	std::string fTopName;
	struct stat fTopStat;
	std::vector<Level> fLevels;

	enum State { kStart, kEntering, kWalking, kDone };
	State fState;
	bool fSkip;
	bool fStopping;
	bool fPop;           // the level told kDirectoryAfter goes at the next call
	std::string fName;   // the directory told kDirectoryBefore
	struct stat fStat;   // its status, or the last entry's
	int fCompanion;      // SetCompanion's, for the directory about to be entered
	struct stat fCompanionStat;
	int fUnentered;   // the companion of a directory that did not open, until the next call
};
