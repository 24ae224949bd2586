// BDirectory: a read descriptor for iteration (getdents64 into a buffer of
// its own) and the registry's handle of the directory, which the entries it
// yields share: yielding an entry makes no system call.
#include "Directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "DirectoryRegistry.h"
#include "Entry.h"
#include "File.h"
#include "YieldedEntries.h"

using kit_private::DirHandlePtr;

namespace {

// Must hold at least one whole record, or getdents64 fails instead of returning a part of it.
const size_t kBufferSize = 32768;

// The kernel's record layout. Records vary in length with the name, so the way to the next one is
// d_reclen, not the size of this struct.
struct linux_dirent64 {
	uint64_t d_ino;
	int64_t d_off;
	unsigned short d_reclen;
	unsigned char d_type;
	char d_name[];
};

// Devices, sockets and pipes count as files. The result is a flag to be tested against a caller's
// nodeFlags.
int node_flavor_of(mode_t mode)
{
	if (S_ISDIR(mode))
		return B_DIRECTORY_NODE;
	if (S_ISLNK(mode))
		return B_SYMLINK_NODE;
	return B_FILE_NODE;
}

}  // namespace

BDirectory::BDirectory() : fBufferUsed(0), fBufferPos(0), fAtEnd(false) {}

BDirectory::BDirectory(const entry_ref* ref) : BDirectory()
{
	SetTo(ref);
}

BDirectory::BDirectory(const node_ref* ref) : BDirectory()
{
	SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry) : BDirectory()
{
	SetTo(entry);
}

BDirectory::BDirectory(const char* path) : BDirectory()
{
	SetTo(path);
}

BDirectory::BDirectory(const BDirectory* dir, const char* path) : BDirectory()
{
	SetTo(dir, path);
}

BDirectory::BDirectory(const BDirectory& other) : BDirectory()
{
	*this = other;
}

BDirectory::~BDirectory() = default;

// Copies which directory it is, not how far the other has read: this one gets a descriptor of its
// own and starts a new pass. Unlike a failed SetTo, a failure here does not keep the old
// directory.
BDirectory& BDirectory::operator=(const BDirectory& other)
{
	if (this == &other)
		return *this;
	if (other.InitCheck() != B_OK || _SetTo(other.fHandle) != B_OK)
		Unset();
	return *this;
}

