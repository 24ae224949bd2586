/*
 * Runs a window as a looper that owns a view tree, a painted buffer and an entry at the display.
 * DispatchMessage routes input, size and activation messages to the views. Damage gathers in
 * fDirty; _Update paints it into the buffer and adds it to fPresentDirty, and _Present hands those
 * pixels to the display. fUpdatePosted keeps update messages from piling up. One timer thread
 * sends pulses to shown windows and shares the flags in fLink with them. Once _Leave has set
 * fQuitting, the window neither paints nor presents.
 */
#include "Window.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "AccessibilityHooks.h"
#include "Application.h"
#include "Display.h"
#include "KitThreads.h"
#include "Message.h"
#include "Messenger.h"
#include "View.h"
#include "ViewPrivate.h"

using kit_private::Display;
using kit_private::WindowLink;

// The message is owned and serves as a template: each run posts a copy. The target is not owned,
// so it is looked up among the window's handlers before use.
struct BWindow::Shortcut {
	uint32 key;         // lower case
	uint32 modifiers;   // only B_SHIFT_KEY and B_OPTION_KEY matter
	std::unique_ptr<BMessage> message;
	BHandler* target;   // nullptr: the window
};

namespace {

// Both stored and pressed modifiers are masked with this before they are compared, so other bits,
// such as the command key's, cannot spoil a match.
const uint32 kShortcutExtras = B_SHIFT_KEY | B_OPTION_KEY;
// An Alt+letter sent on to the shortcut window: "key", "modifiers".
const uint32 kForwardedShortcut = '_FSC';

// Guards sShortcutWindow, which windows read from their own threads.
std::mutex sShortcutWindowLock;
BMessenger sShortcutWindow;

// Folds ASCII alone: 'Q' (81) becomes 'q' (113), while 200 stays 200. The limit also keeps
// tolower() within the range it accepts.
uint32 LowerKey(uint32 key)
{
	return key < 128 ? (uint32)tolower((int)key) : key;
}

// An extent is the distance from the first pixel to the last, hence the one added: an extent of 0
// is still one pixel.
int32 PixelSize(float extent)
{
	return kit_private::PixelOf(extent) + 1;
}

// One thread for the pulses of every window. A pulse is posted only when
// the last one has been taken, so a busy window does not pile them up. The
// thread stops with the kit's threads and starts again with the next pulse
// asked for.
class PulseTimer {
public:
	static PulseTimer& Get()
	{
		static PulseTimer* timer = new PulseTimer();   // lives as long as the process
		return *timer;
	}

	static void StopThread() { Get()._Stop(); }

	// A rate of 0 or less removes the window's entry; a positive one adds or replaces it, with the
	// first pulse a full rate from now. The thread is started by the first positive rate, not
	// before.
	void Set(const std::shared_ptr<WindowLink>& link, const BMessenger& target, bigtime_t rate)
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (rate <= 0) {
			fEntries.erase(link.get());
		} else {
			Entry& entry = fEntries[link.get()];
			entry.link = link;
			entry.target = target;
			entry.rate = rate;
			entry.due = system_time() + rate;
		}
		if (!fRunning && rate > 0) {
			fRunning = true;
			// The loop gets its own number by value. A loop told to stop therefore ends even if a
			// new one has been started before it looks.
			uint64 generation = ++fGeneration;
			fThread = std::thread([this, generation] { _Loop(generation); });
			kit_private::AddThreadStopper(&PulseTimer::StopThread);
		}
		// Wakes the loop so that it works out its sleep again; the new entry may be due before the
		// old wake-up time.
		fChanged.notify_one();
	}

private:
	struct Entry {
		// Holding the link keeps its address from being reused while that address is the entry's
		// key in the map.
		std::shared_ptr<WindowLink> link;
		BMessenger target;
		bigtime_t rate;
		bigtime_t due;
	};

	void _Stop()
	{
		// The thread is moved out under the lock but joined after it is released. The loop needs
		// fLock to see the new generation, so joining while holding it would deadlock.
		std::thread thread;
		{
			std::lock_guard<std::mutex> guard(fLock);
			fGeneration++;   // the running loop's generation ends
			fRunning = false;
			thread.swap(fThread);
		}
		fChanged.notify_one();
		if (thread.joinable())
			thread.join();
	}

