/*
 * Walks a directory tree as a state machine that hands out one step for each call of Next(). A
 * directory is told first and entered only at the following call, which gives the caller time to
 * skip it or attach a companion. _Enter() pushes a level with its listing, Next() takes names from
 * the top level, and _Leave() tells the directory again when its names run out. Descriptors and
 * strings a step refers to are therefore released at the next call, not at once.
 */
#include "VantoTreeWalk.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

unsigned char type_of(mode_t mode)
{
	if (S_ISREG(mode))
		return DT_REG;
	if (S_ISLNK(mode))
		return DT_LNK;
	if (S_ISDIR(mode))
		return DT_DIR;
	if (S_ISFIFO(mode))
		return DT_FIFO;
	if (S_ISSOCK(mode))
		return DT_SOCK;
	if (S_ISCHR(mode))
		return DT_CHR;
	if (S_ISBLK(mode))
		return DT_BLK;
	return DT_UNKNOWN;
}

}   // namespace

VantoTreeWalk::VantoTreeWalk(int dir, const char* name, const struct stat& st, int companion)
	: fTop(dir),
	  fTopCompanion(companion),
	  fTopName(name),
	  fTopStat(st),
	  fState(kStart),
	  fSkip(false),
	  fStopping(false),
	  fPop(false),
	  fStat(),
	  fCompanion(-1),
	  fCompanionStat(),
	  fUnentered(-1)
{
}

VantoTreeWalk::~VantoTreeWalk()
{
	// Also covers a walk given up halfway. The caller's fTop and fTopCompanion stay open.
	for (Level& level : fLevels)
		_Close(&level);
	if (fCompanion >= 0)
		close(fCompanion);
	if (fUnentered >= 0)
		close(fUnentered);
}

void VantoTreeWalk::Skip() { fSkip = true; }

void VantoTreeWalk::SetCompanion(int fd, const struct stat& st)
{
	// A second call before the directory is entered replaces the first companion, which is closed
	// here.
	if (fCompanion >= 0)
		close(fCompanion);
	fCompanion = fd;
	fCompanionStat = st;
}

void VantoTreeWalk::Stop() { fStopping = true; }

void VantoTreeWalk::_Close(Level* level)
{
	if (level->fd >= 0)
		close(level->fd);
	if (level->companion >= 0)
		close(level->companion);
	level->fd = level->companion = -1;
}

VantoTreeWalk::Step VantoTreeWalk::_Make(Event event, int dir, const char* name,
	const struct stat* st)
{
	Step step;
	step.event = event;
	step.dir = dir;
	step.name = name;
	step.type = DT_DIR;
	step.st = st;
	step.fd = -1;
	step.companion = fLevels.empty() ? fTopCompanion : fLevels.back().companion;
	step.error = 0;
	step.entering = false;
	// The number of levels open around the entry: the top directory is told at 0, its entries at
	// 1. Callers that tell a directory already pushed set the depth themselves.
	step.depth = fLevels.size();
	return step;
}

bool VantoTreeWalk::Next(Step* step)
{
	// The level told by kDirectoryAfter had to live until now, since that step pointed to its name
	// and status and lent out its descriptors.
	if (fPop) {
		_Close(&fLevels.back());
		fLevels.pop_back();
		fPop = false;
	}
	if (fUnentered >= 0) {
		close(fUnentered);
		fUnentered = -1;
	}
	switch (fState) {
		case kDone: return false;
		case kStart:
			fState = kEntering;
			fName = fTopName;
			fStat = fTopStat;
			*step = _Make(kDirectoryBefore, fTop, fName.c_str(), &fStat);
			return true;
		case kEntering:
			fState = kWalking;
			// _Enter() returns true only when there is an error to tell. After a clean entry
			// fCompanion is already -1, so the close below concerns only a directory that was
			// skipped or stopped at.
			if (!fSkip && !fStopping && _Enter(step))
				return true;
			if (fCompanion >= 0)
				close(fCompanion);
			fCompanion = -1;
			fSkip = false;
			break;
		case kWalking: break;
	}
	if (fLevels.empty()) {
		fState = kDone;
		return false;
	}
	Level& top = fLevels.back();
	const char* name;
	unsigned char type;
	if (fStopping || !top.listing.Next(&name, &type))
		return _Leave(step);
	// A directory needs its status for the device and node that OpenChecked() compares, an unknown
	// type needs it to be told apart. Other entries cost no status call and carry a null st.
	if (type == DT_DIR || type == DT_UNKNOWN) {
		if (fstatat(top.fd, name, &fStat, AT_SYMLINK_NOFOLLOW) != 0) {
			*step = _Make(kError, top.fd, name, nullptr);
			step->type = type;
			step->error = errno;
			return true;
		}
		if (S_ISDIR(fStat.st_mode)) {
			fName = name;
			fState = kEntering;
			*step = _Make(kDirectoryBefore, top.fd, fName.c_str(), &fStat);
			return true;
		}
		*step = _Make(kEntry, top.fd, name, &fStat);
		step->type = type_of(fStat.st_mode);
		return true;
	}
	*step = _Make(kEntry, top.fd, name, nullptr);
	step->type = type;
	return true;
}

