// An open regular file: data, size, and (as a BNode) attributes.
//
// Opening follows a final symbolic link. A directory cannot be opened as a
// file (B_IS_A_DIRECTORY). Special files open without blocking: a FIFO
// without a writer reads as empty rather than hanging the caller.
#pragma once

#include "Node.h"
#include "StorageDefs.h"

class BEntry;
class BDirectory;
struct entry_ref;

class BFile : public BNode {
public:
	BFile();
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	BFile(const char* path, uint32 openMode);
	BFile(const BDirectory* dir, const char* path, uint32 openMode);
	BFile(const BFile& other);
	~BFile() override;

	BFile& operator=(const BFile& other);

	// openMode: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, with B_CREATE_FILE,
	// B_FAIL_IF_EXISTS, B_ERASE_FILE, B_OPEN_AT_END.
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const BDirectory* dir, const char* path, uint32 openMode);
	void Unset();

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size);
	ssize_t ReadAt(off_t position, void* buffer, size_t size);
	ssize_t Write(const void* buffer, size_t size);
	ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	off_t Seek(off_t position, uint32 seekMode);   // SEEK_SET, SEEK_CUR, SEEK_END
	off_t Position() const;
	status_t GetSize(off_t* size) const;
	status_t SetSize(off_t size);

	// Kit-internal: takes an open descriptor of the file parent/name.
	void _AdoptFile(int fd, uint32 openMode, const kit_private::DirHandlePtr& parent, const std::string& name);

private:
	status_t _Open(const kit_private::DirHandlePtr& parent, const std::string& name, uint32 openMode);

	uint32 fMode;
};
