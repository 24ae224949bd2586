#include "DirectoryWatch.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <Directory.h>
#include <Looper.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <TraceName.h>

#include "MessageCodes.h"
#include "Rorivav.h"

namespace {

// Without a watch the shown directory is checked this often; a listing whose
// directory had changed this little before it began may have missed a change
// made in the same tick of the file system's clock.
const bigtime_t kPollGap = 1000000;
const time_t kPollMargin = 1;

bool same_time(const struct timespec& a, const struct timespec& b)
{
	return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The directories a pane has left, remembered for their notices still on
// the way: the last so many.
const size_t kLeftNodes = 64;

// The shown directory's entries, and the directory itself when it is moved.
const uint32 kDirectoryWatch = B_WATCH_DIRECTORY | B_WATCH_NAME;

}   // namespace

DirectoryWatch::DirectoryWatch(Rorivav& pane) : fPane(pane) {}

DirectoryWatch::~DirectoryWatch()
{
	StopTimer();
	if (fShownFd >= 0)
		close(fShownFd);
}

void DirectoryWatch::StopTimer()
{
	{
		std::lock_guard<std::mutex> guard(fTimerLock);
		fTimerStop = true;
	}
	fTimerWake.notify_all();
	if (fTimerThread.joinable())
		fTimerThread.join();
}

void DirectoryWatch::SetListedPath(const std::string& path)
{
	std::lock_guard<std::mutex> guard(fPathLock);
	fListedPath = path;
}

std::string DirectoryWatch::ListedPath()
{
	std::lock_guard<std::mutex> guard(fPathLock);
	return fListedPath;
}

node_ref DirectoryWatch::ShownNode()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fShownNode;
}

void DirectoryWatch::Watch()
{
	node_ref before = fPane.watchedNode;
	watch_node(&fPane.watchedNode, B_STOP_WATCHING, &fPane);
	fPane.directory->GetNodeRef(&fPane.watchedNode);
	// Leaving a directory lifts the watches of the entries made there.
	if (before != fPane.watchedNode)
		stop_watching(&fPane);
	status_t watched = watch_node(&fPane.watchedNode, kDirectoryWatch, &fPane);
	int fd = fPane.directory->DupFd();
	bool again = false;
	{
		std::lock_guard<std::mutex> guard(fLock);
		_ShowNode(fd);
		fPollPaused = false;
		again = watched == B_OK && fPolling;
		if (again)
			fPolling = false;
	}
	if (watched != B_OK)
		_Failed(watched);
	else if (again) {
		std::string path;
		Rorivav::_PathOf(fPane.directory, &path);
		printf("Rorivav: watching %s again\n", TraceName(path.c_str()).c_str());
	}
}

// fLock held: the directory watched now is the one shown.
void DirectoryWatch::_ShowNode(int fd)
{
	struct stat was;
	bool another = fPane.watchedNode != fShownNode;
	if (another) {
		fShownCount++;
		if (fShownNode != node_ref()
			&& std::find(fLeftNodes.begin(), fLeftNodes.end(), fShownNode) == fLeftNodes.end()) {
			fLeftNodes.push_back(fShownNode);
			if (fLeftNodes.size() > kLeftNodes)
				fLeftNodes.pop_front();
		}
		fShownBefore = std::find(fLeftNodes.begin(), fLeftNodes.end(), fPane.watchedNode)
			!= fLeftNodes.end();
	} else if (fShownFd >= 0 && (fstat(fShownFd, &was) != 0 || was.st_nlink == 0)) {
		// The number of a directory that is gone: another directory now.
		fShownBefore = true;
	}
	fShownNode = fPane.watchedNode;
	if (fShownFd >= 0)
		close(fShownFd);
	fShownFd = fd;
	// Where the window shows it, as the pane moves there.
	if (another && !_PathNow(&fToldPath))
		fToldPath.clear();
}

void DirectoryWatch::Stop()
{
	fPane.directory->GetNodeRef(&fPane.watchedNode);
	watch_node(&fPane.watchedNode, B_STOP_WATCHING, &fPane);
	std::lock_guard<std::mutex> guard(fLock);
	fPollPaused = true;
}

// What the directory looked like as a listing of it began, for the checks
// made without a watch.
void DirectoryWatch::Stamp(const BDirectory& dir)
{
	Stamped stamp;
	struct stat st;
	struct timespec now;
	if (dir.GetStat(&st) == B_OK && clock_gettime(CLOCK_REALTIME, &now) == 0) {
		stamp.node = node_ref(st.st_dev, st.st_ino);
		stamp.changed = st.st_ctim;
		stamp.modified = st.st_mtim;
		time_t latest = std::max(st.st_ctim.tv_sec, st.st_mtim.tv_sec);
		stamp.fresh = now.tv_sec - latest <= kPollMargin && latest - now.tv_sec <= kPollMargin;
	}
	{
		std::lock_guard<std::mutex> guard(fLock);
		fStamp = stamp;
	}
}

// Creations and removals count for the directory the pane watches now; those
// of a directory it has left are still on their way.
bool DirectoryWatch::ForShownDirectory(BMessage* message)
{
	int32 device = 0;
	int64 dir = -1;
	message->FindInt32("device", &device);
	message->FindInt64("directory", &dir);
	std::lock_guard<std::mutex> guard(fLock);
	return (int64)fShownNode.node == dir && fShownNode.device == (dev_t)(uint32)device;
}

