// BNode: an O_PATH descriptor of the node itself (a link stays a link), so a
// node opens whatever its kind and permissions. BFile and BDirectory put a
// real descriptor in its place.
//
// Attribute ops go through the descriptor where it is a real one and through
// /proc/self/fd/N otherwise, which reaches the node itself (for a symbolic
// link the link, which Linux gives no user attributes: writes fail with
// B_NOT_ALLOWED and the list is empty).
#include "Node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Directory.h"
#include "DirectoryRegistry.h"
#include "Entry.h"
#include "TypeConstants.h"

using kit_private::DirHandlePtr;

namespace {

// Attributes live in the "user." namespace of Linux xattrs, with the prefix hidden from callers.
// An attribute's type code is kept in a second xattr, its companion, named with the longer prefix.
// The lengths leave out the terminating NUL.
const char kUserPrefix[] = "user.";
const char kTypePrefix[] = "user.vanto.type.";
const size_t kUserPrefixLength = sizeof(kUserPrefix) - 1;
const size_t kTypePrefixLength = sizeof(kTypePrefix) - 1;
// The limit counts the prefix too: 5 bytes for "user." leave 250 for an attribute's name, and the
// 16 bytes of the type prefix leave 239 for a name that can have a companion.
const size_t kXattrNameMax = 255;

// The xattr calls for one node, on its descriptor or on its /proc path.
struct XattrTarget {
	// Borrows fd without closing it, so the target must not outlive the node's descriptor. Linux
	// refuses the f*xattr calls on an O_PATH descriptor, which is why the /proc path exists.
	XattrTarget(int fd, bool isPath) : fd(fd), isPath(isPath)
	{
		snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
	}

	ssize_t Get(const char* name, void* value, size_t size) const
	{
		return isPath ? getxattr(path, name, value, size) : fgetxattr(fd, name, value, size);
	}
	int Set(const char* name, const void* value, size_t size) const
	{
		// Flags of 0 create the attribute or replace an existing one.
		return isPath ? setxattr(path, name, value, size, 0) : fsetxattr(fd, name, value, size, 0);
	}
	int Remove(const char* name) const
	{
		return isPath ? removexattr(path, name) : fremovexattr(fd, name);
	}
	ssize_t List(char* list, size_t size) const
	{
		return isPath ? listxattr(path, list, size) : flistxattr(fd, list, size);
	}

	int fd;
	bool isPath;
	char path[32];
};

// Translates the errno values that mean something particular for xattrs. ERANGE stands for a name
// that is too long when setting; on a read it means a buffer too small, which read_value and
// ReadAttr deal with before they come here.
status_t attr_status(int error)
{
	switch (error) {
		case ENODATA:
			return B_ENTRY_NOT_FOUND;
		case ENOTSUP:
			return B_NOT_SUPPORTED;
		case ERANGE:
			return B_NAME_TOO_LONG;
		default:
			return status_from_errno(error);
	}
}

status_t value_name(const char* name, std::string* out)
{
	if (name == nullptr || name[0] == '\0')
		return B_BAD_VALUE;
	// Compares name with the type prefix minus its "user." part, so callers cannot read, write or
	// remove a companion as if it were an attribute.
	if (strncmp(name, kTypePrefix + kUserPrefixLength, kTypePrefixLength - kUserPrefixLength) == 0)
		return B_BAD_VALUE;   // reserved for the type companions
	if (kUserPrefixLength + strlen(name) > kXattrNameMax)
		return B_NAME_TOO_LONG;
	*out = kUserPrefix;
	*out += name;
	return B_OK;
}

std::string type_name(const char* name)
{
	return std::string(kTypePrefix) + name;
}

// The whole value of an xattr; the size can change between the two calls.
status_t read_value(const XattrTarget& target, const char* xname, std::string* value)
{
	// Asks for the size, then reads. If the value grew in between, the read fails with ERANGE and
	// the size is asked again; after eight such rounds the caller gets B_BUSY.
	for (int attempt = 0; attempt < 8; attempt++) {
		ssize_t size = target.Get(xname, nullptr, 0);
		if (size < 0)
			return attr_status(errno);
		value->resize(size);
		ssize_t got = target.Get(xname, value->data(), size);
		if (got >= 0) {
			value->resize(got);
			return B_OK;
		}
		if (errno != ERANGE)
			return attr_status(errno);
	}
	return B_BUSY;
}

type_code read_type(const XattrTarget& target, const char* name)
{
	std::string companion = type_name(name);
	uint8 bytes[4];
	// A companion that is absent, unreadable or not exactly 4 bytes long makes the attribute
	// B_RAW_TYPE, so xattrs set by other programs still list with a usable type.
	if (companion.size() > kXattrNameMax || target.Get(companion.c_str(), bytes, 4) != 4)
		return B_RAW_TYPE;
	// Most significant byte first, as WriteAttr stores it: bytes 43 53 54 52 in hex become
	// 0x43535452.
	return (type_code)bytes[0] << 24 | (type_code)bytes[1] << 16 | (type_code)bytes[2] << 8 | bytes[3];
}

}  // namespace

