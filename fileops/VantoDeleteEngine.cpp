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
#include "VantoTreeWalk.h"

namespace {

const char kLabel[] = "Deletingfile: ";

// Only a directory with entries is asked about and emptied; one its parent
// or its file system keeps (EACCES, EPERM, EROFS, EBUSY) is left whole.
bool has_entries(int error) { return error == ENOTEMPTY || error == EEXIST; }

}  // namespace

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
	return _Refused(name, errno);
}

// A removal that failed with error; true when the entry is gone anyway.
bool VantoDeleteEngine::_Refused(const char* name, int error)
{
	if (error == ENOENT)
		return true;   // gone meanwhile: what was wanted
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
			int error = unlinkat(dir, name, AT_REMOVEDIR) == 0 ? 0 : errno;
			if (error == 0)
				printf("DELETE Directory: %s \n\n", TraceName(name).c_str());
			else if (!has_entries(error))
				_Refused(name, error);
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

// What one entry inside the tree gets first: the bar reset, its name traced.
void VantoDeleteEngine::_Announce(const char* name)
{
	if (fStatus != nullptr) {
		fStatus->Reset(kLabel);
		fStatus->MaxValue((float)kInnerMaximum, nullptr);
	}
	printf("ENTRY: %s \n\n", TraceName(name).c_str());
}

// Empties the directory name of dir, whose status st chose it: every entry
// goes (files and links removed and named, directories that do not go at
// once emptied the same way and then removed), each advancing the bar by
// progress once it is done.
void VantoDeleteEngine::_Empty(int dir, const char* name, const struct stat& st, float progress)
{
	VantoTreeWalk walk(dir, name, st);
	bool stopped = false;
	VantoTreeWalk::Step step;
	while (walk.Next(&step)) {
		if (!stopped && _Cancelled()) {
			walk.Stop();
			stopped = true;   // what is left stays
		}
		if (!stopped)
			_Step(&walk, step, progress);
	}
}

void VantoDeleteEngine::_Step(VantoTreeWalk* walk, const VantoTreeWalk::Step& step, float progress)
{
	switch (step.event) {
		case VantoTreeWalk::kDirectoryBefore:
			if (step.depth > 0 && _RemoveEmpty(step)) {
				walk->Skip();
				_Advance(progress);
			}
			break;   // the top was asked about and tried already
		case VantoTreeWalk::kEntry:
			_Announce(step.name);
			if (step.type == DT_REG || step.type == DT_LNK) {
				_Remove(step.dir, step.name, step.type == DT_REG ? "File" : "Link", 0);
				if (fStatus != nullptr)
					fStatus->SetText(step.name);
			}   // devices, FIFOs, sockets stay (and so their directory)
			_Advance(progress);
			break;
		case VantoTreeWalk::kError: _Unentered(step, progress); break;
		case VantoTreeWalk::kDirectoryAfter:
			if (step.depth > 0) {   // the caller removes the top
				_Remove(step.dir, step.name, "Directory", AT_REMOVEDIR);
				_Advance(progress);
			}
			break;
	}
}

// A directory inside the tree, named; true when it is not to be entered:
// it went at once (empty), or it is gone, or it stays whole (refused).
bool VantoDeleteEngine::_RemoveEmpty(const VantoTreeWalk::Step& step)
{
	_Announce(step.name);
	if (fStatus != nullptr)
		fStatus->SetText(step.name);
	if (unlinkat(step.dir, step.name, AT_REMOVEDIR) != 0) {
		int error = errno;
		if (has_entries(error))
			return false;
		_Refused(step.name, error);
		return true;
	}
	printf("DELETE Directory: %s \n\n", TraceName(step.name).c_str());
	return true;
}

void VantoDeleteEngine::_Advance(float progress)
{
	if (fStatus != nullptr)
		fStatus->Update(progress);
}

// A step that went wrong: an entry gone meanwhile is what was wanted; a
// directory that did not open because it is no longer one (a link swapped
// in) is taken for what it is now; anything else stays and fails.
void VantoDeleteEngine::_Unentered(const VantoTreeWalk::Step& step, float progress)
{
	if (step.dir < 0) {
		printf("DeleteEntry: a directory moved during the delete; the delete stops\n");
		_Failed(step.name, step.error);
		return;
	}
	if (step.error == ENOENT) {
		_Advance(progress);
		return;
	}
	struct stat now;
	if (step.entering && fstatat(step.dir, step.name, &now, AT_SYMLINK_NOFOLLOW) == 0
		&& !S_ISDIR(now.st_mode)) {
		if (S_ISREG(now.st_mode) || S_ISLNK(now.st_mode))
			_Remove(step.dir, step.name, S_ISREG(now.st_mode) ? "File" : "Link", 0);
	} else {
		printf("DeleteEntry: %s cannot be read: %s\n", TraceName(step.name).c_str(),
			strerror(step.error));
		_Failed(step.name, step.error);
	}
	if (step.entering && step.depth > 0)
		_Advance(progress);
}
