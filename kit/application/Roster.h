// Starts programs and opens files with the desktop's programs.
#pragma once

#include "SupportDefs.h"

struct entry_ref;
class BMessage;

class BRoster {
public:
	BRoster();
	~BRoster();

	// An executable regular file starts as a process of its own (its own
	// session, not our child), without a shell; any other regular file is
	// opened with xdg-open. A link is followed. The initial message cannot
	// reach a foreign program and is dropped. team receives the new
	// process's id. Errors: B_BAD_VALUE, B_ENTRY_NOT_FOUND, B_IS_A_DIRECTORY,
	// B_NOT_SUPPORTED (devices, pipes, sockets), B_LAUNCH_FAILED (fork or
	// exec failed, no xdg-open on PATH). Does not wait for the program.
	status_t Launch(const entry_ref* ref, const BMessage* initialMessage = nullptr,
		team_id* team = nullptr) const;
	status_t Launch(const entry_ref* ref, int argc, const char* const* args,
		team_id* team = nullptr) const;
};

extern const BRoster* be_roster;