// The other constructors delegate here first, so the _Close inside SetTo finds fFd at -1 and not
// an indeterminate number. Their failures are reported through InitCheck.
BNode::BNode()
	: fFd(-1), fFdIsPath(false), fInit(B_NO_INIT), fAttrIndex(0), fAttrsLoaded(false)
{
}

BNode::BNode(const entry_ref* ref) : BNode()
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry) : BNode()
{
	SetTo(entry);
}

BNode::BNode(const char* path) : BNode()
{
	SetTo(path);
}

BNode::BNode(const BDirectory* dir, const char* path) : BNode()
{
	SetTo(dir, path);
}

BNode::BNode(const BNode& other) : BNode()
{
	*this = other;
}

BNode::~BNode()
{
	_Close();
}

// Duplicates the descriptor, so the two nodes close independently. The attribute listing is not
// carried over, and an unset source leaves this node at B_NO_INIT whatever the source's own status
// was.
BNode& BNode::operator=(const BNode& other)
{
	// Without this test _Close would close the very descriptor about to be duplicated.
	if (this == &other)
		return *this;
	_Close();
	if (other.fInit == B_OK) {
		int fd = fcntl(other.fFd, F_DUPFD_CLOEXEC, 0);
		if (fd < 0)
			fInit = status_from_errno();
		else
			_Adopt(fd, other.fFdIsPath, other.fParent, other.fName);
	}
	return *this;
}

// Equal means the same device and inode, so two hard links to one file compare equal. Two nodes
// that are both unset are equal as well; one set and one unset are not.
bool BNode::operator==(const BNode& other) const
{
	if (fInit != B_OK || other.fInit != B_OK)
		return fInit != B_OK && other.fInit != B_OK;
	struct stat a, b;
	return fstat(fFd, &a) == 0 && fstat(other.fFd, &b) == 0 && a.st_dev == b.st_dev
		&& a.st_ino == b.st_ino;
}

// Returns every field to the state of a new BNode. Calling it twice does no harm, since fFd is -1
// after the first time.
void BNode::_Close()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fFdIsPath = false;
	fParent.reset();
	fName.clear();
	fInit = B_NO_INIT;
	fAttrNames.clear();
	fAttrIndex = 0;
	fAttrsLoaded = false;
}

// Takes ownership of fd. parent and name are references read after _Close, which clears fParent
// and fName, so they must not refer to this node's own fields.
void BNode::_Adopt(int fd, bool isPath, const DirHandlePtr& parent, const std::string& name)
{
	_Close();
	fFd = fd;
	fFdIsPath = isPath;
	fParent = parent;
	fName = name;
	fInit = B_OK;
}

