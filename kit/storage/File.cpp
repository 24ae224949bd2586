/*
 * Opens a file's data on top of BNode and wraps the POSIX calls on its descriptor. Each SetTo
 * resolves its argument to a BEntry, whose directory handle and leaf name go to _Open; that opens
 * relative to the directory and passes the descriptor to _AdoptFile. The descriptor, the name and
 * fInit live in BNode, and fMode is the one field added here, meaningful only while InitCheck
 * gives B_OK. The data calls test InitCheck first and return a count, a position or a status
 * through the same value.
 */
#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "Directory.h"
#include "DirectoryRegistry.h"
#include "Entry.h"

using kit_private::DirHandlePtr;

BFile::BFile() : fMode(0) {}

BFile::BFile(const entry_ref* ref, uint32 openMode) : BFile()
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : BFile()
{
	SetTo(entry, openMode);
}

BFile::BFile(const char* path, uint32 openMode) : BFile()
{
	SetTo(path, openMode);
}

BFile::BFile(const BDirectory* dir, const char* path, uint32 openMode) : BFile()
{
	SetTo(dir, path, openMode);
}

BFile::BFile(const BFile& other) : BFile()
{
	*this = other;
}

BFile::~BFile() {}

// The base duplicates the descriptor, so both objects share one file offset: a Read or Seek on one
// moves the other. If the duplication fails, fMode falls back to 0 along with the unset base.
BFile& BFile::operator=(const BFile& other)
{
	if (this != &other) {
		BNode::operator=(other);
		fMode = InitCheck() == B_OK ? other.fMode : 0;
	}
	return *this;
}

// _Adopt closes the previous descriptor and takes over fd; false marks it as a real descriptor,
// not an O_PATH one.
void BFile::_AdoptFile(int fd, uint32 openMode, const DirHandlePtr& parent, const std::string& name)
{
	_Adopt(fd, false, parent, name);
	fMode = openMode;
}

status_t BFile::_Open(const DirHandlePtr& parent, const std::string& name, uint32 openMode)
{
	// Other bits in openMode are dropped here, so a caller cannot pass flags such as O_PATH or
	// O_DIRECTORY through to openat.
	int flags = (int)openMode & (O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND);
	// Non-blocking, so that a FIFO or a device never hangs the open; regular
	// files get blocking reads back below.
	int fd = kit_private::open_retrying([&] {
		return openat(parent->fd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
	});
	status_t status = fd >= 0 ? B_OK : status_from_errno();
	struct stat st;
	// The kind is read from the open descriptor, so it describes the very node that was opened
	// even if the name has since moved. A read-only open of a directory succeeds, hence the
	// explicit test.
	if (status == B_OK && fstat(fd, &st) != 0)
		status = status_from_errno();
	if (status == B_OK && S_ISDIR(st.st_mode))
		status = B_IS_A_DIRECTORY;
	if (status != B_OK) {
		if (fd >= 0)
			close(fd);
		// Unset leaves fInit at B_NO_INIT, so the real status has to be stored after it.
		Unset();
		fInit = status;
		return status;
	}
	// FIFOs and devices keep O_NONBLOCK, so a later Read on them can return an error where it
	// would otherwise wait.
	if (S_ISREG(st.st_mode))
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	_AdoptFile(fd, openMode, parent, name);
	return B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	// An entry that does not initialise leaves this one unset with its status.
	BEntry entry(ref);
	return SetTo(&entry, openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		status_t status = entry == nullptr ? B_BAD_VALUE : entry->InitCheck();
		Unset();
		fInit = status;
		return status;
	}
	return _Open(entry->_Dir(), entry->_Leaf(), openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	// An entry that does not initialise leaves this one unset with its status.
	BEntry entry(path);
	return SetTo(&entry, openMode);
}

status_t BFile::SetTo(const BDirectory* dir, const char* path, uint32 openMode)
{
	BEntry entry;
	// BEntry::SetTo takes a null path to mean dir itself, so null is turned away before it gets
	// there.
	status_t status = path != nullptr ? entry.SetTo(dir, path) : B_BAD_VALUE;
	if (status != B_OK) {
		Unset();
		fInit = status;
		return status;
	}
	return SetTo(&entry, openMode);
}

void BFile::Unset()
{
	BNode::Unset();
	fMode = 0;
}

bool BFile::IsReadable() const
{
	// O_RDONLY is 0 on Linux and has no bit to test, so the access mode is masked and compared
	// instead.
	return InitCheck() == B_OK && (fMode & O_ACCMODE) != O_WRONLY;
}

bool BFile::IsWritable() const
{
	return InitCheck() == B_OK && (fMode & O_ACCMODE) != O_RDONLY;
}

// Makes one successful read at most: the count may be short of size, and 0 means the end of the
// file.
ssize_t BFile::Read(void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	ssize_t got;
	do
		got = read(fFd, buffer, size);
	while (got < 0 && errno == EINTR);
	return got >= 0 ? got : status_from_errno();
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	ssize_t got;
	do
		got = pread(fFd, buffer, size, position);
	while (got < 0 && errno == EINTR);
	return got >= 0 ? got : status_from_errno();
}

// Loops over short writes. An error after some progress returns the count so far: if 60 of 100
// bytes go out before the disk fills, the result is 60, and the error shows only if a further call
// meets it again.
ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	size_t done = 0;
	while (done < size) {
		ssize_t n = write(fFd, (const char*)buffer + done, size - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return done > 0 ? (ssize_t)done : status_from_errno();
		done += n;
	}
	return (ssize_t)done;
}

// Same loop as Write, but pwrite leaves the file offset alone, so the target position advances by
// done instead.
ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	size_t done = 0;
	while (done < size) {
		ssize_t n = pwrite(fFd, (const char*)buffer + done, size - done, position + done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return done > 0 ? (ssize_t)done : status_from_errno();
		done += n;
	}
	return (ssize_t)done;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	off_t result = lseek(fFd, position, (int)seekMode);
	return result >= 0 ? result : status_from_errno();
}

off_t BFile::Position() const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	off_t result = lseek(fFd, 0, SEEK_CUR);
	return result >= 0 ? result : status_from_errno();
}

status_t BFile::GetSize(off_t* size) const
{
	return BStatable::GetSize(size);
}

// Growing fills the new range with zeros; the file offset stays where it was, even beyond a
// shortened end.
status_t BFile::SetSize(off_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (size < 0)
		return B_BAD_VALUE;
	return ftruncate(fFd, size) == 0 ? B_OK : status_from_errno();
}