	void _Loop(uint64 generation)
	{
		rename_thread(find_thread(nullptr), "pulse");
		std::unique_lock<std::mutex> guard(fLock);
		while (generation == fGeneration) {
			bigtime_t now = system_time();
			// With nothing due sooner, the loop wakes after one second.
			bigtime_t next = now + 1000000;
			// Pulses that are due are copied here and sent with the lock released, so a send does
			// not hold up Set(). The shared link stays alive even if its entry is erased
			// meanwhile.
			std::vector<std::pair<BMessenger, std::shared_ptr<WindowLink>>> fire;
			for (auto& item : fEntries) {
				Entry& e = item.second;
				if (e.due <= now) {
					fire.push_back({e.target, e.link});
					// Keeps the beat after a small delay and skips missed beats after a long one.
					// With rate 500000 and due 1000000: at now 1010000 the next is 1500000, the
					// old beat; at now 1900000 it is 2150000, half a rate ahead.
					e.due = std::max(e.due + e.rate, now + e.rate / 2);
				}
				next = std::min(next, e.due);
			}
			if (!fire.empty()) {
				guard.unlock();
				std::vector<WindowLink*> gone;
				for (auto& f : fire) {
					// True means the window has not yet taken its last pulse, so this beat is
					// skipped. The window clears the flag when it dispatches B_PULSE.
					if (f.second->pulsePending.exchange(true))
						continue;
					BMessage pulse(B_PULSE);
					// The timeout of 0 keeps one full message queue from delaying the other
					// windows' pulses.
					status_t status = f.first.SendMessage(&pulse, (BHandler*)nullptr, 0);
					// Nothing was queued, so nothing would clear the flag; left set, it would
					// block this window's pulses for good.
					if (status != B_OK)
						f.second->pulsePending.store(false);
					// These two results mean the target is gone. After other failures the entry
					// stays and is tried again at its next beat.
					if (status == B_BAD_PORT_ID || status == B_BAD_HANDLER)
						gone.push_back(f.second.get());
				}
				guard.lock();
				for (WindowLink* link : gone)
					fEntries.erase(link);
				// Back to the loop condition instead of sleeping: _Stop may have changed the
				// generation while the lock was released.
				continue;
			}
			// Sleeps until the next due time, but at least a millisecond, so that a very short
			// rate cannot make the loop spin.
			fChanged.wait_for(guard, std::chrono::microseconds(std::max<bigtime_t>(next - now, 1000)));
		}
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	std::map<WindowLink*, Entry> fEntries;
	bool fRunning = false;
	uint64 fGeneration = 0;
	std::thread fThread;
};

// Types without a case of their own get the titled look and normal feel.
void LookAndFeel(window_type type, window_look* look, window_feel* feel)
{
	switch (type) {
		case B_DOCUMENT_WINDOW:
			*look = B_DOCUMENT_WINDOW_LOOK;
			*feel = B_NORMAL_WINDOW_FEEL;
			break;
		case B_MODAL_WINDOW:
			*look = B_MODAL_WINDOW_LOOK;
			*feel = B_MODAL_APP_WINDOW_FEEL;
			break;
		case B_FLOATING_WINDOW:
			*look = B_FLOATING_WINDOW_LOOK;
			*feel = B_FLOATING_APP_WINDOW_FEEL;
			break;
		case B_BORDERED_WINDOW:
			*look = B_BORDERED_WINDOW_LOOK;
			*feel = B_NORMAL_WINDOW_FEEL;
			break;
		default:
			*look = B_TITLED_WINDOW_LOOK;
			*feel = B_NORMAL_WINDOW_FEEL;
			break;
	}
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
	: BLooper(title != nullptr ? title : "", B_DISPLAY_PRIORITY)
{
	window_look look;
	window_feel feel;
	LookAndFeel(type, &look, &feel);
	_Init(frame, title, look, feel, flags, workspace, type);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspace)
	: BLooper(title != nullptr ? title : "", B_DISPLAY_PRIORITY)
{
	_Init(frame, title, look, feel, flags, workspace, B_UNTYPED_WINDOW);
}

void BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel,
	uint32 flags, uint32 workspace, window_type type)
{
	// Kept: a window that outlives a stopped display talks to that one, not
	// to the next, whose ids are its own.
	fDisplay = Display::Get();
	fTitle = title != nullptr ? title : "";
	// A window is at least one pixel; an invalid frame becomes that pixel.
	if (!(frame.right >= frame.left))
		frame.right = frame.left;
	// Written as a negation so that a NaN bottom is replaced too; bottom < top would be false for
	// it.
	if (!(frame.bottom >= frame.top))
		frame.bottom = frame.top;
	fFrame = frame;
	fType = type;
	fLook = look;
	fFeel = feel;
	fFlags = flags;
	fWorkspaces = workspace;
	fShowLevel = 0;
	fMinimized = false;
	fActive = false;
	fQuitting = false;
	fUpdatePosted = false;
	fUpdatesDisabled = 0;
	fFocus = nullptr;
	fDefaultButton = nullptr;
	fKeyMenuBar = nullptr;
	fMouseView = nullptr;
	fCaptureView = nullptr;
	// In microseconds: two pulses a second until SetPulseRate changes it.
	fPulseRate = 500000;
	fMinWidth = 0;
	fMaxWidth = 32768;
	fMinHeight = 0;
	fMaxHeight = 32768;
	// Created before AddWindow, which is given it. The pulse timer shares it as well, so it can
	// outlive the window.
	fLink = std::make_shared<WindowLink>();
	fPainter = std::make_unique<kit_private::WindowPainter>(PixelSize(frame.Width()),
		PixelSize(frame.Height()));

	// The root of the tree covers the whole window, so its coordinates are the window's. It has no
	// parent to pass a window on, so fWindow is set by hand.
	fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL_SIDES, 0);
	fTopView->fWindow = this;
	AddHandler(fTopView);

	kit_private::WindowDesc desc;
	desc.frame = fFrame;
	desc.title = fTitle;
	desc.look = look;
	desc.feel = feel;
	desc.flags = flags;
	// From here on the display has the window's messenger and link, so the fields, painter and top
	// view are set up before it.
	fDisplayID = fDisplay->AddWindow(desc, this, BMessenger(this), fLink);
	BApplication::RegisterWindow(this);
}

