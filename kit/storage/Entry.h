// entry_ref names an entry by (device, directory node, leaf name); BEntry is
// an entry in the file system, which need not exist.
#pragma once

#include <sys/stat.h>

#include "Statable.h"
#include "StorageDefs.h"
#include "SupportDefs.h"

class BDirectory;
class BPath;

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
	char* name;       // owned; NULL for an empty ref
};

// Resolves a ref to a path through the kit's registry of known directories.
// B_ENTRY_NOT_FOUND when the directory node cannot be placed.
status_t get_ref_for_path(const char* path, entry_ref* ref);
