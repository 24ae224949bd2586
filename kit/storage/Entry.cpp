// BEntry: a directory handle and a leaf name. Every operation works relative
// to the directory's descriptor, so an entry stays on its directory when a
// parent is renamed, and a ref never lands on a directory that took another
// one's path.
#include "Entry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Directory.h"
#include "DirectoryRegistry.h"
#include "Path.h"

using kit_private::DirHandlePtr;

// The final component is resolved without following a link, so for a symbolic link the ref names
// the link itself. When resolving fails, the ref is left as it was.
status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == nullptr || ref == nullptr)
		return B_BAD_VALUE;
	DirHandlePtr dir;
	std::string leaf;
	status_t status = kit_private::resolve_entry(AT_FDCWD, path, false, &dir, &leaf);
	if (status != B_OK)
		return status;
	ref->device = dir->device;
	ref->directory = dir->node;
	return ref->set_name(leaf.c_str());
}

BEntry::BEntry() : fInit(B_NO_INIT)
{
	fName[0] = '\0';
}

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse) : BEntry()
{
	SetTo(dir, path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : BEntry()
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const char* path, bool traverse) : BEntry()
{
	SetTo(path, traverse);
}

BEntry::BEntry(const BEntry& other) : fDir(other.fDir), fInit(other.fInit)
{
	strcpy(fName, other.fName);
}

BEntry::~BEntry() {}

BEntry& BEntry::operator=(const BEntry& other)
{
	if (this != &other) {
		fDir = other.fDir;
		strcpy(fName, other.fName);
		fInit = other.fInit;
	}
	return *this;
}

// Unset or failed entries equal each other whatever their status, and never equal a set one.
// Directories are compared by device and node, so two handles on one directory match; two hard
// links to one file differ, since the name counts too.
bool BEntry::operator==(const BEntry& other) const
{
	if (fInit != B_OK || other.fInit != B_OK)
		return fInit != B_OK && other.fInit != B_OK;
	return fDir->device == other.fDir->device && fDir->node == other.fDir->node
		&& strcmp(fName, other.fName) == 0;
}

// The name must fit fName with its terminating NUL: nothing here checks its length, so callers
// pass leaf names already resolved or listed.
void BEntry::_SetTo(const DirHandlePtr& dir, const char* name)
{
	if (fDir != dir)
		fDir = dir;
	size_t length = strlen(name);
	memcpy(fName, name, length + 1);
	fInit = B_OK;
}

// The common end of every SetTo: either the entry takes the new place, or it loses the old one and
// keeps the error for InitCheck and later calls.
status_t BEntry::_Resolved(status_t status, const DirHandlePtr& dir, const std::string& leaf)
{
	if (status != B_OK) {
		Unset();
		// Set after Unset, which would otherwise leave B_NO_INIT in place of the real error.
		return fInit = status;
	}
	_SetTo(dir, leaf.c_str());
	return B_OK;
}

status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse)
{
	if (dir == nullptr || dir->InitCheck() != B_OK)
		return _Resolved(dir == nullptr ? B_BAD_VALUE : dir->InitCheck(), nullptr, "");
	DirHandlePtr parent;
	std::string leaf;
	status_t status;
	if (path == nullptr)
		status = kit_private::entry_of_directory(dir->_Handle(), &parent, &leaf);
	else
		status = kit_private::resolve_entry(dir->_Handle()->fd, path, traverse, &parent, &leaf);
	return _Resolved(status, parent, leaf);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	if (ref == nullptr || ref->name == nullptr)
		return _Resolved(B_BAD_VALUE, nullptr, "");
	// "." skips the leaf check because GetRef gives it for the root, and such a ref must resolve
	// back to an entry.
	status_t status = strcmp(ref->name, ".") != 0 ? kit_private::check_leaf(ref->name) : B_OK;
	DirHandlePtr dir;
	if (status == B_OK)
		status = kit_private::find_dir_handle(ref->device, ref->directory, &dir);
	if (status != B_OK)
		return _Resolved(status, nullptr, "");
	std::string leaf = ref->name;
	// Without traverse this default stands: the leaf is not looked up, so a ref to a missing entry
	// still succeeds as long as its directory is found.
	DirHandlePtr parent = dir;
	// "." means the directory itself, so it is turned into that directory's own entry.
	if (leaf == ".")
		status = kit_private::entry_of_directory(dir, &parent, &leaf);
	else if (traverse)
		status = kit_private::resolve_entry(dir->fd, ref->name, true, &parent, &leaf);
	return _Resolved(status, parent, leaf);
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	if (path == nullptr)
		return _Resolved(B_BAD_VALUE, nullptr, "");
	DirHandlePtr parent;
	std::string leaf;
	status_t status = kit_private::resolve_entry(AT_FDCWD, path, traverse, &parent, &leaf);
	return _Resolved(status, parent, leaf);
}