BWindow::~BWindow()
{
	// Does nothing if Quit has already been called; otherwise a window that is simply deleted
	// still leaves the display and the timer.
	_Leave();
	// Every view hears DetachedFromWindow while all of them still exist,
	// then the tree goes.
	for (int32 i = 0; i < fTopView->CountChildren(); i++)
		fTopView->ChildAt(i)->_CallDetached();
	fTopView->_Detach();
	// These point into the tree without owning it, so they are cleared before it is deleted.
	fFocus = fDefaultButton = fKeyMenuBar = fMouseView = fCaptureView = nullptr;
	delete fTopView;
	fTopView = nullptr;
}

// ---- lifetime and messages ----

// Once, by Quit or the destructor: off the display, the pulses and the
// application's list of windows.
void BWindow::_Leave()
{
	if (fQuitting)
		return;
	// Set before the rest, and not reset: besides making this run once, it stops further updates,
	// presents and pulse settings.
	fQuitting = true;
	fDisplay->RemoveWindow(fDisplayID);
	PulseTimer::Get().Set(fLink, BMessenger(), 0);
	BApplication::UnregisterWindow(this);
	kit_private::NotifyAccessibleWindow(kit_private::kAccessibleWindowHidden, this);
}

void BWindow::Quit()
{
	// Must come before BLooper::Quit, which may delete the window.
	_Leave();
	BLooper::Quit();
}

bool BWindow::QuitRequested() { return true; }

bool BWindow::_PreDispatch(BMessage* message, BHandler* handler)
{
	return BLooper::_PreDispatch(message, handler);
}

void BWindow::_LoopEnded() {}

// Messages for the window itself are handled here; the others go to the looper, except
// accessibility requests for a view. After each message, damage left in fDirty is turned into one
// posted update and finished pixels are presented.
void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return;
	// Cleared for updates, syncs and pulses, which are left out of fLink->handled.
	bool counted = true;
	if (handler == this) {
		switch (message->what) {
			case _KIT_UPDATE_:
				counted = false;
				// Cleared before painting, so that damage made while drawing can get a new update
				// message at the end of this dispatch.
				fUpdatePosted = false;
				_Update();
				break;
			// Paints and presents before answering, so the waiting side finds the damage handled
			// so far on the display. The extra _Present covers the case where _Update had nothing
			// to paint but views had drawn outside an update.
			case _KIT_SYNC_: {
				counted = false;
				_Update();
				_Present();
				int64 number = 0;
				if (message->FindInt64("kit:sync", &number) == B_OK)
					kit_private::AnswerSync(number);
				break;
			}
			case B_PULSE:
				counted = false;
				// Cleared before the views run, so the timer may queue the next pulse even while a
				// slow Pulse() is still working.
				fLink->pulsePending.store(false);
				_Pulse();
				break;
			case B_MOUSE_MOVED:
				fLink->movePending.store(false);
				_HandleMouse(message);
				break;
			case B_MOUSE_DOWN:
			case B_MOUSE_UP:
			case B_MOUSE_WHEEL_CHANGED:
				_HandleMouse(message);
				break;
			case B_KEY_DOWN:
			case B_KEY_UP:
				_HandleKey(message);
				break;
			case kForwardedShortcut:
				_RunShortcut((uint32)message->GetInt32("key", 0),
					(uint32)message->GetInt32("modifiers", 0));
				break;
			case B_WINDOW_ACTIVATED:
				_HandleActivated(message->GetBool("active", false));
				break;
			case B_WINDOW_RESIZED:
				// A missing field falls back to the present size, which _HandleResized treats as
				// no change.
				_HandleResized(message->GetFloat("width", fFrame.Width()),
					message->GetFloat("height", fFrame.Height()));
				break;
			case B_WINDOW_MOVED: {
				BPoint where;
				// MoveTo has already stored its position and called FrameMoved, so a report of
				// that same position must not call it again.
				if (message->FindPoint("where", &where) == B_OK && where != fFrame.LeftTop()) {
					fFrame.OffsetTo(where);
					FrameMoved(where);
				}
				break;
			}
			case _KIT_ACCESSIBLE_REQUEST_:
				// Drawn again whole: what the views draw is recorded.
				fDirty.Set(Bounds());
				break;
			default:
				BLooper::DispatchMessage(message, handler);
				break;
		}
	} else if (message->what == _KIT_ACCESSIBLE_REQUEST_) {
		// A request whose handler is not a view is dropped.
		if (BView* view = dynamic_cast<BView*>(handler))
			kit_private::HandleAccessibleRequest(view, message);
	} else {
		BLooper::DispatchMessage(message, handler);
	}
	if (counted)
		fLink->handled.fetch_add(1);
	if (!fQuitting) {
		if (!fDirty.IsEmpty() && !fUpdatePosted && !IsHidden()
			&& PostMessage(_KIT_UPDATE_) == B_OK)
			fUpdatePosted = true;
		_Present();
	}
}

