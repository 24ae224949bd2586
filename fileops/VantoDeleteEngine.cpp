#include "VantoDeleteEngine.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "TraceName.h"
#include "VantoDirListing.h"
#include "VantoOutcome.h"
#include "VantoProgress.h"

namespace {

const char kLabel[] = "Deletingfile: ";

unsigned char type_of(mode_t mode)
{
	if (S_ISREG(mode))
		return DT_REG;
	if (S_ISLNK(mode))
		return DT_LNK;
	if (S_ISDIR(mode))
		return DT_DIR;
	return DT_UNKNOWN;
}

}  // namespace

struct VantoDeleteEngine::Frame {
	int fd = -1;
	struct stat st;
	std::string name;   // in the parent, for removing the directory once empty
	VantoDirListing listing;
};

VantoDeleteEngine::VantoDeleteEngine(VantoProgress* status, std::function<bool()> confirm)
	: fStatus(status), fConfirm(confirm), fError(0), fCancelled(false)
{
}

bool VantoDeleteEngine::_Cancelled()
{
	if (!fCancelled && fStatus != nullptr && fStatus->Cancelled())
		fCancelled = true;
	return fCancelled;
}

void VantoDeleteEngine::_Failed(const char* name, int error)
{
	if (fError == 0) {
		fError = error != 0 ? error : EIO;
		fErrorName = name != nullptr ? name : "";
	}
}

bool VantoDeleteEngine::_Remove(int dir, const char* name, const char* what, int flags)
{
	if (unlinkat(dir, name, flags) == 0) {
		printf("DELETE %s: %s \n\n", what, TraceName(name).c_str());
		return true;
	}
	int error = errno;
	printf("DeleteEntry: %s stays: %s\n", TraceName(name).c_str(), strerror(error));
	_Failed(name, error);
	return false;
}

void VantoDeleteEngine::Delete(int dir, const char* name, int32 maximum, bool ask, float progress,
	VantoOutcome* outcome)
{
	fError = 0;
	fErrorName.clear();
	fCancelled = false;
	if (fStatus != nullptr) {
		fStatus->Reset(kLabel);
		fStatus->MaxValue((float)maximum, nullptr);
	}
	bool kept = false;   // by the user's answer
	struct stat st;
	if (name != nullptr && _Cancelled()) {
		printf("DeleteEntry: %s stays: cancelled\n", TraceName(name).c_str());
	} else if (name != nullptr) {
		printf("ENTRY: %s \n\n", TraceName(name).c_str());
		if (name[0] == '\0' || strchr(name, '/') != nullptr || strcmp(name, ".") == 0
			|| strcmp(name, "..") == 0)
			_Failed(name, EINVAL);
		else if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
			printf("DeleteEntry: %s is not there: %s\n", TraceName(name).c_str(), strerror(errno));
			_Failed(name, errno);
		} else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
			_Remove(dir, name, S_ISREG(st.st_mode) ? "File" : "Link", 0);
			if (fStatus != nullptr)
				fStatus->SetText(name);
		} else if (S_ISDIR(st.st_mode)) {
			if (fStatus != nullptr)
				fStatus->SetText(name);
			if (unlinkat(dir, name, AT_REMOVEDIR) == 0)
				printf("DELETE Directory: %s \n\n", TraceName(name).c_str());
			else {
				if (ask && fStatus != nullptr)
					fStatus->Flush();
				if (ask && fConfirm && !fConfirm()) {
					kept = true;
				} else {
					_Empty(dir, name, st, progress);
					if (!_Cancelled())
						_Remove(dir, name, "Directory", AT_REMOVEDIR);
				}
			}
		} else {
			printf("DeleteEntry: %s is not a file, link or directory; it stays\n",
				TraceName(name).c_str());
			_Failed(name, EOPNOTSUPP);
		}
	}
	if (fStatus != nullptr) {
		if (!kept && !fCancelled)
			fStatus->Update(progress);
		fStatus->Flush();
	}
	if (outcome == nullptr || name == nullptr)
		return;
	outcome->cancelled = outcome->cancelled || fCancelled;
	if (fError != 0)
		outcome->Failed(fErrorName.c_str(), fError);
	else if (!kept && !fCancelled)
		outcome->done++;
}