status_t BNode::_OpenPath(const DirHandlePtr& parent, const std::string& name)
{
	// O_PATH with O_NOFOLLOW yields the symbolic link itself where the leaf is one, and needs no
	// read permission on the node.
	int fd = kit_private::open_retrying(
		[&] { return openat(parent->fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
	if (fd < 0) {
		// Saved before _Close, which may change errno and resets fInit. The node's earlier
		// descriptor is given up on failure too.
		status_t status = status_from_errno();
		_Close();
		fInit = status;
		return status;
	}
	_Adopt(fd, true, parent, name);
	return B_OK;
}

status_t BNode::SetTo(const entry_ref* ref)
{
	// An entry that does not initialise leaves this one unset with its status.
	BEntry entry(ref);
	return SetTo(&entry);
}

status_t BNode::SetTo(const BEntry* entry)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		status_t status = entry == nullptr ? B_BAD_VALUE : entry->InitCheck();
		_Close();
		fInit = status;
		return status;
	}
	return _OpenPath(entry->_Dir(), entry->_Leaf());
}

status_t BNode::SetTo(const char* path)
{
	// An entry that does not initialise leaves this one unset with its status.
	BEntry entry(path);
	return SetTo(&entry);
}

status_t BNode::SetTo(const BDirectory* dir, const char* path)
{
	BEntry entry;
	// A null path would name dir itself in BEntry::SetTo, so it is rejected here.
	status_t status = path != nullptr ? entry.SetTo(dir, path) : B_BAD_VALUE;
	if (status != B_OK) {
		_Close();
		fInit = status;
		return status;
	}
	return SetTo(&entry);
}

void BNode::Unset()
{
	_Close();
}

status_t BNode::InitCheck() const
{
	return fInit;
}

// Lends the descriptor to BStatable's calls; the node still owns and closes it. isPath tells the
// user whether it is an O_PATH one.
status_t BNode::_Address(kit_private::NodeAddress* address) const
{
	if (fInit != B_OK)
		return fInit;
	address->fd = fFd;
	address->isPath = fFdIsPath;
	return B_OK;
}

status_t BNode::Sync()
{
	if (fInit != B_OK)
		return fInit;
	// fsync does not work on an O_PATH descriptor, so such a node returns B_OK without flushing
	// anything.
	if (fFdIsPath)
		return B_OK;
	return fsync(fFd) == 0 ? B_OK : status_from_errno();
}

// With offset 0 the buffer becomes the whole value, and a longer old value does not survive. With
// a greater offset the old value is read, patched in memory and written back whole, since Linux
// has no partial xattr write; these steps are not atomic.
ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
	size_t length)
{
	if (fInit != B_OK)
		return fInit;
	std::string xname;
	status_t status = value_name(name, &xname);
	if (status != B_OK)
		return status;
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	std::string companion = type_name(name);
	// Tested before anything is written, so a type that has no room for its companion leaves the
	// old value intact.
	if (type != B_RAW_TYPE && companion.size() > kXattrNameMax)
		return B_NAME_TOO_LONG;
	XattrTarget target(fFd, fFdIsPath);
	std::string value;
	const void* data = buffer;
	size_t size = length;
	if (offset > 0) {
		status = read_value(target, xname.c_str(), &value);
		// A missing attribute counts as an empty value, and the gap up to offset is filled with
		// zeros.
		if (status != B_OK && status != B_ENTRY_NOT_FOUND)
			return status;
		// An old value of 10 bytes written at offset 6 with length 8 grows to 14; at offset 4 with
		// length 3 it stays 10 and only bytes 4 to 6 change.
		if (value.size() < (size_t)offset + length)
			value.resize((size_t)offset + length, '\0');
		memcpy(value.data() + offset, buffer, length);
		data = value.data();
		size = value.size();
	}
	if (target.Set(xname.c_str(), data, size) != 0)
		return attr_status(errno);
	// No companion means B_RAW_TYPE, so writing a raw value removes one left by an earlier typed
	// write. Its absence is no error.
	if (type == B_RAW_TYPE) {
		if (companion.size() <= kXattrNameMax && target.Remove(companion.c_str()) != 0
			&& errno != ENODATA && errno != ENOTSUP)
			return attr_status(errno);
	} else {
		// Shifting fixes the stored byte order whatever the processor's own.
		uint8 bytes[4] = {(uint8)(type >> 24), (uint8)(type >> 16), (uint8)(type >> 8), (uint8)type};
		if (target.Set(companion.c_str(), bytes, 4) != 0)
			return attr_status(errno);
	}
	return (ssize_t)length;
}

// The type argument is ignored: the bytes come back as stored, with no check against the
// companion.
ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer, size_t length) const
{
	if (fInit != B_OK)
		return fInit;
	std::string xname;
	status_t status = value_name(name, &xname);
	if (status != B_OK)
		return status;
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	XattrTarget target(fFd, fFdIsPath);
	// A single system call suffices when the whole value fits the buffer. A length of 0 must not
	// take this way, because getxattr with size 0 returns the value's size and copies nothing.
	if (offset == 0 && length > 0) {
		ssize_t got = target.Get(xname.c_str(), buffer, length);
		if (got >= 0)
			return got;
		if (errno != ERANGE)
			return attr_status(errno);
	}
	// Reached for an offset, an empty buffer or a value longer than the buffer. Of a 100-byte
	// value, length 10 at offset 0 gives the first 10 bytes, and at offset 95 the last 5.
	std::string value;
	status = read_value(target, xname.c_str(), &value);
	if (status != B_OK)
		return status;
	// Also keeps the unsigned subtraction below from wrapping round.
	if ((size_t)offset >= value.size())
		return 0;
	size_t count = std::min(length, value.size() - (size_t)offset);
	memcpy(buffer, value.data() + offset, count);
	return (ssize_t)count;
}

