// Starts programs and opens files with the desktop's programs.
#pragma once

#include "SupportDefs.h"

struct entry_ref;
class BMessage;

class BRoster {
public:
	BRoster();
	~BRoster();

	// An executable regular file starts as a process of its own, without a
	// shell; anything else is opened with the desktop's default program. The
	// initial message cannot reach a foreign program and is dropped.
	status_t Launch(const entry_ref* ref, const BMessage* initialMessage = NULL,
		team_id* team = NULL) const;
	status_t Launch(const entry_ref* ref, int argc, const char* const* args,
		team_id* team = NULL) const;
};

extern const BRoster* be_roster;
