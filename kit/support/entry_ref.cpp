// The plain value parts of entry_ref; resolving refs lives with BEntry.
#include "EntryRef.h"

#include <cstdlib>
#include <cstring>

// A null name marks a ref without a leaf name; the other constructors also start from null because
// set_name() frees whatever name holds.
entry_ref::entry_ref() : device(-1), directory(-1), name(nullptr) {}

entry_ref::entry_ref(dev_t device, ino_t directory, const char* name)
	: device(device), directory(directory), name(nullptr)
{
	set_name(name);
}

entry_ref::entry_ref(const entry_ref& other)
	: device(other.device), directory(other.directory), name(nullptr)
{
	set_name(other.name);
}

entry_ref::~entry_ref() { free(name); }

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this != &other) {
		device = other.device;
		directory = other.directory;
		set_name(other.name);
	}
	return *this;
}

bool entry_ref::operator==(const entry_ref& other) const
{
	if (device != other.device || directory != other.directory)
		return false;
	// Null matches only null: a ref without a name differs from one whose name is the empty
	// string.
	if (name == nullptr || other.name == nullptr)
		return name == other.name;
	return strcmp(name, other.name) == 0;
}

// The copy is made before the old name is freed, so a ref's own name may be passed in, and a
// failed strdup leaves the old name in place.
status_t entry_ref::set_name(const char* newName)
{
	char* copy = nullptr;
	if (newName != nullptr) {
		copy = strdup(newName);
		if (copy == nullptr)
			return B_NO_MEMORY;
	}
	free(name);
	name = copy;
	return B_OK;
}
