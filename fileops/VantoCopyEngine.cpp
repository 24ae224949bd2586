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

// Removes what this copy made under name, unless something else holds the name now.
void remove_partial(int dir, const char* name, const struct stat& made)
{
	struct stat now;
	if (fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_node(now, made))
		unlinkat(dir, name, 0);
}

bool is_user_attribute(const char* name)
{
	return strncmp(name, "user.", 5) == 0;
}

}  // namespace

struct VantoCopyEngine::Frame {
	int source = -1;
	int target = -1;
	struct stat sourceStat;
	struct stat targetStat;
	mode_t sourceMode = 0;
	VantoDirListing listing;
};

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
		_CopyFile(sourceDir, name, st, targetDir);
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

// One entry inside a tree that is not a directory: a regular file is
// copied; links and special files are left out.
void VantoCopyEngine::_Entry(int sourceDir, const char* name, const struct stat& st, int targetDir)
{
	if (S_ISREG(st.st_mode))
		_CopyFile(sourceDir, name, st, targetDir);
}

void VantoCopyEngine::_CopyFile(int sourceDir, const char* name, const struct stat& st,
	int targetDir)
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
	int to = openat(targetDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (to < 0) {
		printf("CopyEntry: %s cannot be created: %s\n", TraceName(name).c_str(), strerror(errno));
		_Failed(name, errno);
		close(from);
		return;
	}
	struct stat made;
	bool madeKnown = fstat(to, &made) == 0;
	if (fStatus != nullptr)
		fStatus->MaxValue((float)now.st_size, name);

	bool listed = _CopyAttributes(from, to);
	int error = _CopyData(from, to);
	if (error == 0 && listed)
		_CopyMetadata(to, now);
	if (close(to) != 0 && error == 0)
		error = errno;
	if (error == ECANCELED && fCancelled) {
		printf("CopyEntry: %s: cancelled; the partial copy is removed\n", TraceName(name).c_str());
		if (madeKnown)
			remove_partial(targetDir, name, made);
	} else if (error != 0) {
		printf("CopyEntry: %s could not be copied whole (%s); the partial copy is removed\n",
			TraceName(name).c_str(), strerror(error));
		_Failed(name, error);
		if (madeKnown)
			remove_partial(targetDir, name, made);
	}
	close(from);
}

// The platform's attributes are the user extended attributes, types included
// in their companions: copied byte for byte. False when the source's list
// cannot be read (a file system without attributes has an empty one).
bool VantoCopyEngine::_CopyAttributes(int from, int to)
{
	std::vector<char> names;
	for (int attempt = 0;; attempt++) {
		ssize_t size = flistxattr(from, nullptr, 0);
		if (size < 0)
			return errno == ENOTSUP;
		if (size == 0)
			return true;
		names.resize(size);
		ssize_t got = flistxattr(from, names.data(), names.size());
		if (got >= 0) {
			names.resize(got);
			break;
		}
		if (errno != ERANGE || attempt == 8)
			return false;
	}
	std::vector<char> value;
	for (size_t at = 0; at < names.size(); at += strlen(names.data() + at) + 1) {
		const char* name = names.data() + at;
		if (!is_user_attribute(name))
			continue;
		ssize_t size = fgetxattr(from, name, nullptr, 0);
		if (size < 0)
			continue;
		value.resize(size > 0 ? size : 1);
		ssize_t got = fgetxattr(from, name, value.data(), size);
		if (got != size)
			continue;
		if (fsetxattr(to, name, value.data(), got, 0) != 0 && errno == ENOTSUP)
			break;   // the destination takes no attributes: data and metadata still come
	}
	return true;
}

// copy_file_range keeps the data in the kernel (and lets a file system copy
// it by itself), kKernelBlocks blocks a call: one call per block costs more
// in calls than the copy itself on a fast disk. The bar still advances once
// per block moved. A file system that refuses it gets the read-and-write
// loop from where the copy got to. The result is 0, or the errno that ended it.
int VantoCopyEngine::_CopyData(int from, int to)
{
	bool inKernel = true;
	off_t total = 0;
	for (;;) {
		ssize_t count;
		if (inKernel) {
			count = copy_file_range(from, nullptr, to, nullptr, kBlockSize * kKernelBlocks, 0);
			if (count < 0 && errno == EINTR)
				continue;
			if ((count < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS
					|| errno == EOPNOTSUPP || errno == EBADF || errno == EPERM))
				|| (count == 0 && total == 0)) {
				// Refused, or a file (such as one of /proc) that only reading shows the end of.
				inKernel = false;
				continue;
			}
			if (count < 0)
				return errno;
			if (count == 0)
				return 0;
		} else {
			if (!fBuffer)
				fBuffer.reset(new char[kBlockSize]);
			count = read(from, fBuffer.get(), kBlockSize);
			if (count < 0 && errno == EINTR)
				continue;
			if (count < 0)
				return errno;
			if (count == 0)
				return 0;
			for (ssize_t done = 0; done < count;) {
				ssize_t written = write(to, fBuffer.get() + done, count - done);
				if (written < 0 && errno == EINTR)
					continue;
				if (written < 0)
					return errno;
				if (written == 0)
					return ENOSPC;
				done += written;
			}
		}
		total += count;
		if (fStatus != nullptr) {
			for (ssize_t block = 0; block < count; block += kBlockSize) {
				fStatus->Update((float)std::min((ssize_t)kBlockSize, count - block));
				if (_Cancelled())
					return ECANCELED;
			}
		}
	}
}

