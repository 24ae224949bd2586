// VantoOutcome: what a command did to the entries it was given, for the
// notice line and the trace: how many were done whole, how many failed, and
// the first failure's name and system error. An entry counts once: a tree
// with one file that could not be copied is one failed entry, and its first
// failure names that file.
#pragma once

#include <string>

#include <SupportDefs.h>

struct VantoOutcome {
	int32 done = 0;
	int32 failed = 0;
	int firstError = 0;       // errno of the first failure, 0 while none
	std::string firstName;    // the name the first failure was on
	bool cancelled = false;   // "Cancel" stopped the command

	// Records a failure on name; only the first one is kept for the line.
	void Failed(const char* name, int error)
	{
		if (failed++ == 0) {
			firstError = error;
			firstName = name != nullptr ? name : "";
		}
	}

	// Adds what one entry's outcome says to the command's.
	void Add(const VantoOutcome& entry)
	{
		done += entry.done;
		if (entry.failed > 0) {
			if (failed == 0) {
				firstError = entry.firstError;
				firstName = entry.firstName;
			}
			failed += entry.failed;
		}
		cancelled = cancelled || entry.cancelled;
	}
};