// What one entry of an inner directory gets: the bar reset, the entry
// removed and named, the bar advanced; a directory that does not go at once
// is opened (into frame) for emptying, and advances the bar once it is gone.
bool VantoDeleteEngine::_Visit(int dir, const char* name, unsigned char type, float progress,
	Frame* frame)
{
	if (fStatus != nullptr) {
		fStatus->Reset(kLabel);
		fStatus->MaxValue((float)kInnerMaximum, nullptr);
	}
	printf("ENTRY: %s \n\n", TraceName(name).c_str());
	struct stat st;
	bool known = false;
	if (type == DT_UNKNOWN || type == DT_DIR) {
		if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
			if (fStatus != nullptr)
				fStatus->Update(progress);
			return false;
		}
		type = type_of(st.st_mode);
		known = true;
	}
	for (int attempt = 0; attempt < 2; attempt++) {
		if (type == DT_REG || type == DT_LNK) {
			_Remove(dir, name, type == DT_REG ? "File" : "Link", 0);
			if (fStatus != nullptr)
				fStatus->SetText(name);
			break;
		}
		if (type != DT_DIR)
			break;   // devices, FIFOs, sockets stay (their directory then fails)
		if (attempt == 0 && fStatus != nullptr)
			fStatus->SetText(name);
		if (unlinkat(dir, name, AT_REMOVEDIR) == 0) {
			printf("DELETE Directory: %s \n\n", TraceName(name).c_str());
			break;
		}
		int fd = known ? VantoDirListing::OpenChecked(dir, name, st.st_dev, st.st_ino) : -1;
		if (fd >= 0) {
			frame->fd = fd;
			frame->st = st;
			frame->name = name;
			status_t status = frame->listing.Read(fd);
			if (status != B_OK) {
				printf("DeleteEntry: the listing of %s cannot be read: %s\n",
					TraceName(name).c_str(), strerror(errno_from_status(status)));
				_Failed(name, errno_from_status(status));
			}
			return true;
		}
		if (known && errno == EACCES) {
			printf("DeleteEntry: %s cannot be read: %s\n", TraceName(name).c_str(),
				strerror(errno));
			_Failed(name, errno);
			break;
		}
		// Not the directory it was a moment ago: take it for what it is now.
		if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || type_of(st.st_mode) == DT_DIR)
			break;
		type = type_of(st.st_mode);
	}
	if (fStatus != nullptr)
		fStatus->Update(progress);
	return false;
}

void VantoDeleteEngine::_Empty(int dir, const char* name, const struct stat& st, float progress)
{
	std::vector<Frame> frames;
	frames.emplace_back();
	frames.back().fd = VantoDirListing::OpenChecked(dir, name, st.st_dev, st.st_ino);
	if (frames.back().fd < 0) {
		printf("DeleteEntry: %s cannot be read: %s\n", TraceName(name).c_str(), strerror(errno));
		_Failed(name, errno);
		return;
	}
	frames.back().st = st;
	status_t status = frames.back().listing.Read(frames.back().fd);
	if (status != B_OK) {
		printf("DeleteEntry: the listing of %s cannot be read: %s\n", TraceName(name).c_str(),
			strerror(errno_from_status(status)));
		_Failed(name, errno_from_status(status));
	}
	while (!frames.empty()) {
		size_t top = frames.size() - 1;
		const char* child;
		unsigned char type;
		if (_Cancelled()) {
			for (Frame& frame : frames)
				if (frame.fd >= 0)
					close(frame.fd);
			return;
		}
		if (frames[top].listing.Next(&child, &type)) {
			int fd = frames[top].fd;
			frames.emplace_back();
			if (!_Visit(fd, child, type, progress, &frames.back()))
				frames.pop_back();
			else if (frames.size() > (size_t)kOpenLevels) {
				Frame& old = frames[frames.size() - 1 - kOpenLevels];
				close(old.fd);
				old.fd = -1;
			}
			continue;
		}
		// Emptied as far as it goes: the directory itself, from its parent.
		if (top == 0) {
			close(frames[top].fd);
			frames.pop_back();
			break;
		}
		Frame& parent = frames[top - 1];
		if (parent.fd < 0) {
			parent.fd = VantoDirListing::ReopenParent(frames[top].fd, parent.st.st_dev,
				parent.st.st_ino);
			if (parent.fd < 0) {
				printf("DeleteEntry: a directory moved during the delete; the delete stops\n");
				_Failed(name, ESTALE);
				for (Frame& frame : frames)
					if (frame.fd >= 0)
						close(frame.fd);
				return;
			}
		}
		close(frames[top].fd);
		_Remove(parent.fd, frames[top].name.c_str(), "Directory", AT_REMOVEDIR);
		frames.pop_back();
		if (fStatus != nullptr)
			fStatus->Update(progress);
	}
}