void BWindow::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }
void BWindow::FrameMoved(BPoint newPosition) {}
void BWindow::FrameResized(float newWidth, float newHeight) {}
void BWindow::WindowActivated(bool active) {}

void BWindow::Minimize(bool minimize) { fMinimized = minimize; }

// ---- showing ----

void BWindow::Show()
{
	if (!Lock())
		return;
	// Shows and hides are counted, and only the step from 0 to 1 puts the window up. After two
	// Shows it takes two Hides to remove it; after a Hide on a window not yet shown (level -1) it
	// takes two Shows to display it.
	if (++fShowLevel == 1 && !fQuitting) {
		// A negative thread means the loop has not started, so the first Show starts it. Later
		// ones find it running.
		if (Thread() < 0)
			Run();
		// _Update paints nothing while the window is hidden, so the whole area is painted when it
		// appears.
		fDirty.Set(Bounds());
		if (!fUpdatePosted && PostMessage(_KIT_UPDATE_) == B_OK)
			fUpdatePosted = true;
		fDisplay->ShowWindow(fDisplayID, true);
		PulseTimer::Get().Set(fLink, BMessenger(this), fPulseRate);
		kit_private::NotifyAccessibleWindow(kit_private::kAccessibleWindowShown, this);
	}
	Unlock();
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	// Only the step from 1 to 0 takes the window down. Going from 0 to -1 changes the count and
	// nothing else.
	if (--fShowLevel == 0 && !fQuitting) {
		fDisplay->ShowWindow(fDisplayID, false);
		PulseTimer::Get().Set(fLink, BMessenger(), 0);
		// Ends a drag in progress, so that after the next Show the mouse is again routed by
		// position.
		fCaptureView = nullptr;
		kit_private::NotifyAccessibleWindow(kit_private::kAccessibleWindowHidden, this);
	}
	Unlock();
}

bool BWindow::IsHidden() const { return fShowLevel <= 0; }
bool BWindow::IsMinimized() const { return fMinimized; }

// ---- views ----

void BWindow::AddChild(BView* child, BView* before)
{
	if (!Lock())
		return;
	fTopView->AddChild(child, before);
	Unlock();
}

bool BWindow::RemoveChild(BView* child)
{
	if (!Lock())
		return false;
	bool removed = fTopView->RemoveChild(child);
	Unlock();
	return removed;
}

int32 BWindow::CountChildren() const { return fTopView->CountChildren(); }
BView* BWindow::ChildAt(int32 index) const { return fTopView->ChildAt(index); }

