// An open directory: its entries one by one, and new entries in it.
//
// Iteration never yields "." or "..", nor an entry (name and node) twice in
// one pass, though the directory changes meanwhile; SetTo and Rewind start
// it again.
// Unlike the platform's, a failed SetTo on a BDirectory that was already set
// keeps it on its old directory (with its iteration), so a caller that
// re-points one directory object never loses it.
// One BDirectory is used by one thread at a time.
#pragma once

#include <memory>

#include "EntryList.h"
#include "Node.h"
#include "StorageDefs.h"

class BEntry;
class BFile;
struct entry_ref;

namespace kit_private {
class YieldedEntries;
}

class BDirectory : public BNode, public BEntryList {
public:
	BDirectory();
	BDirectory(const entry_ref* ref);
	BDirectory(const node_ref* ref);
	BDirectory(const BEntry* entry);
	BDirectory(const char* path);
	BDirectory(const BDirectory* dir, const char* path);
	BDirectory(const BDirectory& other);
	~BDirectory() override;

	BDirectory& operator=(const BDirectory& other);

	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const node_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const char* path);
	status_t SetTo(const BDirectory* dir, const char* path);
	void Unset();

	status_t GetEntry(BEntry* entry) const;
	// The root directory of a volume.
	bool IsRootDirectory() const;

	status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
	// path relative to this directory, of one of the kinds in nodeFlags.
	bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;
	// entry anywhere below this directory.
	bool Contains(const BEntry* entry, int32 nodeFlags = B_ANY_NODE) const;

	status_t GetNextEntry(BEntry* entry, bool traverse = false) override;
	// The next entry and, in the same step, its own status (statx with the
	// birth time; a final link is not followed). An entry that vanished
	// after the directory named it comes with a status whose stx_mask is 0.
	status_t GetNextEntry(BEntry* entry, struct statx* status);
	// The next entry with what the directory itself tells of it, its node
	// and its type (DT_REG, DT_DIR, DT_LNK, ...; DT_UNKNOWN where the file
	// system tells none), without reading its status.
	status_t GetNextEntry(BEntry* entry, ino_t* node, uint8* type);
	status_t GetNextRef(entry_ref* ref) override;
	status_t Rewind() override;
	// Counts without disturbing the iteration.
	int32 CountEntries() override;

	// path relative to this directory. dir (may be nullptr) is opened on the
	// new directory. B_FILE_EXISTS when the name is taken.
	status_t CreateDirectory(const char* path, BDirectory* dir);
	// Opens the file read-write; failIfExists creates it exclusively
	// (O_EXCL), otherwise an existing file is emptied.
	status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);

	// A new descriptor of this directory (O_PATH: a base for *at calls),
	// the caller's to close; -1 when unset. File engines walk from it.
	int DupFd() const;

	// Kit-internal.
	status_t _SetTo(const kit_private::DirHandlePtr& dir);
	const kit_private::DirHandlePtr& _Handle() const { return fHandle; }

private:
	status_t _Open(int atFd, const char* path);
	status_t _Finish(status_t status);
	status_t _NextName(const char** name, ino_t* node = nullptr, uint8* type = nullptr);
	status_t _NextEntry(BEntry* entry, const char** name, ino_t* node = nullptr,
		uint8* type = nullptr);
	void _Restart();

	kit_private::DirHandlePtr fHandle;
	std::unique_ptr<char[]> fBuffer;
	size_t fBufferUsed;
	size_t fBufferPos;
	bool fAtEnd;
	// What this pass has yielded.
	std::unique_ptr<kit_private::YieldedEntries> fYielded;
};

status_t create_directory(const char* path, mode_t mode);