void VantoCopyEngine::_CopyMetadata(int to, const struct stat& st)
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
}

// Opens the source directory, reads its listing and creates its copy, which
// stays owner-only until the walk leaves it.
bool VantoCopyEngine::_Enter(int sourceDir, const char* name, const struct stat& st,
	int targetDir, Frame* frame)
{
	if (fMade.count({st.st_dev, st.st_ino}) != 0)
		return false;   // a directory this copy is creating
	frame->source = VantoDirListing::OpenChecked(sourceDir, name, st.st_dev, st.st_ino);
	int unread = 0;
	if (frame->source >= 0) {
		frame->sourceStat = st;
		status_t status = frame->listing.Read(frame->source);
		if (status != B_OK)
			unread = errno_from_status(status);
	} else if (errno == EACCES) {
		unread = errno;
	} else {
		printf("CopyEntry: directory %s changed before it was copied\n", TraceName(name).c_str());
		_Failed(name, ESTALE);
		return false;   // no longer that directory
	}
	frame->sourceMode = st.st_mode & 0777;
	if (mkdirat(targetDir, name, 0700) != 0) {
		printf("CopyEntry: directory %s cannot be created: %s\n", TraceName(name).c_str(),
			strerror(errno));
		_Failed(name, errno);
		return false;
	}
	if (unread != 0) {
		// Made, so that what the user sees matches what the trace says: empty.
		printf("CopyEntry: directory %s cannot be read (%s); its copy stays empty\n",
			TraceName(name).c_str(), strerror(unread));
		_Failed(name, unread);
	}
	struct stat made;
	if (fstatat(targetDir, name, &made, AT_SYMLINK_NOFOLLOW) != 0
		|| (frame->target = VantoDirListing::OpenChecked(targetDir, name, made.st_dev, made.st_ino))
			< 0) {
		printf("CopyEntry: directory %s changed as it was made\n", TraceName(name).c_str());
		_Failed(name, ESTALE);
		return false;
	}
	frame->targetStat = made;
	fMade.insert({made.st_dev, made.st_ino});
	return frame->source >= 0;
}

// A finished directory copy gets what a new directory gets, never more than its source had.
void VantoCopyEngine::_Finish(Frame* frame)
{
	if (frame->target >= 0)
		fchmod(frame->target, fDirectoryMode & frame->sourceMode);
}

void VantoCopyEngine::_CopyTree(int sourceDir, const char* name, const struct stat& st,
	int targetDir)
{
	std::vector<Frame> frames;
	auto release = [](Frame& frame) {
		if (frame.source >= 0)
			close(frame.source);
		if (frame.target >= 0)
			close(frame.target);
		frame.source = frame.target = -1;
	};
	frames.emplace_back();
	if (!_Enter(sourceDir, name, st, targetDir, &frames.back())) {
		_Finish(&frames.back());
		release(frames.back());
		return;
	}
	while (!frames.empty()) {
		size_t top = frames.size() - 1;
		const char* child;
		unsigned char type;
		if (_Cancelled()) {
			for (Frame& frame : frames) {
				_Finish(&frame);
				release(frame);
			}
			return;
		}
		if (!frames[top].listing.Next(&child, &type)) {
			_Finish(&frames[top]);
			if (top > 0 && frames[top - 1].source < 0) {
				// The parent was closed to save descriptors: back through "..", checked.
				Frame& parent = frames[top - 1];
				parent.source = VantoDirListing::ReopenParent(frames[top].source,
					parent.sourceStat.st_dev, parent.sourceStat.st_ino);
				parent.target = VantoDirListing::ReopenParent(frames[top].target,
					parent.targetStat.st_dev, parent.targetStat.st_ino);
				if (parent.source < 0 || parent.target < 0) {
					printf("CopyEntry: a directory moved during the copy; the copy stops\n");
					_Failed(name, ESTALE);
					for (Frame& frame : frames)
						release(frame);
					return;
				}
			}
			release(frames[top]);
			frames.pop_back();
			continue;
		}
		if (fStatus != nullptr)
			fStatus->Reset(kLabel);
		struct stat childStat;
		if (fstatat(frames[top].source, child, &childStat, AT_SYMLINK_NOFOLLOW) != 0) {
			printf("CopyEntry: %s is not there: %s\n", TraceName(child).c_str(), strerror(errno));
			_Failed(child, errno);
			continue;
		}
		if (!S_ISDIR(childStat.st_mode)) {
			_Entry(frames[top].source, child, childStat, frames[top].target);
			continue;
		}
		int source = frames[top].source;
		int target = frames[top].target;
		frames.emplace_back();
		Frame& entered = frames.back();
		if (!_Enter(source, child, childStat, target, &entered)) {
			_Finish(&entered);
			release(entered);
			frames.pop_back();
			continue;
		}
		if (frames.size() > (size_t)kOpenLevels) {
			Frame& old = frames[frames.size() - 1 - kOpenLevels];
			release(old);
		}
	}
}
