// DirectoryWatch: the watch a pane keeps on the directory it shows, through
// the node monitor, for its entries and for its own name; which directory
// that is (and which it showed before, whose notices may still be on their
// way); where it was when last listed. When no watch can be had (other
// programs have used up the inotify instances or watches), the pane says so
// once and checks the directory on a timer instead: a thread of the watch
// posts kPoll, the pane's thread compares the directory's times with those
// taken as the latest listing began and lists it again when they differ,
// trying the watch again first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <time.h>

#include <Node.h>
#include <SupportDefs.h>

class BDirectory;
class BMessage;
class Rorivav;

class DirectoryWatch {
public:
	// The message of the timer, for the pane's thread.
	static const uint32 kPoll = 'rvPo';

	explicit DirectoryWatch(Rorivav& pane);
	~DirectoryWatch();
	// Ends the timer's thread and waits for it.
	void StopTimer();

	// WatchThis: the watch moves to the pane's directory, or checks on a
	// timer stand in for it.
	void Watch();
	// StopWatchThis: the watch of the pane's directory, and the checks, are
	// lifted.
	void Stop();

	// A listing of dir begins (any thread).
	void Stamp(const BDirectory& dir);
	void SetListedPath(const std::string& path);
	std::string ListedPath();

	// The directory the pane watches now.
	node_ref ShownNode();
	// A creation or removal notice is of that directory (those of a
	// directory the pane has left are still on their way).
	bool ForShownDirectory(BMessage* message);
	// The node of the shown directory's entry name, or -1 (see the source).
	ino_t NodeOnDisk(const char* name);

	// The pane's thread: the shown directory may have been moved (moved, when
	// a notice says which node was); the window then shows where it is now.
	void ShownPathChanged(const node_ref* moved);

	// The pane's thread, on kPoll.
	void Poll();
	bool Polling();
	int32 ShownCount() const { return fShownCount.load(); }

private:
	// What the directory looked like as the latest listing began, and
	// whether that was so soon after its last change that another change
	// in the same tick of the file system's clock may have left it so.
	struct Stamped {
		node_ref node;
		struct timespec changed = {};
		struct timespec modified = {};
		bool fresh = true;
	};

	void _ShowNode(int fd);
	bool _PathNow(std::string* path) const;
	void _Failed(status_t status);
	void _Timer();

	Rorivav& fPane;

	// Under fLock: the directory watched now, a descriptor of it for status
	// reads, the directories shown before (the last ones) and whether the
	// one shown now is among them; whether checks stand in for the watch,
	// and whether StopWatchThis lifted them; the latest listing's stamp;
	// the path last told.
	std::mutex fLock;
	node_ref fShownNode;
	int fShownFd = -1;
	std::deque<node_ref> fLeftNodes;
	bool fShownBefore = false;
	bool fPolling = false;
	bool fPollPaused = false;
	Stamped fStamp;
	// Where the directory was when the pane moved to it or last told its
	// window where it is (a listing of it meanwhile changes nothing here).
	std::string fToldPath;
	// Raised, under fLock, each time another directory is watched.
	std::atomic<int32> fShownCount{0};

	// Under fPathLock: where the directory was when last listed.
	std::mutex fPathLock;
	std::string fListedPath;

	// The timer's thread, under fTimerLock: it posts kPoll every second
	// while fPolling, one at a time (fPollPosted).
	std::thread fTimerThread;
	std::mutex fTimerLock;
	std::condition_variable fTimerWake;
	bool fTimerStop = false;
	std::atomic<bool> fPollPosted{false};
};
