#include "VantoCopyEngine.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TraceName.h"
#include "VantoDirListing.h"
#include "VantoOutcome.h"
#include "VantoProgress.h"
#include "VantoTreeWalk.h"

namespace {

const size_t kBlockSize = 65536;
const size_t kKernelBlocks = 16;
const char kLabel[] = "Copy File: ";

// The process's umask, read without changing it (umask() would, for every thread).
mode_t current_umask()
{
	FILE* file = fopen("/proc/self/status", "re");
	mode_t mask = 022;
	if (file == nullptr)
		return mask;
	char line[256];
	while (fgets(line, sizeof(line), file) != nullptr) {
		unsigned int value;
		if (sscanf(line, "Umask: %o", &value) == 1) {
			mask = (mode_t)value & 0777;
			break;
		}
	}
	fclose(file);
	return mask;
}

bool same_node(const struct stat& a, const struct stat& b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Size, data and status times: a source that differs in any of them after
// its copy was written changed meanwhile.
bool changed(const struct stat& before, const struct stat& after)
{
	return before.st_size != after.st_size || before.st_mtim.tv_sec != after.st_mtim.tv_sec
		|| before.st_mtim.tv_nsec != after.st_mtim.tv_nsec
		|| before.st_ctim.tv_sec != after.st_ctim.tv_sec
		|| before.st_ctim.tv_nsec != after.st_ctim.tv_nsec;
}

// A file's copy as it is written: unnamed in the destination (O_TMPFILE)
// and linked to its name once whole, never replacing anything, so that a
// copy killed at any moment leaves nothing or the whole file under the
// name. Where the file system takes no unnamed file, a hidden name of fixed
// length (".vanto-" and six random letters, so that it fits beside any
// 255-byte name), created exclusively and renamed into place with no
// replacing; only that hidden name can be left behind.
class UnnamedFile {
public:
	~UnnamedFile() { Close(); }

	int Create(int dir)
	{
		fDir = dir;
		fFd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
		if (fFd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
			return fFd;
		static const char kLetters[] =
			"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
		for (int attempt = 0; attempt < 100; attempt++) {
			struct timespec clock;
			clock_gettime(CLOCK_MONOTONIC, &clock);
			uint64 bits = (uint64)clock.tv_nsec * 0x9e3779b97f4a7c15ull ^ (uint64)gettid() << 32
				^ (uint64)attempt * 0xbf58476d1ce4e5b9ull;
			strcpy(fHidden, ".vanto-");
			for (int i = 0; i < 6; i++, bits /= 62)
				fHidden[7 + i] = kLetters[bits % 62];
			fHidden[13] = '\0';
			fFd = openat(dir, fHidden, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
			if (fFd >= 0) {
				fstat(fFd, &fMade);
				return fFd;
			}
			if (errno != EEXIST)
				break;
		}
		fHidden[0] = '\0';
		return -1;
	}

	// Gives the whole copy its name; 0 or the errno that refused it.
	int Name(const char* name)
	{
		if (fHidden[0] == '\0') {
			// The kernel links a file its opener names by descriptor (since
			// 6.10; before, only with CAP_DAC_READ_SEARCH); else through /proc.
			if (linkat(fFd, "", fDir, name, AT_EMPTY_PATH) == 0)
				return 0;
			if (errno != ENOENT && errno != EPERM && errno != EINVAL)
				return errno;
			char path[64];
			snprintf(path, sizeof(path), "/proc/self/fd/%d", fFd);
			return linkat(AT_FDCWD, path, fDir, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
		}
		if (renameat2(fDir, fHidden, fDir, name, RENAME_NOREPLACE) == 0) {
			fHidden[0] = '\0';
			return 0;
		}
		if (errno != EINVAL && errno != ENOSYS)
			return errno;
		// No exchange flags here: a second name never replaces either.
		if (linkat(fDir, fHidden, fDir, name, 0) != 0)
			return errno;
		_RemoveHidden();
		return 0;
	}

	// Closes the copy (an unnamed one is gone then); 0 or close's errno.
	int Close()
	{
		if (fFd < 0)
			return 0;
		fClosedKnown = fstat(fFd, &fClosed) == 0;
		int error = close(fFd) != 0 ? errno : 0;
		fFd = -1;
		_RemoveHidden();
		return error;
	}

	// Takes the name back from a copy that failed once named (a close that
	// failed), only while it still leads to this copy: another program may
	// have put its own file there meanwhile.
	void Unname(const char* name)
	{
		struct stat now;
		if (fClosedKnown && fstatat(fDir, name, &now, AT_SYMLINK_NOFOLLOW) == 0
			&& same_node(now, fClosed))
			unlinkat(fDir, name, 0);
	}

private:
	void _RemoveHidden()
	{
		struct stat now;
		if (fHidden[0] != '\0' && fstatat(fDir, fHidden, &now, AT_SYMLINK_NOFOLLOW) == 0
			&& same_node(now, fMade))
			unlinkat(fDir, fHidden, 0);
		fHidden[0] = '\0';
	}

	int fDir = -1;
	int fFd = -1;
	char fHidden[16] = "";
	struct stat fMade = {};
	struct stat fClosed = {};   // the copy, as it was closed
	bool fClosedKnown = false;
};

const char kAccessAcl[] = "system.posix_acl_access";
const char kDefaultAcl[] = "system.posix_acl_default";
const char kCapability[] = "security.capability";

// What copy_file_range answers when it will not copy between these files.
bool refused_in_kernel(int error)
{
	return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP
		|| error == EBADF || error == EPERM;
}

// Whether what is made in dir takes its default ACL; a descriptor that
// cannot tell (opened for its path alone) is taken to.
bool has_default_acl(int dir)
{
	if (fgetxattr(dir, kDefaultAcl, nullptr, 0) >= 0)
		return true;
	return errno != ENODATA && errno != ENOTSUP;
}

}   // namespace

VantoCopyEngine::VantoCopyEngine(VantoProgress* status)
	: fStatus(status), fDirectoryMode(0777 & ~current_umask()), fError(0), fCancelled(false)
{
}

VantoCopyEngine::~VantoCopyEngine()
{
}

void VantoCopyEngine::Copy(int sourceDir, const char* name, int targetDir, VantoOutcome* outcome)
{
	fError = 0;
	fErrorName.clear();
	fCancelled = false;
	if (fStatus != nullptr)
		fStatus->Reset(kLabel);
	struct stat st;
	if (_Cancelled())
		printf("CopyEntry: %s is not copied: cancelled\n", TraceName(name).c_str());
	else if (name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr
		|| strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
		_Failed(name, EINVAL);
	else if (fstatat(sourceDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
		printf("CopyEntry: %s is not there: %s\n", TraceName(name).c_str(), strerror(errno));
		_Failed(name, errno);
	} else if (S_ISDIR(st.st_mode))
		_CopyTree(sourceDir, name, st, targetDir);
	else if (S_ISREG(st.st_mode))
		_CopyFile(sourceDir, name, st, targetDir, has_default_acl(targetDir));
	else {
		// Selected on its own, a link or special file not copied is a failure to tell.
		printf("CopyEntry: %s is not a file or directory; it is left out\n",
			TraceName(name).c_str());
		_Failed(name, EOPNOTSUPP);
	}
	if (fStatus != nullptr)
		fStatus->Flush();
	if (outcome == nullptr)
		return;
	if (fError != 0)
		outcome->Failed(fErrorName.c_str(), fError);
	else if (!fCancelled)
		outcome->done++;
	outcome->cancelled = outcome->cancelled || fCancelled;
}

bool VantoCopyEngine::_Cancelled()
{
	if (!fCancelled && fStatus != nullptr && fStatus->Cancelled())
		fCancelled = true;
	return fCancelled;
}

void VantoCopyEngine::_Failed(const char* name, int error)
{
	if (fError == 0) {
		fError = error != 0 ? error : EIO;
		fErrorName = name != nullptr ? name : "";
	}
}

void VantoCopyEngine::_CopyFile(int sourceDir, const char* name, const struct stat& st,
	int targetDir, bool inherits)
{
	int from = openat(sourceDir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (from < 0) {
		printf("CopyEntry: %s does not open: %s\n", TraceName(name).c_str(), strerror(errno));
		_Failed(name, errno);
		return;
	}
	struct stat now;
	if (fstat(from, &now) != 0 || !S_ISREG(now.st_mode) || !same_node(now, st)) {
		printf("CopyEntry: %s changed before it was copied\n", TraceName(name).c_str());
		_Failed(name, ESTALE);
		close(from);
		return;
	}
	// The copy is named only once whole; a name taken already fails at
	// once rather than after the data (and the final link would refuse it).
	struct stat there;
	if (fstatat(targetDir, name, &there, AT_SYMLINK_NOFOLLOW) == 0) {
		printf("CopyEntry: %s cannot be created: %s\n", TraceName(name).c_str(), strerror(EEXIST));
		_Failed(name, EEXIST);
		close(from);
		return;
	}
	UnnamedFile made;
	int to = made.Create(targetDir);
	if (to < 0) {
		int error = errno;
		// An unnamed file in a directory that was removed meanwhile is
		// refused as not permitted; the user's reason is that it is gone.
		struct stat into;
		if (fstat(targetDir, &into) == 0 && into.st_nlink == 0)
			error = ENOENT;
		printf("CopyEntry: %s cannot be created: %s\n", TraceName(name).c_str(), strerror(error));
		_Failed(name, error);
		close(from);
		return;
	}
	if (fStatus != nullptr)
		fStatus->MaxValue((float)now.st_size, name);

	SourceAttributes attributes;
	bool listed = _ReadAttributes(from, &attributes);
	_WritePlainAttributes(to, attributes);
	int error = _CopyData(from, to, now);
	struct stat after;
	if (error == 0 && (fstat(from, &after) != 0 || changed(now, after))) {
		printf("CopyEntry: %s changed while it was copied\n", TraceName(name).c_str());
		error = ESTALE;
	}
	if (error == 0 && listed)
		_CopyMetadata(to, now, attributes, name, inherits);
	if (error == 0)
		error = made.Name(name);
	int closed = made.Close();
	if (error == 0 && closed != 0) {
		error = closed;
		made.Unname(name);
	}
	if (error == ECANCELED && fCancelled) {
		printf("CopyEntry: %s: cancelled; the partial copy is removed\n", TraceName(name).c_str());
	} else if (error != 0) {
		printf("CopyEntry: %s could not be copied whole (%s); the partial copy is removed\n",
			TraceName(name).c_str(), strerror(error));
		_Failed(name, error);
	}
	close(from);
}

// Every extended attribute the source has, read whole: the platform's
// attributes (user., types included in their companions), trusted. and
// security. ones, and the ACLs (system.posix_acl_*). False when the list
// cannot be read (a file system without attributes has an empty one).
bool VantoCopyEngine::_ReadAttributes(int from, SourceAttributes* attributes)
{
	*attributes = SourceAttributes();
	// One call for a short list, two for a longer one.
	std::vector<char> names(1024);
	for (int attempt = 0;; attempt++) {
		ssize_t got = flistxattr(from, names.data(), names.size());
		if (got >= 0) {
			names.resize(got);
			break;
		}
		if (errno != ERANGE)
			return errno == ENOTSUP;
		ssize_t size = flistxattr(from, nullptr, 0);
		if (size < 0 || attempt == 8)
			return false;
		names.resize(size + 256);
	}
	for (size_t at = 0; at < names.size(); at += strlen(names.data() + at) + 1) {
		const char* name = names.data() + at;
		// Most values are short: one call for those, two for a longer one.
		std::string value(256, '\0');
		ssize_t got = fgetxattr(from, name, value.data(), value.size());
		for (int attempt = 0; got < 0 && errno == ERANGE && attempt < 8; attempt++) {
			ssize_t size = fgetxattr(from, name, nullptr, 0);
			if (size < 0)
				break;
			value.resize(size);
			got = fgetxattr(from, name, value.data(), value.size());
		}
		if (got < 0)
			continue;   // gone meanwhile
		value.resize(got);
		if (strcmp(name, kAccessAcl) == 0) {
			attributes->access = value;
			attributes->hasAccess = true;
		} else if (strcmp(name, kDefaultAcl) == 0) {
			attributes->defaults = value;
			attributes->hasDefaults = true;
		} else if (strcmp(name, kCapability) == 0) {
			attributes->capability = value;
			attributes->hasCapability = true;
		} else
			attributes->plain.emplace_back(name, std::move(value));
	}
	return true;
}

// The attributes that neither limit access nor vanish with a change of
// owner, in the source's order; those the process may not set (trusted.
// and security. ones as an ordinary user) are passed over.
void VantoCopyEngine::_WritePlainAttributes(int to, const SourceAttributes& attributes)
{
	for (const auto& [name, value] : attributes.plain) {
		if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0
			&& (errno == ENOTSUP || errno == ENOSPC || errno == EDQUOT)
			&& strncmp(name.c_str(), "user.", 5) == 0)
			break;   // the destination takes no (more) attributes: data and metadata still come
	}
}

// After the permission bits: the access ACL (its mask and the owning
// group's entry as the source has them), for a directory its default ACL,
// then a file's capabilities (a change of owner drops them). A copy that
// cannot take its source's access ACL stays owner-only; one that took an
// ACL from where it was made, which its source has not, loses it. False
// when the copy had to stay owner-only.
bool VantoCopyEngine::_WriteAccess(int to, const SourceAttributes& attributes, mode_t mode,
	const char* name, bool directory, bool inherited)
{
	bool whole = true;
	if (attributes.hasAccess) {
		if (fsetxattr(to, kAccessAcl, attributes.access.data(), attributes.access.size(), 0) != 0) {
			printf("CopyEntry: the access list of %s cannot be carried (%s); the copy stays "
				   "owner-only\n",
				TraceName(name).c_str(), strerror(errno));
			fchmod(to, mode & 0700);
			whole = false;
		}
	} else if (inherited && fremovexattr(to, kAccessAcl) == 0)
		fchmod(to, mode);   // the bits, without the inherited list's mask
	if (directory && attributes.hasDefaults) {
		if (fsetxattr(to, kDefaultAcl, attributes.defaults.data(), attributes.defaults.size(), 0)
			!= 0) {
			printf("CopyEntry: the default access list of %s cannot be carried (%s); the copy "
				   "stays owner-only\n",
				TraceName(name).c_str(), strerror(errno));
			fchmod(to, mode & 0700);
			whole = false;
		}
	} else if (directory && inherited)
		fremovexattr(to, kDefaultAcl);
	if (attributes.hasCapability)
		fsetxattr(to, kCapability, attributes.capability.data(), attributes.capability.size(), 0);
	return whole;
}

// copy_file_range keeps the data in the kernel (and lets a file system copy
// it by itself), kKernelBlocks blocks a call: one call per block costs more
// in calls than the copy itself on a fast disk. The bar still advances once
// per block moved. A file system that refuses it gets the read-and-write
// loop from where the copy got to. A file with fewer blocks than its size
// asks for has holes: only its data is copied (found as cp finds it, with
// SEEK_DATA and SEEK_HOLE), and the holes stay holes, though the bar
// counts their bytes too. The result is 0, or the errno that ended it.
int VantoCopyEngine::_CopyData(int from, int to, const struct stat& st)
{
	bool inKernel = true;
	if (st.st_size > 0 && (off_t)st.st_blocks * 512 < st.st_size) {
		int error = _CopySegments(from, to, st, &inKernel);
		if (error != kNoHoles)
			return error;
	}
	return _CopyRange(from, to, 0, -1, &inKernel);
}

// The data segments of a file with holes, at their offsets; kNoHoles when
// the file system tells none (the whole file is copied then).
int VantoCopyEngine::_CopySegments(int from, int to, const struct stat& st, bool* inKernel)
{
	for (off_t at = 0; at < st.st_size;) {
		off_t data = lseek(from, at, SEEK_DATA);
		if (data < 0 && errno != ENXIO)
			return at == 0 ? kNoHoles : errno;
		if (data < 0)
			data = st.st_size;   // a hole to the end
		off_t hole = data < st.st_size ? lseek(from, data, SEEK_HOLE) : st.st_size;
		if (hole < 0)
			return errno;
		if (data > at && !_Report(data - at))
			return ECANCELED;
		int error = hole > data ? _CopyRange(from, to, data, hole, inKernel) : 0;
		if (error != 0)
			return error;
		at = hole;
	}
	// The size, holes at the end included; more written meanwhile shows as
	// a change of the source.
	return ftruncate(to, st.st_size) == 0 ? 0 : errno;
}

// Advances the bar by count bytes, a step per block; false once cancelled.
bool VantoCopyEngine::_Report(off_t count)
{
	if (fStatus == nullptr)
		return true;
	for (off_t block = 0; block < count; block += kBlockSize) {
		fStatus->Update((float)std::min((off_t)kBlockSize, count - block));
		if (_Cancelled())
			return false;
	}
	return true;
}

// Copies the bytes from start to end (-1: to the end of the file) at the
// same offsets.
int VantoCopyEngine::_CopyRange(int from, int to, off_t start, off_t end, bool* inKernel)
{
	for (off_t at = start;;) {
		size_t want = kBlockSize * kKernelBlocks;
		if (end >= 0) {
			if (at >= end)
				return 0;
			want = (size_t)std::min((off_t)want, end - at);
		}
		ssize_t count = _Move(from, to, at, want, inKernel);
		if (count < 0)
			return (int)-count;
		if (count == 0)
			return end < 0 ? 0 : ESTALE;   // shorter than it was: it changed
		at += count;
		if (!_Report(count))
			return ECANCELED;
	}
}

// One step at offset at, up to want bytes: the count moved (0 at the end
// of the file) or -errno. In the kernel while it takes it; a refusal, or a
// file (such as one of /proc) that only reading shows the end of, goes to
// the read-and-write loop from here on.
ssize_t VantoCopyEngine::_Move(int from, int to, off_t at, size_t want, bool* inKernel)
{
	while (*inKernel) {
		off_t in = at, out = at;
		ssize_t count = copy_file_range(from, &in, to, &out, want, 0);
		if (count > 0 || (count == 0 && at > 0))
			return count;
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0 && !refused_in_kernel(errno))
			return -errno;
		*inKernel = false;
	}
	return _ReadWrite(from, to, at, want);
}

ssize_t VantoCopyEngine::_ReadWrite(int from, int to, off_t at, size_t want)
{
	if (!fBuffer)
		fBuffer.reset(new char[kBlockSize]);
	ssize_t count;
	do
		count = pread(from, fBuffer.get(), std::min(want, kBlockSize), at);
	while (count < 0 && errno == EINTR);
	if (count <= 0)
		return count < 0 ? -errno : 0;
	for (ssize_t done = 0; done < count;) {
		ssize_t written = pwrite(to, fBuffer.get() + done, count - done, at + done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return written < 0 ? -errno : -ENOSPC;
		done += written;
	}
	return count;
}

void VantoCopyEngine::_CopyMetadata(int to, const struct stat& st,
	const SourceAttributes& attributes, const char* name, bool inherits)
{
	bool owner = true;
	bool group = true;
	if (fchown(to, st.st_uid, st.st_gid) != 0) {
		owner = fchown(to, st.st_uid, (gid_t)-1) == 0;
		group = fchown(to, (uid_t)-1, st.st_gid) == 0;
	}
	// No way to set a birth time on Linux: the creation time is passed over.
	struct timespec times[2] = {st.st_atim, st.st_mtim};
	futimens(to, times);
	mode_t mode = st.st_mode & 07777;
	if (!owner || !group)
		mode &= ~(mode_t)(S_ISUID | S_ISGID);
	fchmod(to, mode);
	_WriteAccess(to, attributes, mode, name, false, inherits);
}

// A directory's copy: made owner-only in the target beside it (true), or
// not (the walk keeps out of it); never one this copy is making.
bool VantoCopyEngine::_MakeDirectory(VantoTreeWalk* walk, const VantoTreeWalk::Step& step,
	bool inherits)
{
	if (fMade.count({step.st->st_dev, step.st->st_ino}) != 0)
		return false;   // a directory this copy is creating
	if (mkdirat(step.companion, step.name, 0700) != 0) {
		printf("CopyEntry: directory %s cannot be created: %s\n", TraceName(step.name).c_str(),
			strerror(errno));
		_Failed(step.name, errno);
		return false;
	}
	struct stat made;
	int fd = -1;
	if (fstatat(step.companion, step.name, &made, AT_SYMLINK_NOFOLLOW) != 0
		|| (fd = VantoDirListing::OpenChecked(step.companion, step.name, made.st_dev, made.st_ino))
			< 0) {
		printf("CopyEntry: directory %s changed as it was made\n", TraceName(step.name).c_str());
		_Failed(step.name, ESTALE);
		return false;
	}
	fMade.insert({made.st_dev, made.st_ino});
	walk->SetCompanion(fd, made);
	// A directory's frame sits at its depth, whatever steps went untold.
	fFrames.resize(step.depth);
	Frame frame;
	frame.inherits = inherits && has_default_acl(fd);
	fFrames.push_back(frame);
	return true;
}

// A finished directory copy gets what a new directory gets, never more
// than its source had, then its attributes and access lists (last, so that
// nothing made inside took the default list meanwhile). source is -1 for a
// directory that could not be read: what limits it is not known.
void VantoCopyEngine::_FinishDirectory(int source, const VantoTreeWalk::Step& step)
{
	Frame frame = step.depth < fFrames.size() ? fFrames[step.depth] : Frame();
	if (fFrames.size() > step.depth)
		fFrames.resize(step.depth);
	int target = step.companion;
	const char* name = step.name;
	if (target < 0)
		return;
	mode_t mode = fDirectoryMode & step.st->st_mode & 0777;
	fchmod(target, mode);
	SourceAttributes attributes;
	if (source >= 0 && _ReadAttributes(source, &attributes)) {
		_WritePlainAttributes(target, attributes);
		_WriteAccess(target, attributes, mode, name, true, frame.inherits);
	} else
		fchmod(target, mode & 0700);
}

void VantoCopyEngine::_CopyTree(int sourceDir, const char* name, const struct stat& st,
	int targetDir)
{
	VantoTreeWalk walk(sourceDir, name, st, targetDir);
	fFrames.clear();
	bool topInherits = has_default_acl(targetDir);
	bool stopped = false;
	VantoTreeWalk::Step step;
	while (walk.Next(&step)) {
		if (!stopped && _Cancelled()) {
			walk.Stop();
			stopped = true;
		}
		// A copy made is finished even once stopped: the one whose
		// directory did not open as well as those the walk leaves.
		if (stopped && step.event != VantoTreeWalk::kDirectoryAfter
			&& !(step.event == VantoTreeWalk::kError && step.entering))
			continue;
		// What holds this step's entry is the frame one level up.
		bool inherits = step.depth == 0 || step.depth > fFrames.size()
			? topInherits
			: fFrames[step.depth - 1].inherits;
		switch (step.event) {
			case VantoTreeWalk::kDirectoryBefore:
				if (step.depth > 0 && fStatus != nullptr)
					fStatus->Reset(kLabel);
				if (!_MakeDirectory(&walk, step, inherits))
					walk.Skip();
				break;
			case VantoTreeWalk::kEntry: {
				if (fStatus != nullptr)
					fStatus->Reset(kLabel);
				if (step.type != DT_REG)
					break;   // links and special files are left out
				struct stat child;
				if (step.st == nullptr
					&& fstatat(step.dir, step.name, &child, AT_SYMLINK_NOFOLLOW) != 0) {
					printf("CopyEntry: %s is not there: %s\n", TraceName(step.name).c_str(),
						strerror(errno));
					_Failed(step.name, errno);
					break;
				}
				const struct stat& status = step.st != nullptr ? *step.st : child;
				if (S_ISREG(status.st_mode))
					_CopyFile(step.dir, step.name, status, step.companion, inherits);
				break;
			}
			case VantoTreeWalk::kError:
				if (step.entering) {
					// Its copy was made: it stays empty, as the trace says.
					if (step.error == ESTALE)
						printf("CopyEntry: directory %s changed before it was copied\n",
							TraceName(step.name).c_str());
					else
						printf(
							"CopyEntry: directory %s cannot be read (%s); its copy stays empty\n",
							TraceName(step.name).c_str(), strerror(step.error));
					_Failed(step.name, step.error);
					_FinishDirectory(-1, step);
				} else if (step.dir < 0) {
					printf("CopyEntry: a directory moved during the copy; the copy stops\n");
					_Failed(step.name, step.error);
				} else {
					printf("CopyEntry: %s cannot be read: %s\n", TraceName(step.name).c_str(),
						strerror(step.error));
					_Failed(step.name, step.error);
				}
				break;
			case VantoTreeWalk::kDirectoryAfter: _FinishDirectory(step.fd, step); break;
		}
	}
}