// Opens path relative to atFd; on failure the directory stays as it was.
status_t BDirectory::_Open(int atFd, const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return path == nullptr ? B_BAD_VALUE : B_ENTRY_NOT_FOUND;
	// The registry's O_PATH handles cannot be listed, hence a second descriptor opened for
	// reading. atFd may belong to this object's own fHandle (SetTo with itself as dir), so nothing
	// is replaced until the open and the registration have both succeeded.
	int fd = kit_private::open_retrying(
		[&] { return openat(atFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
	if (fd < 0)
		return status_from_errno();
	DirHandlePtr handle;
	status_t status = kit_private::dir_handle_for_fd(fd, &handle);
	if (status != B_OK) {
		// The registry does not take over the descriptor, so it is still ours to close.
		close(fd);
		return status;
	}
	// The last component without trailing slashes: "/a/b//" gives "b", "b" stays "b" as rfind's
	// npos + 1 wraps to 0, and "/" gives an empty leaf.
	std::string leaf = path;
	while (leaf.size() > 1 && leaf.back() == '/')
		leaf.pop_back();
	leaf = leaf.substr(leaf.rfind('/') + 1);
	_Adopt(fd, false, nullptr, leaf);
	fHandle = handle;
	_Restart();
	return B_OK;
}

status_t BDirectory::_SetTo(const DirHandlePtr& dir)
{
	if (!dir)
		return B_BAD_VALUE;
	// Opening "." from the handle reaches that very node, even if the directory has been renamed
	// since.
	return _Open(dir->fd, ".");
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || ref->name == nullptr)
		return _Finish(B_BAD_VALUE);
	DirHandlePtr parent;
	status_t status = kit_private::find_dir_handle(ref->device, ref->directory, &parent);
	if (status != B_OK)
		return _Finish(status);
	if (strcmp(ref->name, ".") == 0)
		return _Finish(_SetTo(parent));
	// A name with a '/' would be walked as a path and could leave the ref's directory.
	status = kit_private::check_leaf(ref->name);
	return _Finish(status == B_OK ? _Open(parent->fd, ref->name) : status);
}

status_t BDirectory::SetTo(const node_ref* ref)
{
	if (ref == nullptr)
		return _Finish(B_BAD_VALUE);
	DirHandlePtr dir;
	status_t status = kit_private::find_dir_handle(ref->device, ref->node, &dir);
	return _Finish(status == B_OK ? _SetTo(dir) : status);
}

status_t BDirectory::SetTo(const BEntry* entry)
{
	if (entry == nullptr)
		return _Finish(B_BAD_VALUE);
	if (entry->InitCheck() != B_OK)
		return _Finish(entry->InitCheck());
	// The open follows links, so an entry that is a link to a directory sets this object to the
	// link's target.
	return _Finish(_Open(entry->_Dir()->fd, entry->_Leaf()));
}

status_t BDirectory::SetTo(const char* path)
{
	return _Finish(_Open(AT_FDCWD, path));
}

status_t BDirectory::SetTo(const BDirectory* dir, const char* path)
{
	if (dir == nullptr || path == nullptr)
		return _Finish(B_BAD_VALUE);
	if (dir->InitCheck() != B_OK)
		return _Finish(dir->InitCheck());
	return _Finish(_Open(dir->fHandle->fd, path));
}

// A directory that was set stays on its old directory after a failure; one
// that was not reports the failure through InitCheck.
status_t BDirectory::_Finish(status_t status)
{
	if (status != B_OK && !fHandle)
		fInit = status;
	return status;
}

void BDirectory::Unset()
{
	BNode::Unset();
	fHandle.reset();
	_Restart();
}

// Zeroing both positions makes _NextName read again; the buffer itself is kept for reuse. fYielded
// must go too, or a new pass would drop everything the last one yielded. The descriptor's own
// position is not touched, so Rewind seeks before calling this.
void BDirectory::_Restart()
{
	fBufferUsed = fBufferPos = 0;
	fAtEnd = false;
	fYielded.reset();
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	DirHandlePtr parent;
	std::string name;
	// Looked up now rather than remembered from the open, so a renamed directory gives its present
	// name.
	status_t status = kit_private::entry_of_directory(fHandle, &parent, &name);
	if (status != B_OK)
		return status;
	entry->_SetTo(parent, name.c_str());
	return B_OK;
}

bool BDirectory::IsRootDirectory() const
{
	if (InitCheck() != B_OK)
		return false;
	struct stat up;
	if (fstatat(fHandle->fd, "..", &up, 0) != 0)
		return false;
	// True for the root of any mounted volume, whose ".." lies on another device, and for "/",
	// whose ".." is itself.
	return up.st_dev != fHandle->device || up.st_ino == fHandle->node;
}

status_t BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const
{
	if (path == nullptr || entry == nullptr)
		return B_BAD_VALUE;
	status_t status = entry->SetTo(this, path, traverse);
	// An entry can be set to a name that does not exist, so success of SetTo alone does not mean
	// it was found.
	if (status == B_OK && !entry->Exists()) {
		entry->Unset();
		status = B_ENTRY_NOT_FOUND;
	}
	return status;
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const
{
	if (path == nullptr || InitCheck() != B_OK)
		return false;
	struct stat st;
	// A final link is not followed: a link to a directory matches B_SYMLINK_NODE, not
	// B_DIRECTORY_NODE.
	if (kit_private::stat_at(fHandle->fd, path, &st) != B_OK)
		return false;
	return (node_flavor_of(st.st_mode) & nodeFlags) != 0;
}

bool BDirectory::Contains(const BEntry* entry, int32 nodeFlags) const
{
	if (entry == nullptr || entry->InitCheck() != B_OK || InitCheck() != B_OK)
		return false;
	struct stat st;
	if (entry->GetStat(&st) != B_OK || (node_flavor_of(st.st_mode) & nodeFlags) == 0)
		return false;
	// Walk up from the entry's directory.
	int current = fcntl(entry->_Dir()->fd, F_DUPFD_CLOEXEC, 0);
	bool found = false;
	// Compares device and node at each level, so names and links do not matter. For the entry
	// /a/b/c and this directory /a, /a/b does not match, its ".." does. current is owned by the
	// loop, and the depth limit bounds the walk if directories are moved meanwhile.
	for (int depth = 0; current >= 0 && depth < 4096; depth++) {
		struct stat here;
		if (fstat(current, &here) != 0)
			break;
		if (here.st_dev == fHandle->device && here.st_ino == fHandle->node) {
			found = true;
			break;
		}
		int parent = openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
		struct stat up;
		// The walk ends where ".." cannot be opened or leads back to the same node, as it does at
		// "/".
		bool top = parent < 0 || fstat(parent, &up) != 0
			|| (up.st_dev == here.st_dev && up.st_ino == here.st_ino);
		close(current);
		current = parent;
		if (top)
			break;
	}
	if (current >= 0)
		close(current);
	return found;
}

// Skips ".", ".." and blanked names. The name returned points into fBuffer and holds only until
// the next read refills it.
status_t BDirectory::_NextName(const char** name, ino_t* node, uint8* type)
{
	for (;;) {
		while (fBufferPos < fBufferUsed) {
			linux_dirent64* d = (linux_dirent64*)(fBuffer.get() + fBufferPos);
			// Advanced before the checks, so that a skipped record is not met again.
			fBufferPos += d->d_reclen;
			const char* n = d->d_name;
			// Blank: screened out as yielded already.
			if (n[0] == '\0' || (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))))
				continue;
			*name = n;
			if (node != nullptr)
				*node = (ino_t)d->d_ino;
			if (type != nullptr)
				*type = d->d_type;
			return B_OK;
		}
		// Once the end was seen the kernel is not asked again before _Restart; fYielded is gone by
		// then, so repeats could no longer be screened out.
		if (fAtEnd)
			return B_ENTRY_NOT_FOUND;
		if (!fBuffer)
			fBuffer.reset(new char[kBufferSize]);
		long got = syscall(SYS_getdents64, fFd, fBuffer.get(), kBufferSize);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno();
		}
		fBufferUsed = got;
		fBufferPos = 0;
		if (got == 0) {
			fAtEnd = true;
			fYielded.reset();   // nothing more comes in this pass
			return B_ENTRY_NOT_FOUND;
		}
		if (!fYielded)
			fYielded = std::make_unique<kit_private::YieldedEntries>();
		// Has to run before a name is handed out. It may blank the whole buffer, in which case the
		// outer loop reads on.
		fYielded->Screen(fBuffer.get(), (size_t)got);
	}
}