BView* BWindow::FindView(const char* name) const
{
	// Starts with the children, leaving the window's own top view out of the search.
	for (int32 i = 0; i < fTopView->CountChildren(); i++) {
		if (BView* found = fTopView->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

// Goes down from the top view, at each level into the frontmost visible child that contains the
// point. Where no child matches, the parent is the answer, so a point outside all children gives
// the top view rather than nullptr.
BView* BWindow::FindView(BPoint point) const
{
	BView* view = fTopView;
	BPoint local = point;
	for (;;) {
		BView* hit = nullptr;
		// Later children lie in front of earlier ones, so the search runs from the end. If
		// children 0 and 2 both contain the point, child 2 is hit.
		for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
			BView* child = view->ChildAt(i);
			if (child->fHideLevel == 0 && child->Frame().Contains(local)) {
				hit = child;
				break;
			}
		}
		if (hit == nullptr)
			return view;
		// Child frames are in the parent's coordinates, so the point has to be converted before
		// the next level is searched.
		local = hit->ConvertFromParent(local);
		view = hit;
	}
}

BView* BWindow::CurrentFocus() const { return fFocus; }

// Accepts nullptr to clear the focus and ignores a view of another window. The new focus is stored
// before the old view is told, so CurrentFocus() already gives the new one during
// MakeFocus(false).
void BWindow::_SetFocus(BView* view)
{
	if (view == fFocus || (view != nullptr && view->fWindow != this))
		return;
	BView* old = fFocus;
	fFocus = view;
	if (old != nullptr)
		old->MakeFocus(false);
	kit_private::NotifyAccessible(kit_private::kAccessibleFocus, view);
}

// Drops the window's plain pointers to a view that leaves it. A new field that remembers a view
// needs its own test here, or it would dangle.
void BWindow::_ViewRemoved(BView* view)
{
	if (fFocus == view)
		fFocus = nullptr;
	if (fDefaultButton == view)
		fDefaultButton = nullptr;
	if (fKeyMenuBar == view)
		fKeyMenuBar = nullptr;
	if (fMouseView == view)
		fMouseView = nullptr;
	if (fCaptureView == view)
		fCaptureView = nullptr;
}

// Builds the Tab order afresh on each call, parents before their children and siblings in child
// order, then moves one step and wraps at the ends. For A, B, C with the focus on C, forward gives
// A; with it on A, backward gives C.
void BWindow::_NavigateFocus(bool backward)
{
	std::vector<BView*> chain;
	std::vector<BView*> stack{fTopView};
	while (!stack.empty()) {
		BView* v = stack.back();
		stack.pop_back();
		// Skipping here, before the children are pushed, leaves out the whole subtree of a hidden
		// view.
		if (v->fHideLevel > 0)
			continue;
		if (v != fTopView && (v->Flags() & B_NAVIGABLE))
			chain.push_back(v);
		// Pushed in reverse because the stack hands back the last one first; this way child 0 is
		// visited before child 1.
		for (int32 i = v->CountChildren() - 1; i >= 0; i--)
			stack.push_back(v->ChildAt(i));
	}
	if (chain.empty())
		return;
	auto it = std::find(chain.begin(), chain.end(), fFocus);
	BView* next;
	// No focus, or one outside the chain, such as a hidden view: start at the near end for the
	// direction.
	if (it == chain.end())
		next = backward ? chain.back() : chain.front();
	else if (backward)
		next = it == chain.begin() ? chain.back() : *(it - 1);
	else
		next = it + 1 == chain.end() ? chain.front() : *(it + 1);
	next->MakeFocus(true);
}

// ---- activation, title, flags ----

void BWindow::Activate(bool active)
{
	if (IsHidden() && active)
		return;
	fDisplay->Activate(fDisplayID, active);
}

bool BWindow::IsActive() const { return fActive; }
bool BWindow::IsFront() const { return fActive; }

void BWindow::_HandleActivated(bool active)
{
	if (fActive == active)
		return;
	// Stored before the listener and the hooks are called, so IsActive() gives them the new state.
	fActive = active;
	kit_private::NotifyAccessibleWindow(kit_private::kAccessibleWindowActivated, this);
	WindowActivated(active);
	std::vector<BView*> stack{fTopView};
	while (!stack.empty()) {
		BView* v = stack.back();
		stack.pop_back();
		if (v != fTopView)
			v->WindowActivated(active);
		// The children are read after the view's own hook has run, so views it adds or removes are
		// taken into account.
		for (int32 i = v->CountChildren() - 1; i >= 0; i--)
			stack.push_back(v->ChildAt(i));
	}
}

void BWindow::SetTitle(const char* title)
{
	fTitle = title != nullptr ? title : "";
	fDisplay->SetTitle(fDisplayID, fTitle.c_str());
	kit_private::NotifyAccessibleWindow(kit_private::kAccessibleWindowTitle, this);
}

const char* BWindow::Title() const { return fTitle.c_str(); }
window_type BWindow::Type() const { return fType; }
window_look BWindow::Look() const { return fLook; }
window_feel BWindow::Feel() const { return fFeel; }
uint32 BWindow::Flags() const { return fFlags; }

status_t BWindow::SetFlags(uint32 flags)
{
	fFlags = flags;
	fDisplay->SetFlags(fDisplayID, flags);
	return B_OK;
}

uint32 BWindow::Workspaces() const { return fWorkspaces; }

bool BWindow::IsFloating() const
{
	return fFeel == B_FLOATING_APP_WINDOW_FEEL || fFeel == B_FLOATING_ALL_WINDOW_FEEL;
}

bool BWindow::IsModal() const
{
	return fFeel == B_MODAL_APP_WINDOW_FEEL || fFeel == B_MODAL_ALL_WINDOW_FEEL;
}

// ---- geometry ----

BRect BWindow::Frame() const { return fFrame; }
BRect BWindow::Bounds() const { return BRect(0, 0, fFrame.Width(), fFrame.Height()); }

void BWindow::MoveTo(BPoint where)
{
	if (where == fFrame.LeftTop())
		return;
	fFrame.OffsetTo(where);
	fDisplay->SetFrame(fDisplayID, fFrame);
	FrameMoved(where);
}

void BWindow::MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
void BWindow::MoveBy(float dx, float dy) { MoveTo(fFrame.left + dx, fFrame.top + dy); }

void BWindow::ResizeTo(float width, float height)
{
	// The minimum is applied last, and SetSizeLimits keeps the maximum from falling below it. With
	// limits of 100 and 400, asking for 50 gives 100 and asking for 500 gives 400.
	width = std::max(fMinWidth, std::min(fMaxWidth, width));
	height = std::max(fMinHeight, std::min(fMaxHeight, height));
	if (!(width >= 0) || !(height >= 0))
		return;
	// Compared after limiting, so asking for 500 when the window is already at its maximum of 400
	// does nothing.
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	if (!Lock())
		return;
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	fDisplay->SetFrame(fDisplayID, fFrame);
	_SetFrameInternal(fFrame, false);
	Unlock();
}

void BWindow::ResizeBy(float dx, float dy) { ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy); }

// The display has already made this change, so the size is taken as reported: it is not limited,
// and not sent back with SetFrame.
void BWindow::_HandleResized(float width, float height)
{
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	_SetFrameInternal(fFrame, true);
}

// The buffer gets its new size first, then the views, then the damage is recorded. FrameResized
// comes last, so the hook finds the new layout in place.
void BWindow::_SetFrameInternal(BRect frame, bool fromDisplay)
{
	_ResizeBacking();
	fTopView->ResizeTo(frame.Width(), frame.Height());
	_Invalidate(Bounds());
	FrameResized(frame.Width(), frame.Height());
}

void BWindow::_ResizeBacking()
{
	fPainter->Resize(PixelSize(fFrame.Width()), PixelSize(fFrame.Height()));
	// The whole buffer has to be sent again after a resize. The right and bottom edges are
	// inclusive: 100 pixels wide is 0 to 99.
	fPresentDirty.Set(clipping_rect{0, 0, fPainter->Width() - 1, fPainter->Height() - 1});
}

// Raises a negative minimum to 0 and a maximum below its minimum up to it: 200 and 100 become 200
// and 200. The present size is left alone; the limits are applied by the next ResizeTo.
void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fMinWidth = std::max(0.0f, minWidth);
	fMaxWidth = std::max(fMinWidth, maxWidth);
	fMinHeight = std::max(0.0f, minHeight);
	fMaxHeight = std::max(fMinHeight, maxHeight);
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
	if (minWidth != nullptr)
		*minWidth = fMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fMaxHeight;
}