void BEntry::Unset()
{
	fDir.reset();
	fName[0] = '\0';
	fInit = B_NO_INIT;
}

status_t BEntry::InitCheck() const
{
	return fInit;
}

// The descriptor is lent, not duplicated: the address is good only while this entry stays set to
// the same place.
status_t BEntry::_Address(kit_private::NodeAddress* address) const
{
	if (fInit != B_OK)
		return fInit;
	address->dirFd = fDir->fd;
	address->name = fName;
	return B_OK;
}

// A dangling symbolic link exists, since the link is not followed. Any failure of the call, such
// as a denied search permission, reads as false too.
bool BEntry::Exists() const
{
	struct stat st;
	return fInit == B_OK && fstatat(fDir->fd, fName, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int BEntry::DupDirFd() const
{
	if (fInit != B_OK || !fDir)
		return -1;
	return fcntl(fDir->fd, F_DUPFD_CLOEXEC, 0);
}

status_t BEntry::GetName(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK) {
		buffer[0] = '\0';
		return fInit;
	}
	// "." is the stored leaf of the root only, hence the "/".
	strcpy(buffer, strcmp(fName, ".") == 0 ? "/" : fName);
	return B_OK;
}

// The directory's path is asked for anew on each call, so it isn't one remembered from SetTo. Leaf
// "b" in "/a" gives "/a/b", in "/" it gives "/b", and the root itself stays "/".
status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK) {
		path->Unset();
		return fInit;
	}
	std::string dirPath;
	status_t status = kit_private::path_for_fd(fDir->fd, &dirPath);
	if (status != B_OK) {
		path->Unset();
		return status;
	}
	if (strcmp(fName, ".") != 0) {
		if (dirPath != "/")
			dirPath += '/';
		dirPath += fName;
	}
	path->_SetRaw(dirPath);
	return B_OK;
}

status_t BEntry::GetStatx(struct statx* status, bool traverse) const
{
	if (status == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK)
		return fInit;
	int flags = AT_NO_AUTOMOUNT | (traverse ? 0 : AT_SYMLINK_NOFOLLOW);
	// A file system without birth times still succeeds but leaves STATX_BTIME out of stx_mask, so
	// check that bit before using stx_btime.
	if (statx(fDir->fd, fName, flags, STATX_BASIC_STATS | STATX_BTIME, status) != 0)
		return status_from_errno();
	return B_OK;
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK)
		return fInit;
	ref->device = fDir->device;
	ref->directory = fDir->node;
	return ref->set_name(fName);
}

// fDir is already the parent, but a BEntry needs it as a name in its own directory. For /a/b/c,
// fDir is /a/b and the result is "b" in /a. On failure the given entry keeps its old place.
status_t BEntry::GetParent(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK)
		return fInit;
	if (strcmp(fName, ".") == 0)
		return B_ENTRY_NOT_FOUND;
	DirHandlePtr parent;
	std::string leaf;
	status_t status = kit_private::entry_of_directory(fDir, &parent, &leaf);
	if (status != B_OK)
		return status;
	entry->_SetTo(parent, leaf.c_str());
	return B_OK;
}

status_t BEntry::GetParent(BDirectory* dir) const
{
	if (dir == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK)
		return fInit;
	if (strcmp(fName, ".") == 0)
		return B_ENTRY_NOT_FOUND;
	return dir->_SetTo(fDir);
}