// Opens and reads the directory told last (fName); true when that failed
// and step tells it.
bool VantoTreeWalk::_Enter(Step* step)
{
	int parent = fLevels.empty() ? fTop : fLevels.back().fd;
	Level level;
	level.fd = VantoDirListing::OpenChecked(parent, fName.c_str(), fStat.st_dev, fStat.st_ino);
	if (level.fd < 0) {
		int error = errno;
		*step = _Make(kError, parent, fName.c_str(), &fStat);
		step->error = error;
		step->entering = true;
		step->companion = fCompanion;   // closed at the next call
		// The engine may still use the companion during this step, so closing it waits for the
		// next call.
		fUnentered = fCompanion;
		fCompanion = -1;
		return true;
	}
	level.st = fStat;
	level.name = fName;
	level.companion = fCompanion;
	level.companionStat = fCompanionStat;
	level.hasCompanion = fCompanion >= 0;
	fCompanion = -1;
	status_t status = level.listing.Read(level.fd);
	fLevels.push_back(std::move(level));
	// Entering a 49th level closes index 49 - 1 - 48 = 0, the top directory. Each push closes at
	// most one level, and closing one again does nothing because its descriptors are -1.
	if (fLevels.size() > (size_t)kOpenLevels)
		_Close(&fLevels[fLevels.size() - 1 - kOpenLevels]);
	if (status == B_OK)
		return false;
	// What was read is walked; the rest is an error to tell.
	*step = _Make(kError, parent, fLevels.back().name.c_str(), &fLevels.back().st);
	// The level is already pushed, so the count is one more than the directory's own depth.
	step->depth = fLevels.size() - 1;
	step->error = errno_from_status(status);
	return true;
}

// The top level is done: its kDirectoryAfter, with its parent open again.
bool VantoTreeWalk::_Leave(Step* step)
{
	size_t count = fLevels.size();
	Level& top = fLevels[count - 1];
	// Has to happen while top.fd is still open, because ".." is reached through it. Only the
	// direct parent is reopened, one level for each directory left.
	if (count >= 2 && fLevels[count - 2].fd < 0) {
		Level& parent = fLevels[count - 2];
		parent.fd = VantoDirListing::ReopenParent(top.fd, parent.st.st_dev, parent.st.st_ino);
		if (parent.hasCompanion)
			parent.companion = VantoDirListing::ReopenParent(top.companion,
				parent.companionStat.st_dev, parent.companionStat.st_ino);
		if (parent.fd < 0 || (parent.hasCompanion && parent.companion < 0)) {
			// Copied before the levels are cleared, as top lies inside them.
			fName = top.name;
			for (Level& level : fLevels)
				_Close(&level);
			fLevels.clear();
			// With the way back lost the walk ends here: the outer directories get no
			// kDirectoryAfter.
			fState = kDone;
			*step = _Make(kError, -1, fName.c_str(), nullptr);
			step->error = ESTALE;
			return true;
		}
	}
	*step = _Make(kDirectoryAfter, count >= 2 ? fLevels[count - 2].fd : fTop, top.name.c_str(),
		&top.st);
	step->fd = top.fd;
	step->companion = top.companion;
	step->depth = count - 1;
	fPop = true;
	return true;
}