// Adds the frame's corner: with the frame at (100, 50), window point (10, 10) is screen point
// (110, 60). The FromScreen calls subtract it again.
BPoint BWindow::ConvertToScreen(BPoint point) const { return point + fFrame.LeftTop(); }
void BWindow::ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
BRect BWindow::ConvertToScreen(BRect rect) const { return rect.OffsetByCopy(fFrame.left, fFrame.top); }
void BWindow::ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }
BPoint BWindow::ConvertFromScreen(BPoint point) const { return point - fFrame.LeftTop(); }
void BWindow::ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }
BRect BWindow::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}
void BWindow::ConvertFromScreen(BRect* rect) const { *rect = ConvertFromScreen(*rect); }

// ---- pulse ----

void BWindow::SetPulseRate(bigtime_t rate)
{
	// A negative rate counts as 0, which stops the pulses. For a hidden window the rate is only
	// stored, and Show hands it to the timer.
	fPulseRate = std::max<bigtime_t>(0, rate);
	if (!IsHidden() && !fQuitting)
		PulseTimer::Get().Set(fLink, BMessenger(this), fPulseRate);
}

bigtime_t BWindow::PulseRate() const { return fPulseRate; }

void BWindow::_Pulse()
{
	std::vector<BView*> stack{fTopView};
	while (!stack.empty()) {
		BView* v = stack.back();
		stack.pop_back();
		// A hidden view also keeps its children from getting pulses.
		if (v->fHideLevel > 0)
			continue;
		if (v->Flags() & B_PULSE_NEEDED)
			v->Pulse();
		// Re-read: Pulse may have changed the children.
		for (int32 i = v->CountChildren() - 1; i >= 0; i--)
			stack.push_back(v->ChildAt(i));
	}
}

// ---- shortcuts and default button ----

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	AddShortcut(key, modifiers, message, nullptr);
}

// Takes ownership of the message. An earlier shortcut with the same key and modifiers is removed
// first, so each combination has one entry; a null message returns before that and leaves the
// earlier one in place.
void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	if (message == nullptr)
		return;
	RemoveShortcut(key, modifiers);
	auto shortcut = std::make_unique<Shortcut>();
	shortcut->key = LowerKey(key);
	shortcut->modifiers = modifiers & kShortcutExtras;
	shortcut->message.reset(message);
	shortcut->target = target;
	fShortcuts.push_back(std::move(shortcut));
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	uint32 lower = LowerKey(key);
	uint32 extras = modifiers & kShortcutExtras;
	fShortcuts.erase(std::remove_if(fShortcuts.begin(), fShortcuts.end(),
		[&](const std::unique_ptr<Shortcut>& s) { return s->key == lower && s->modifiers == extras; }),
		fShortcuts.end());
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) const
{
	uint32 lower = LowerKey(key);
	uint32 extras = modifiers & kShortcutExtras;
	for (const auto& s : fShortcuts) {
		if (s->key == lower && s->modifiers == extras)
			return true;
	}
	return false;
}

// Expects a key already in lower case and modifiers already masked. True means the key is used up,
// even when the shortcut's target has left and nothing is sent.
bool BWindow::_RunShortcut(uint32 key, uint32 extras)
{
	for (const auto& s : fShortcuts) {
		if (s->key != key || s->modifiers != extras)
			continue;
		BHandler* target = s->target;
		if (target != nullptr && IndexOf(target) < 0)
			return true;   // its target has left the window
		// "when" is added to a copy, since adding it to the stored message would grow that with
		// each use. The copy is posted, so the target gets it in a later dispatch, not inside this
		// call.
		BMessage copy(*s->message);
		copy.AddInt64("when", system_time());
		PostMessage(&copy, target != nullptr ? target : this);
		return true;
	}
	return false;
}

void BWindow::SetShortcutWindow(const BMessenger& window)
{
	std::lock_guard<std::mutex> guard(sShortcutWindowLock);
	sShortcutWindow = window;
}

// True means the key was sent on, not that the other window has a shortcut for it.
bool BWindow::_ForwardShortcut(uint32 key, uint32 extras)
{
	BMessenger window;
	{
		std::lock_guard<std::mutex> guard(sShortcutWindowLock);
		// Copied under the lock and used after it, so the lock is not held during the send.
		window = sShortcutWindow;
	}
	BLooper* looper = nullptr;
	window.Target(&looper);
	// With no such window, or when this is that window, the key stays here. The receiver only runs
	// its own shortcuts and does not forward again, so a key cannot circle.
	if (looper == nullptr || looper == this)
		return false;
	BMessage forwarded(kForwardedShortcut);
	forwarded.AddInt32("key", (int32)key);
	forwarded.AddInt32("modifiers", (int32)extras);
	return window.SendMessage(&forwarded) == B_OK;
}