// The node of the shown directory's entry name, or -1 when there is none
// or the notices need no such check. Notices of a directory the pane has
// left may still be on their way; they name that directory's number, so
// only a directory whose number the pane has shown before (the same
// directory again, or a new one that was given it) can take them for its
// own. Elsewhere a removal notice is the entry's own: a burst of removals
// costs no status read each.
ino_t DirectoryWatch::NodeOnDisk(const char* name)
{
	struct stat st;
	std::lock_guard<std::mutex> guard(fLock);
	if (!fShownBefore || fShownFd < 0 || strchr(name, '/') != nullptr
		|| fstatat(fShownFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
		return (ino_t)-1;
	return st.st_ino;
}

// fLock held: where the shown directory is now, when it is still there.
bool DirectoryWatch::_PathNow(std::string* path) const
{
	struct stat st;
	if (fShownFd < 0 || fstat(fShownFd, &st) != 0 || st.st_nlink == 0)
		return false;
	char link[B_PATH_NAME_LENGTH];
	std::string self = "/proc/self/fd/" + std::to_string(fShownFd);
	ssize_t length = readlink(self.c_str(), link, sizeof(link) - 1);
	if (length <= 0 || link[0] != '/')
		return false;
	path->assign(link, length);
	return true;
}

// The pane's thread: the shown directory may have been moved (moved names
// it, when a notice tells so). The window that holds the list shows where
// it is now.
void DirectoryWatch::ShownPathChanged(const node_ref* moved)
{
	std::string path;
	int32 shown;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if ((moved != nullptr && *moved != fShownNode) || !_PathNow(&path) || path == fToldPath)
			return;
		fToldPath = path;
		shown = fShownCount.load();
	}
	SetListedPath(path);
	printf("Rorivav: the directory is %s now\n", TraceName(path.c_str()).c_str());
	if (!fPane._LockList())
		return;
	BLooper* window = fPane.fWindow.load();
	fPane._UnlockList();
	if (window == nullptr)
		return;
	BMessage message(MDMV);
	message.AddPointer("pane", &fPane);
	message.AddString("path", path.c_str());
	message.AddInt32("shown", shown);
	if (window->PostMessage(&message) != B_OK)
		printf("Rorivav: the window did not take the directory's new path\n");
}

// No watch to be had (the system's inotify instances or watches are used
// up): the pane checks its directory on a timer instead, and says so once.
void DirectoryWatch::_Failed(status_t status)
{
	bool first;
	{
		std::lock_guard<std::mutex> guard(fLock);
		first = !fPolling;
		fPolling = true;
	}
	if (first) {
		std::string path;
		Rorivav::_PathOf(fPane.directory, &path);
		printf("Rorivav: cannot watch %s (%s), checking it every second instead\n",
			TraceName(path.c_str()).c_str(), strerror(-status));
	}
	std::lock_guard<std::mutex> guard(fTimerLock);
	if (!fTimerThread.joinable() && !fTimerStop)
		fTimerThread = std::thread([this] { _Timer(); });
	fTimerWake.notify_all();
}

bool DirectoryWatch::Polling()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fPolling;
}

// The timer's thread: asks the pane's thread for a check every kPollGap
// while the pane polls, one at a time.
void DirectoryWatch::_Timer()
{
	std::unique_lock<std::mutex> guard(fTimerLock);
	while (!fTimerStop) {
		bool polling;
		{
			std::lock_guard<std::mutex> live(fLock);
			polling = fPolling;
		}
		if (!polling) {
			fTimerWake.wait(guard);
			continue;
		}
		fTimerWake.wait_for(guard, std::chrono::microseconds(kPollGap));
		if (!fTimerStop && !fPollPosted.exchange(true) && fPane.PostMessage(kPoll) != B_OK)
			fPollPosted = false;
	}
}

// The pane's thread, without a watch: the directory is listed again when its
// times have changed since the latest listing began. The watch is tried
// again first, as other programs may have let theirs go; once it is had,
// this check is the last.
void DirectoryWatch::Poll()
{
	fPollPosted = false;
	node_ref node;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (!fPolling || fPollPaused)
			return;
		node = fShownNode;
	}
	bool watched = watch_node(&node, kDirectoryWatch, &fPane) == B_OK;
	bool relist = false;
	bool again = false;
	bool unwanted = false;
	{
		std::lock_guard<std::mutex> guard(fLock);
		// Moved on or lifted meanwhile, by a caller of its own.
		unwanted = watched && (node != fShownNode || fPollPaused);
		again = watched && !unwanted && fPolling;
		if (again)
			fPolling = false;
		struct stat st;
		if (!fPollPaused && fShownFd >= 0 && fstat(fShownFd, &st) == 0) {
			relist = fStamp.node != fShownNode || fStamp.fresh
				|| !same_time(st.st_ctim, fStamp.changed)
				|| !same_time(st.st_mtim, fStamp.modified);
		}
	}
	if (unwanted)
		watch_node(&node, B_STOP_WATCHING, &fPane);
	// A move of the directory changes its times; only a watch tells it.
	if (relist)
		ShownPathChanged(nullptr);
	if (again) {
		std::string path;
		{
			std::lock_guard<std::mutex> guard(fPathLock);
			path = fListedPath;
		}
		printf("Rorivav: watching %s again\n", TraceName(path.c_str()).c_str());
	}
	if (relist)
		fPane.UpdateFileList();
}