status_t BNode::RemoveAttr(const char* name)
{
	if (fInit != B_OK)
		return fInit;
	std::string xname;
	status_t status = value_name(name, &xname);
	if (status != B_OK)
		return status;
	XattrTarget target(fFd, fFdIsPath);
	if (target.Remove(xname.c_str()) != 0)
		return attr_status(errno);
	// The result of removing the companion is ignored: a raw attribute has none, and the value
	// itself is already gone.
	std::string companion = type_name(name);
	if (companion.size() <= kXattrNameMax)
		target.Remove(companion.c_str());
	return B_OK;
}

// Linux cannot rename an xattr, so value and type are copied to newName, replacing what is there,
// and oldName is removed last. A failed copy therefore leaves oldName in place.
status_t BNode::RenameAttr(const char* oldName, const char* newName)
{
	attr_info info;
	status_t status = GetAttrInfo(oldName, &info);
	if (status != B_OK)
		return status;
	std::string value(info.size, '\0');
	ssize_t got = ReadAttr(oldName, info.type, 0, value.data(), value.size());
	if (got < 0)
		return (status_t)got;
	value.resize(got);
	ssize_t written = WriteAttr(newName, info.type, 0, value.data(), value.size());
	if (written < 0)
		return (status_t)written;
	return RemoveAttr(oldName);
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (fInit != B_OK)
		return fInit;
	if (info == nullptr)
		return B_BAD_VALUE;
	std::string xname;
	status_t status = value_name(name, &xname);
	if (status != B_OK)
		return status;
	XattrTarget target(fFd, fFdIsPath);
	ssize_t size = target.Get(xname.c_str(), nullptr, 0);
	if (size < 0)
		return attr_status(errno);
	info->size = size;
	info->type = read_type(target, name);
	return B_OK;
}

// Takes a snapshot of the names that GetNextAttrName then hands out. If listing fails,
// fAttrsLoaded stays false and the next GetNextAttrName tries again.
status_t BNode::RewindAttrs()
{
	if (fInit != B_OK)
		return fInit;
	fAttrNames.clear();
	fAttrIndex = 0;
	fAttrsLoaded = false;
	XattrTarget target(fFd, fFdIsPath);
	std::string list;
	for (int attempt = 0;; attempt++) {
		ssize_t size = target.List(nullptr, 0);
		if (size < 0)
			return attr_status(errno);
		list.resize(size);
		// The guard matters because a list call with size 0 returns the needed size, not names.
		ssize_t got = size > 0 ? target.List(list.data(), size) : 0;
		if (got >= 0) {
			list.resize(got);
			break;
		}
		if (errno != ERANGE || attempt >= 8)
			return attr_status(errno);
	}
	// The list is a run of names each ended by a NUL. Names outside "user." and the type
	// companions are left out; "user.a" is kept as "a".
	for (size_t start = 0; start < list.size();) {
		size_t end = list.find('\0', start);
		if (end == std::string::npos)
			end = list.size();
		std::string name = list.substr(start, end - start);
		start = end + 1;
		if (name.compare(0, kUserPrefixLength, kUserPrefix) != 0
			|| name.compare(0, kTypePrefixLength, kTypePrefix) == 0)
			continue;
		fAttrNames.push_back(name.substr(kUserPrefixLength));
	}
	fAttrsLoaded = true;
	return B_OK;
}

// Loads the names on first use. Attributes added or removed afterwards show up only after
// RewindAttrs, so removing attributes while iterating does not disturb the position.
status_t BNode::GetNextAttrName(char* buffer)
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fInit != B_OK)
		return fInit;
	if (!fAttrsLoaded) {
		size_t index = fAttrIndex;
		status_t status = RewindAttrs();
		if (status != B_OK)
			return status;
		fAttrIndex = std::min(index, fAttrNames.size());
	}
	if (fAttrIndex >= fAttrNames.size())
		return B_ENTRY_NOT_FOUND;
	const std::string& name = fAttrNames[fAttrIndex++];
	// buffer must hold B_ATTR_NAME_LENGTH bytes; a longer name is cut to leave room for the NUL.
	size_t length = std::min(name.size(), (size_t)B_ATTR_NAME_LENGTH - 1);
	memcpy(buffer, name.data(), length);
	buffer[length] = '\0';
	return B_OK;
}
