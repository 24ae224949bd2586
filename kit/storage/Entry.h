// entry_ref names an entry by (device, directory node, leaf name); BEntry is
// an entry in the file system, which need not exist.
//
// A ref made from bare numbers (as a node-monitor notice gives) resolves
// through the kit's registry of the directories it has opened, listed or
// watched; a directory it cannot place gives B_ENTRY_NOT_FOUND. The root of
// the whole file system is named by its own node and the name ".".
#pragma once

#include <sys/stat.h>

#include <string>

#include "EntryRef.h"
#include "Statable.h"
#include "StorageDefs.h"
#include "SupportDefs.h"

class BDirectory;
class BPath;

// The ref of the entry at path (absolute, or relative to the working
// directory). The entry need not exist; its directory must.
status_t get_ref_for_path(const char* path, entry_ref* ref);

class BEntry : public BStatable {
public:
	BEntry();
	// traverse: follow a final symbolic link (and the links it leads to).
	BEntry(const BDirectory* dir, const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const char* path, bool traverse = false);
	BEntry(const BEntry& other);
	~BEntry() override;

	BEntry& operator=(const BEntry& other);
	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const { return !(*this == other); }

	// path is taken relative to dir unless absolute; nullptr names dir itself.
	status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t SetTo(const char* path, bool traverse = false);
	void Unset();
	status_t InitCheck() const;
	bool Exists() const;

	// buffer holds B_FILE_NAME_LENGTH bytes. The root gives "/".
	status_t GetName(char* buffer) const;
	status_t GetPath(BPath* path) const;
	status_t GetRef(entry_ref* ref) const;
	// Kind, size, node and times in one system call, the birth time too
	// (traverse: of where a final link leads).
	status_t GetStatx(struct statx* status, bool traverse = false) const;
	// B_ENTRY_NOT_FOUND for the root of the whole file system.
	status_t GetParent(BEntry* entry) const;
	status_t GetParent(BDirectory* dir) const;

	// path is taken relative to the entry's directory and may hold
	// directories. Without clobber nothing is ever replaced, even under a
	// race (B_FILE_EXISTS). The entry follows the renamed entry.
	status_t Rename(const char* path, bool clobber = false);
	// Into dir, under path (relative to dir; nullptr keeps the name).
	status_t MoveTo(BDirectory* dir, const char* path = nullptr, bool clobber = false);
	// Removes the entry (an empty directory too); the BEntry stays set to
	// the place, which no longer exists.
	status_t Remove();

	// A new descriptor of the entry's directory (O_PATH: a base for *at
	// calls), the caller's to close; -1 when unset. With GetName it
	// addresses the entry the way file engines work.
	int DupDirFd() const;

	// Kit-internal, for directory iteration: no checks, no system call.
	void _SetTo(const kit_private::DirHandlePtr& dir, const char* name);
	const kit_private::DirHandlePtr& _Dir() const { return fDir; }
	const char* _Leaf() const { return fName; }

protected:
	status_t _Address(kit_private::NodeAddress* address) const override;

private:
	status_t _Move(int baseFd, const char* path, bool clobber);
	status_t _Resolved(status_t status, const kit_private::DirHandlePtr& dir, const std::string& leaf);

	kit_private::DirHandlePtr fDir;
	char fName[B_FILE_NAME_LENGTH];
	status_t fInit;
};