// Moves this entry to path, relative to baseFd. Without clobber the kernel
// refuses to replace anything (RENAME_NOREPLACE). A file system that does not
// know that flag gets a hard link and an unlink for a non-directory, which
// fails just as safely when the name is taken; a directory then cannot move.
status_t BEntry::_Move(int baseFd, const char* path, bool clobber)
{
	if (fInit != B_OK)
		return fInit;
	if (path == nullptr)
		return B_BAD_VALUE;
	if (strcmp(fName, ".") == 0)
		return B_NOT_ALLOWED;
	DirHandlePtr target;
	std::string leaf;
	status_t status = kit_private::resolve_entry(baseFd, path, false, &target, &leaf);
	if (status != B_OK)
		return status;
	if (leaf == ".")
		return B_FILE_EXISTS;   // the target names an existing directory
	// A trailing slash asks for a directory: the system refuses it for
	// anything else (ENOTDIR), so the name goes to the system with it.
	size_t length = strlen(path);
	std::string asked = path[length - 1] == '/' ? leaf + '/' : leaf;
	if (renameat2(fDir->fd, fName, target->fd, asked.c_str(), clobber ? 0 : RENAME_NOREPLACE)
		!= 0) {
		// Saved at once, because the fstatat below may overwrite errno.
		int error = errno;
		struct stat st;
		// EINVAL can also mean a directory moved into itself; directories therefore get the error
		// back instead of the link fallback.
		if (clobber || error != EINVAL || fstatat(fDir->fd, fName, &st, AT_SYMLINK_NOFOLLOW) != 0
			|| S_ISDIR(st.st_mode))
			return status_from_errno(error);
		// Flag 0 links a symbolic link itself, not its target. EPERM is what a file system without
		// hard links answers.
		if (linkat(fDir->fd, fName, target->fd, leaf.c_str(), 0) != 0)
			return errno == EPERM ? B_NOT_SUPPORTED : status_from_errno();
		if (unlinkat(fDir->fd, fName, 0) != 0) {
			error = errno;
			// Takes the new name back, so that a failed move doesn't leave the file under two
			// names.
			unlinkat(target->fd, leaf.c_str(), 0);
			return status_from_errno(error);
		}
	}
	// Reached only after success; a failed move leaves the entry on its old name.
	_SetTo(target, leaf.c_str());
	return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	// Checked before _Move does so again, because an unset entry has no fDir to take the
	// descriptor from.
	if (fInit != B_OK)
		return fInit;
	return _Move(fDir->fd, path, clobber);
}

status_t BEntry::MoveTo(BDirectory* dir, const char* path, bool clobber)
{
	if (fInit != B_OK)
		return fInit;
	if (dir == nullptr || dir->InitCheck() != B_OK)
		return dir == nullptr ? B_BAD_VALUE : dir->InitCheck();
	std::string name = path != nullptr ? path : fName;
	return _Move(dir->_Handle()->fd, name.c_str(), clobber);
}

status_t BEntry::Remove()
{
	if (fInit != B_OK)
		return fInit;
	if (strcmp(fName, ".") == 0)
		return B_NOT_ALLOWED;
	if (unlinkat(fDir->fd, fName, 0) == 0)
		return B_OK;
	int error = errno;
	struct stat st;
	// Linux reports EISDIR for unlinking a directory, POSIX allows EPERM. EPERM has other causes
	// as well, so the stat decides whether to retry as a directory; a link to a directory isn't
	// one here.
	if ((error == EISDIR || error == EPERM) && fstatat(fDir->fd, fName, &st, AT_SYMLINK_NOFOLLOW) == 0
		&& S_ISDIR(st.st_mode)) {
		if (unlinkat(fDir->fd, fName, AT_REMOVEDIR) == 0)
			return B_OK;
		error = errno;
		// rmdir may report a directory that isn't empty as either code; callers see just one.
		if (error == EEXIST)
			error = ENOTEMPTY;
	}
	return status_from_errno(error);
}