// The next entry, not followed; name: its name in the buffer.
status_t BDirectory::_NextEntry(BEntry* entry, const char** name, ino_t* node, uint8* type)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	status_t status = _NextName(name, node, type);
	if (status != B_OK) {
		// At the end, or on a read error, the entry does not keep the one yielded before.
		entry->Unset();
		return status;
	}
	entry->_SetTo(fHandle, *name);
	return B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	const char* name;
	status_t status = _NextEntry(entry, &name);
	if (status != B_OK || !traverse)
		return status;
	// name points into fBuffer, not into entry, so it survives entry being set anew. If this
	// fails, the pass has still moved on by one.
	return entry->SetTo(this, name, true);
}

status_t BDirectory::GetNextEntry(BEntry* entry, ino_t* node, uint8* type)
{
	// type is the raw d_type, which some file systems leave at DT_UNKNOWN.
	if (node == nullptr || type == nullptr)
		return B_BAD_VALUE;
	const char* name;
	return _NextEntry(entry, &name, node, type);
}

status_t BDirectory::GetNextEntry(BEntry* entry, struct statx* status)
{
	if (status == nullptr)
		return B_BAD_VALUE;
	status_t result = GetNextEntry(entry, false);
	// The entry may be removed between the read and this call. An empty stx_mask tells the caller
	// so, without ending the listing.
	if (result == B_OK && entry->GetStatx(status) != B_OK)
		status->stx_mask = 0;
	return result;
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	const char* name;
	status_t status = _NextName(&name);
	if (status != B_OK)
		return status;
	ref->device = fHandle->device;
	ref->directory = fHandle->node;
	return ref->set_name(name);
}

