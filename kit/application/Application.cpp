// BApplication: the looper of the main thread, and the list of windows that
// quit with it.
#include "Application.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <limits.h>
#include <strings.h>
#include <unistd.h>

#include "AppFileInfo.h"
#include "File.h"
#include "KitThreads.h"
#include "LooperCore.h"
#include "Message.h"

using kit_private::LooperCore;
using kit_private::QueuedMessage;
using kit_private::LooperRegistry;

BApplication* be_app = nullptr;

namespace {

struct WindowList {
	std::mutex lock;
	std::vector<BLooper*> windows;
	// Windows that left the list while their thread still ran (a window
	// quits and leaves first, then its thread deletes it).
	std::vector<std::shared_ptr<LooperCore>> leaving;
};

bool thread_finished(LooperCore& core)
{
	std::lock_guard<std::mutex> guard(core.queueMutex);
	return core.finished;
}

WindowList& window_list()
{
	static WindowList* list = new WindowList;
	return *list;
}

// The registered windows that are still alive, in the order they came.
std::vector<BLooper*> live_windows()
{
	WindowList& list = window_list();
	std::lock_guard<std::mutex> guard(list.lock);
	std::vector<BLooper*> live;
	for (BLooper* window : list.windows) {
		if (BLooper::IsValid(window))
			live.push_back(window);
	}
	return live;
}

// Locks a window once no other thread is still building it.
status_t lock_built(BLooper* window, bigtime_t timeout)
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(window);
	if (!core)
		return B_BAD_VALUE;
	return core->Lock(timeout, true);
}

// Runs f on each window but self with the window locked (f unlocks it or
// quits it; false stops the walk). No single window is waited on for long:
// one busy in a modal question (an alert's Go() on its own thread) holds its
// lock until the question is answered, which quitting the alert does, so
// the walk comes back to busy windows until each is locked or gone. A
// window that another thread is still building counts as busy: it is
// locked, asked and quit once built. Windows registered while the walk
// waits join it (that question may have been asked after the walk began).
template<typename F>
bool each_window_locked(BLooper* self, F f)
{
	std::unordered_set<BLooper*> seen{self};
	std::vector<BLooper*> waiting;
	auto joinNew = [&] {
		for (BLooper* window : live_windows()) {
			if (seen.insert(window).second)
				waiting.push_back(window);
		}
	};
	joinNew();
	bigtime_t timeout = 0;
	while (!waiting.empty()) {
		std::vector<BLooper*> busy;
		for (BLooper* window : waiting) {
			status_t status = lock_built(window, timeout);
			if (status == B_OK) {
				if (!f(window))
					return false;
			} else if (status == B_WOULD_BLOCK || status == B_TIMED_OUT) {
				busy.push_back(window);
			}
			// Any other answer: gone or quitting, it goes by itself.
		}
		waiting.swap(busy);
		joinNew();
		timeout = 10000;
	}
	return true;
}

bool is_quitting(BLooper* looper)
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(looper);
	if (!core)
		return true;
	std::lock_guard<std::mutex> guard(core->queueMutex);
	return core->closed;
}

status_t check_signature(const char* signature)
{
	if (signature == nullptr || strncasecmp(signature, "application/", 12) != 0
		|| signature[12] == '\0' || strlen(signature) >= static_cast<size_t>(B_MIME_TYPE_LENGTH))
		return B_BAD_VALUE;
	return B_OK;
}

} // namespace

BApplication::BApplication(const char* signature) : BApplication(signature, nullptr) {}

// Only one application at a time: a second one reports B_NOT_ALLOWED and
// leaves be_app alone.
BApplication::BApplication(const char* signature, status_t* error)
	: BLooper("application"), fInit(check_signature(signature)), fRunning(false)
{
	fSignature[0] = '\0';
	if (signature != nullptr) {
		snprintf(fSignature, sizeof(fSignature), "%s", signature);
	}
	if (be_app == nullptr) {
		be_app = this;
		LooperRegistry::Get().SetApplication(fCore);
	} else if (fInit == B_OK)
		fInit = B_NOT_ALLOWED;
	if (error != nullptr)
		*error = fInit;
}

// Windows still open are quit without being asked, and the threads of all
// that left are waited for, also of one on its way out by itself (the window
// that closed and asked the application to quit), so that exit() cuts off
// none in its destructor; then the kit's own threads (the display's) stop,
// so that main returns with none of them still calling into the libraries
// exit() takes down.
BApplication::~BApplication()
{
	each_window_locked(this, [](BLooper* window) {
		window->Quit();
		return true;
	});
	std::vector<std::shared_ptr<LooperCore>> leaving;
	{
		WindowList& list = window_list();
		std::lock_guard<std::mutex> guard(list.lock);
		leaving.swap(list.leaving);
	}
	thread_id self = find_thread(nullptr);
	for (const std::shared_ptr<LooperCore>& core : leaving) {
		if (core->thread.load() != self)
			core->WaitFinished();
	}
	if (be_app == this) {
		LooperRegistry::Get().SetApplication(nullptr);
		be_app = nullptr;
		kit_private::StopKitThreads();
	}
}

