// entry_ref names an entry by (device, directory node, leaf name): a plain
// value, resolved by the storage kit (Entry.h).
#pragma once

#include <sys/types.h>

#include "SupportDefs.h"

struct entry_ref {
	entry_ref();
	entry_ref(dev_t device, ino_t directory, const char* name);
	entry_ref(const entry_ref& other);
	~entry_ref();

	entry_ref& operator=(const entry_ref& other);
	bool operator==(const entry_ref& other) const;
	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	status_t set_name(const char* name);

	dev_t device;
	ino_t directory;
	char* name;       // owned; nullptr for an empty ref
};