int BDirectory::DupFd() const
{
	if (InitCheck() != B_OK || !fHandle)
		return -1;
	// Duplicates the O_PATH handle, not the reading descriptor, so the copy shares no read
	// position with this object. The caller closes it.
	return fcntl(fHandle->fd, F_DUPFD_CLOEXEC, 0);
}

status_t BDirectory::Rewind()
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (lseek(fFd, 0, SEEK_SET) < 0)
		return status_from_errno();
	_Restart();
	return B_OK;
}

int32 BDirectory::CountEntries()
{
	if (InitCheck() != B_OK)
		return InitCheck();
	// Counts with a descriptor of its own, as a duplicate would share the read position and
	// disturb a pass under way. Errors are returned in place of the count.
	BDirectory counter;
	status_t status = counter._SetTo(fHandle);
	if (status != B_OK)
		return status;
	int32 count = 0;
	const char* name;
	while ((status = counter._NextName(&name)) == B_OK)
		count++;
	return status == B_ENTRY_NOT_FOUND ? count : status;
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* dir)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	DirHandlePtr parent;
	std::string leaf;
	status_t status = kit_private::resolve_entry(fHandle->fd, path, false, &parent, &leaf);
	if (status != B_OK)
		return status;
	if (leaf == ".")
		return B_FILE_EXISTS;
	if (mkdirat(parent->fd, leaf.c_str(), 0777) != 0)
		return status_from_errno();
	// If this open fails, the new directory exists all the same.
	return dir != nullptr ? dir->_Open(parent->fd, leaf.c_str()) : B_OK;
}

status_t BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (InitCheck() != B_OK)
		return InitCheck();
	DirHandlePtr parent;
	std::string leaf;
	status_t status = kit_private::resolve_entry(fHandle->fd, path, false, &parent, &leaf);
	if (status != B_OK)
		return status;
	if (leaf == ".")
		return B_IS_A_DIRECTORY;
	// These bits go to openat as they are, so the B_ constants must have the values of the O_
	// flags. Without failIfExists an existing file is emptied.
	uint32 mode = B_READ_WRITE | B_CREATE_FILE | (failIfExists ? B_FAIL_IF_EXISTS : B_ERASE_FILE);
	// Out of descriptors, the open fails before anything is created.
	int fd = kit_private::open_retrying(
		[&] { return openat(parent->fd, leaf.c_str(), (int)mode | O_CLOEXEC | O_NOCTTY, 0666); });
	if (fd < 0)
		return status_from_errno();
	if (file != nullptr)
		file->_AdoptFile(fd, mode, parent, leaf);
	else
		close(fd);
	return B_OK;
}

status_t create_directory(const char* path, mode_t mode)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string p = path;
	// Makes each prefix in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4, the end. Starting
	// at 1 passes over a leading slash. Parents made before a failure stay.
	for (size_t i = 1; i <= p.size(); i++) {
		if (i < p.size() && p[i] != '/')
			continue;
		std::string part = p.substr(0, i);
		if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
			return status_from_errno();
	}
	// EEXIST was accepted above for anything of that name, even a plain file, so the last
	// component is checked here. stat follows links, so a link to a directory will do.
	struct stat st;
	if (stat(path, &st) != 0)
		return status_from_errno();
	return S_ISDIR(st.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
}