void BWindow::SetDefaultButton(BView* button)
{
	if (button != nullptr && button->Window() != this)
		return;
	BView* old = fDefaultButton;
	// Changed before either button is invalidated, so both are redrawn with the new default in
	// place.
	fDefaultButton = button;
	if (old != nullptr && old != button)
		old->Invalidate();
	if (button != nullptr)
		button->Invalidate();
}

BView* BWindow::DefaultButton() const { return fDefaultButton; }
void BWindow::SetKeyMenuBar(BView* menuBar) { fKeyMenuBar = menuBar; }
BView* BWindow::KeyMenuBar() const { return fKeyMenuBar; }

// ---- updates ----

void BWindow::_Invalidate(BRect windowRect)
{
	// Damage is cut to the window; a rectangle wholly outside becomes invalid and is ignored.
	BRect rect = windowRect & Bounds();
	if (!rect.IsValid() || !Lock())
		return;
	fDirty.Include(rect);
	// Only other threads need to post. On the window's own thread the end of DispatchMessage finds
	// the damage and posts one update for all of it, and before the loop runs, Show does so.
	if (!fUpdatePosted && !fQuitting && !IsHidden() && Thread() >= 0
		&& find_thread(nullptr) != Thread() && PostMessage(_KIT_UPDATE_) == B_OK)
		fUpdatePosted = true;
	Unlock();
}

void BWindow::_ViewDrewOutsideUpdate(BRect windowRect)
{
	// These pixels are already in the buffer, so they need presenting but no repainting. The
	// update message serves to reach the _Present at the end of the dispatch.
	fPresentDirty.Include(windowRect);
	if (!fUpdatePosted && !fQuitting && Thread() >= 0 && find_thread(nullptr) != Thread()
		&& PostMessage(_KIT_UPDATE_) == B_OK)
		fUpdatePosted = true;
}

void BWindow::_Update()
{
	// Returning here keeps fDirty as it is, so damage gathered while the window is hidden or
	// updates are off is painted later.
	if (fQuitting || IsHidden() || fUpdatesDisabled > 0 || fDirty.IsEmpty())
		return;
	// The damage is taken out before painting, so what views invalidate while drawing counts for
	// the next update instead of being wiped with this one.
	BRegion region(fDirty);
	fDirty.MakeEmpty();
	fPainter->Update(fTopView, region);
	fPresentDirty.Include(&region);
	_Present();
}

void BWindow::_Present()
{
	if (fPresentDirty.IsEmpty() || fQuitting || IsHidden())
		return;
	fDisplay->Present(fDisplayID, fPainter->Data(), fPainter->Width(), fPainter->Height(),
		fPainter->Stride(), fPresentDirty);
	// Emptied only after the pixels are handed over; while the window is hidden the region is
	// kept.
	fPresentDirty.MakeEmpty();
}

void BWindow::UpdateIfNeeded()
{
	// Painting runs on the window's own thread with the window locked. Called in another way, this
	// does nothing.
	if (find_thread(nullptr) != Thread() || !IsLocked())
		return;
	_Update();
	_Present();
}

bool BWindow::NeedsUpdate() const { return !fDirty.IsEmpty(); }

void BWindow::DisableUpdates() { fUpdatesDisabled++; }

void BWindow::EnableUpdates()
{
	// Disables nest: after two of them the second enable takes effect, and an enable too many is
	// ignored. The waiting damage is passed on as its bounding rectangle.
	if (fUpdatesDisabled > 0 && --fUpdatesDisabled == 0 && !fDirty.IsEmpty())
		_Invalidate(fDirty.Frame());
}

void BWindow::Sync() const {}
void BWindow::Flush() const {}

// ---- input ----

void BWindow::_GetMouse(BPoint* where, uint32* buttons) const
{
	fDisplay->GetMouse(fDisplayID, where, buttons);
}

namespace {

// Compares the pointer and does not follow it, so it can be asked about a view that a hook may
// have deleted.
bool Contains(BView* root, BView* view)
{
	if (root == view)
		return true;
	for (int32 i = 0; i < root->CountChildren(); i++) {
		if (Contains(root->ChildAt(i), view))
			return true;
	}
	return false;
}

} // namespace