thread_id BApplication::Run()
{
	if (fRunning)
		return B_BAD_THREAD_STATE;
	fRunning = true;
	thread_id self = find_thread(nullptr);
	fThread = self;
	LooperRegistry::Get().SetLooperThread(fCore, self);
	{
		std::lock_guard<std::mutex> guard(fCore->queueMutex);
		fCore->queue.push_front(QueuedMessage {new BMessage(B_READY_TO_RUN), Token()});
	}
	_RunLoop();
	// The loop has ended: refuse further messages and drop those left.
	fCore->RequestQuit();
	std::deque<QueuedMessage> left;
	{
		std::lock_guard<std::mutex> guard(fCore->queueMutex);
		left.swap(fCore->queue);
	}
	for (QueuedMessage& queued : left)
		delete queued.message;
	fRunning = false;
	return self;
}

// Ends Run() after the current message; the object stays (its creator
// deletes it). From another thread this does not wait.
void BApplication::Quit()
{
	fCore->RequestQuit();
}

bool BApplication::QuitRequested()
{
	return each_window_locked(this, [](BLooper* window) {
		if (is_quitting(window)) {
			// Already on its way out; it goes by itself.
			window->Unlock();
			return true;
		}
		if (!window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		window->Quit();
		return true;
	});
}

void BApplication::MessageReceived(BMessage* message) {}

void BApplication::ReadyToRun() {}

void BApplication::Pulse() {}

void BApplication::AboutRequested() {}

bool BApplication::_PreDispatch(BMessage* message, BHandler* handler)
{
	if (handler != this)
		return false;
	switch (message->what) {
		case B_READY_TO_RUN:
			ReadyToRun();
			return true;
		case B_PULSE:
			Pulse();
			return true;
		case B_ABOUT_REQUESTED:
			AboutRequested();
			return true;
		default:
			return false;
	}
}

status_t BApplication::GetAppInfo(app_info* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length < 0)
		return status_from_errno();
	path[length] = '\0';
	entry_ref ref;
	status_t status = get_ref_for_path(path, &ref);
	if (status != B_OK)
		return status;
	// The launch flags are in the executable's resources; none when it has none.
	uint32 flags = 0;
	BFile file(&ref, B_READ_ONLY);
	BAppFileInfo fileInfo(&file);
	if (fileInfo.GetAppFlags(&flags) != B_OK)
		flags = 0;
	info->thread = Thread();
	info->team = getpid();
	info->flags = flags;
	info->ref = ref;
	snprintf(info->signature, sizeof(info->signature), "%s", fSignature);
	return B_OK;
}

const char* BApplication::Signature() const
{
	return fSignature;
}

int32 BApplication::CountWindows() const
{
	return static_cast<int32>(live_windows().size());
}

BLooper* BApplication::WindowAt(int32 index) const
{
	std::vector<BLooper*> windows = live_windows();
	if (index < 0 || index >= static_cast<int32>(windows.size()))
		return nullptr;
	return windows[index];
}

void BApplication::RegisterWindow(BLooper* window)
{
	if (window == nullptr)
		return;
	// Marked before the quit can see it: until it runs (or the caller's
	// message ends) the window is its builder's.
	if (std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(window))
		kit_private::BeginBuilding(core);
	WindowList& list = window_list();
	std::lock_guard<std::mutex> guard(list.lock);
	if (std::find(list.windows.begin(), list.windows.end(), window) == list.windows.end())
		list.windows.push_back(window);
}

void BApplication::UnregisterWindow(BLooper* window)
{
	std::shared_ptr<LooperCore> core = LooperRegistry::Get().CoreFor(window);
	WindowList& list = window_list();
	std::lock_guard<std::mutex> guard(list.lock);
	list.windows.erase(std::remove(list.windows.begin(), list.windows.end(), window),
		list.windows.end());
	// Those done by now need no waiting: the list stays as short as the
	// windows quitting at once.
	auto done = [](const std::shared_ptr<LooperCore>& c) { return thread_finished(*c); };
	list.leaving.erase(std::remove_if(list.leaving.begin(), list.leaving.end(), done),
		list.leaving.end());
	if (core && core->thread.load() >= 0)
		list.leaving.push_back(core);
}