void BWindow::_HandleMouse(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	uint32 buttons = (uint32)message->GetInt32("buttons", 0);
	// Each view gets the message with "where" in its own coordinates.
	auto local = [&](BView* view) {
		// Worked out each time from the saved window point, because the message is overwritten for
		// view after view. For point (120, 80) and a view at (100, 50) it becomes (20, 30).
		BPoint point = where - view->_OffsetInWindow();
		message->ReplacePoint("where", point);
		return point;
	};
	// A hook may remove or delete views, so a view is checked against the tree before a later
	// call.
	auto alive = [&](BView* view) { return view != nullptr && Contains(fTopView, view); };
	auto moved = [&](BView* view, uint32 transit) {
		if (!alive(view))
			return;
		BPoint point = local(view);
		// The first call finds no such field and adds it; later calls for other views replace its
		// value.
		if (message->ReplaceInt32("be:transit", (int32)transit) != B_OK)
			message->AddInt32("be:transit", (int32)transit);
		view->MouseMoved(point, transit, nullptr);
	};

	// While a view has captured the mouse, it gets the moves and buttons wherever the pointer is.
	BView* target = fCaptureView != nullptr ? fCaptureView : FindView(where);
	switch (message->what) {
		case B_MOUSE_MOVED: {
			// No enter or exit is sent during a capture and fMouseView stays as it was, so the
			// first move afterwards reports the change.
			if (fCaptureView != nullptr) {
				BPoint point = where - fCaptureView->_OffsetInWindow();
				moved(fCaptureView,
					fCaptureView->Bounds().Contains(point) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW);
				break;
			}
			if (message->GetBool("be:window_exited", false)) {
				BView* old = fMouseView;
				fMouseView = nullptr;
				moved(old, B_EXITED_VIEW);
				break;
			}
			if (target != fMouseView) {
				BView* old = fMouseView;
				// Stored before the hooks run: if one of them removes the target, _ViewRemoved
				// clears the field, and a later store would bring the old pointer back.
				fMouseView = target;
				moved(old, B_EXITED_VIEW);
				moved(target, B_ENTERED_VIEW);
			} else {
				moved(target, B_INSIDE_VIEW);
			}
			// Views that asked for every pointer event hear about it too.
			std::vector<BView*> stack{fTopView};
			std::vector<BView*> watchers;
			while (!stack.empty()) {
				BView* v = stack.back();
				stack.pop_back();
				// The target is left out, as it has just had this move.
				if (v != target && (v->EventMask() & B_POINTER_EVENTS))
					watchers.push_back(v);
				for (int32 i = 0; i < v->CountChildren(); i++)
					stack.push_back(v->ChildAt(i));
			}
			for (BView* v : watchers) {
				BPoint point = where - v->_OffsetInWindow();
				moved(v, v->Bounds().Contains(point) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW);
			}
			break;
		}
		case B_MOUSE_DOWN:
			if (target != nullptr)
				target->MouseDown(local(target));
			break;
		case B_MOUSE_UP:
			if (target != nullptr)
				target->MouseUp(local(target));
			// The capture ends with the last button: releasing one of two leaves buttons nonzero
			// and the capture in place.
			if (buttons == 0 && fCaptureView != nullptr) {
				// MouseUp may have removed the view, so it is looked for before its mask is
				// cleared.
				if (alive(fCaptureView))
					fCaptureView->fMouseMask = 0;
				fCaptureView = nullptr;
			}
			break;
		case B_MOUSE_WHEEL_CHANGED:
			// The wheel goes to the view under the pointer, even during a capture.
			target = FindView(where);
			if (target != nullptr) {
				local(target);
				target->MessageReceived(message);
			}
			break;
	}
}

// A key down is offered in turn to this window's shortcuts, the shortcut window, the default
// button and the focus view, and the first to take it ends the search.
void BWindow::_HandleKey(BMessage* message)
{
	const char* bytes = message->GetString("bytes", "");
	int32 length = (int32)strlen(bytes);
	uint32 mods = (uint32)message->GetInt32("modifiers", 0);
	if (message->what == B_KEY_DOWN) {
		// Shortcuts are the command key's (Alt) alone: Ctrl+key belongs to
		// the focus view, as in every Linux application (Ctrl+A, C, X, V, Z
		// in a text field).
		if ((mods & B_COMMAND_KEY) && length > 0) {
			// The cast keeps a byte of 128 or more positive; as a negative char it would turn into
			// a huge key.
			uint32 key = LowerKey((uint8)bytes[0]);
			uint32 extras = mods & kShortcutExtras;
			if (_RunShortcut(key, extras))
				return;
			// Only a single letter or digit is sent on; other Alt keys without a shortcut here go
			// on to the views below.
			if (length == 1 && isalnum((uint8)bytes[0]) && _ForwardShortcut(key, extras))
				return;
		}
		// Enter goes to a visible default button ahead of the focus view. With Alt or Ctrl held it
		// is passed on to the focus view instead.
		if (length == 1 && bytes[0] == B_ENTER && fDefaultButton != nullptr
			&& !(mods & (B_COMMAND_KEY | B_CONTROL_KEY)) && !fDefaultButton->IsHidden()) {
			fDefaultButton->KeyDown(bytes, length);
			return;
		}
		// With a focus, Tab is given to that view like any other key; the window moves the focus
		// itself only when no view has it.
		if (fFocus != nullptr)
			fFocus->KeyDown(bytes, length);
		else if (length == 1 && bytes[0] == B_TAB && !(mods & (B_COMMAND_KEY | B_CONTROL_KEY)))
			_NavigateFocus((mods & B_SHIFT_KEY) != 0);
	} else {
		if (length == 1 && bytes[0] == B_ENTER && fDefaultButton != nullptr && !fDefaultButton->IsHidden())
			fDefaultButton->KeyUp(bytes, length);
		else if (fFocus != nullptr)
			fFocus->KeyUp(bytes, length);
	}
}

void BWindow::_StartPulse() {}
