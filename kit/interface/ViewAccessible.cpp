// BView's accessibility defaults and the views' side of the bridge.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "AccessibilityHooks.h"
#include "Message.h"
#include "View.h"
#include "Window.h"

// Gives views plain default answers about themselves and links them with one registered
// accessibility listener. Changes go out through NotifyAccessible and NotifyAccessibleWindow,
// which pack messengers rather than raw pointers into an event and drop it when no listener is
// set. Requests come back as messages, and HandleAccessibleRequest unpacks them into calls on the
// view. The shown windows are kept in a list under a lock, and the first window shown starts the
// accessibility support once per process.
accessible_role BView::AccessibleRole() const { return B_ACCESSIBLE_PANEL; }
std::string BView::AccessibleName() const { return std::string(); }
// What the view draws is what it says. Its Draw() is not called for it:
// a view's drawing may read files (the about view reads its icon).
std::string BView::AccessibleText() const { return fDrawnText; }

// Focusable follows B_NAVIGABLE, the same flag that puts a view in the window's Tab order.
uint32 BView::AccessibleStates() const
{
	return (uint32)B_ACCESSIBLE_ENABLED
		| ((Flags() & B_NAVIGABLE) != 0 ? (uint32)B_ACCESSIBLE_FOCUSABLE : 0u);
}

int32 BView::CountAccessibleActions() const { return 0; }
const char* BView::AccessibleActionName(int32) const { return nullptr; }
bool BView::DoAccessibleAction(int32) { return false; }

// -1 for both ends means there is no selection. The pointers are written without a check, so
// callers must pass real ones.
void BView::GetAccessibleSelection(int32* start, int32* end) const
{
	*start = -1;
	*end = -1;
}

bool BView::SetAccessibleText(const char*) { return false; }
bool BView::GetAccessibleValue(float*, float*) const { return false; }
int32 BView::CountAccessibleRows() const { return 0; }
int32 BView::CountAccessibleColumns() const { return 0; }
std::string BView::AccessibleColumnTitle(int32) const { return std::string(); }
std::string BView::AccessibleCellText(int32, int32) const { return std::string(); }
bool BView::IsAccessibleRowSelected(int32) const { return false; }
bool BView::SelectAccessibleRow(int32, bool, bool) { return false; }
int32 BView::AccessibleCursorRow() const { return -1; }
int32 BView::CountAccessibleItems(const std::vector<int32>&) const { return 0; }
bool BView::GetAccessibleItem(const std::vector<int32>&, accessible_item*) const { return false; }
bool BView::DoAccessibleItemAction(const std::vector<int32>&) { return false; }

namespace kit_private {

namespace {

// Atomic, so that notifying takes no lock. The release store and acquire loads make the listener's
// setup visible to the thread that calls it.
std::atomic<AccessibilityListener*> sListener{nullptr};
std::mutex sWindowsLock;
std::vector<BMessenger>* sWindows = nullptr;   // never freed: windows show until exit
std::once_flag sStarted;

}   // namespace

void SetAccessibilityListener(AccessibilityListener* listener)
{
	sListener.store(listener, std::memory_order_release);
}

bool AccessibilityListening() { return sListener.load(std::memory_order_acquire) != nullptr; }

// A null view is allowed and ignored: BWindow::_SetFocus passes one when the focus is cleared.
void NotifyAccessible(AccessibleChange what, const BView* view, int32 index, int32 count)
{
	AccessibilityListener* listener = sListener.load(std::memory_order_acquire);
	if (listener == nullptr || view == nullptr || view->Window() == nullptr)
		return;
	listener->AccessibleChanged(
		AccessibleEvent{what, BMessenger(view->Window()), BMessenger(view), index, count});
}

void NotifyAccessibleWindow(AccessibleChange what, const BWindow* window)
{
	{
		std::lock_guard<std::mutex> guard(sWindowsLock);
		if (sWindows == nullptr)
			sWindows = new std::vector<BMessenger>;
		BMessenger messenger(window);
		auto found = std::find(sWindows->begin(), sWindows->end(), messenger);
		if (what == kAccessibleWindowShown && found == sWindows->end())
			sWindows->push_back(messenger);
		else if (what == kAccessibleWindowHidden && found != sWindows->end())
			sWindows->erase(found);
		// Windows that have gone without a word are dropped too.
		std::erase_if(*sWindows, [](const BMessenger& m) { return !m.IsValid(); });
	}
	// Runs after the lock is released, as does the listener call below, so both may call
	// AccessibleWindows() without deadlocking on sWindowsLock.
	if (what == kAccessibleWindowShown)
		std::call_once(sStarted, StartAccessibility);
	// Loaded only now, so a listener installed during StartAccessibility still hears of this first
	// window.
	if (AccessibilityListener* listener = sListener.load(std::memory_order_acquire))
		listener->AccessibleChanged(AccessibleEvent{what, BMessenger(window), BMessenger(), 0, 0});
}

std::vector<BMessenger> AccessibleWindows()
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	if (sWindows == nullptr)
		return {};
	// A copy, so the caller can walk it without the lock while windows come and go.
	return *sWindows;
}

void HandleAccessibleRequest(BView* view, BMessage* request)
{
	int32 what = -1, index = 0;
	request->FindInt32("kit:request", &what);
	request->FindInt32("index", &index);
	switch (what) {
		case kAccessibleDoAction: view->DoAccessibleAction(index); break;
		case kAccessibleSetText: {
			const char* text = nullptr;
			// Without a "text" field the view's text is left alone rather than emptied.
			if (request->FindString("text", &text) == B_OK)
				view->SetAccessibleText(text);
			break;
		}
		case kAccessibleItemAction: {
			std::vector<int32> path;
			int32 step;
			// Reads entries until one is missing: 2 then 0 gives the path {2, 0}, and no entries
			// give an empty path.
			for (int32 i = 0; request->FindInt32("path", i, &step) == B_OK; i++)
				path.push_back(step);
			view->DoAccessibleItemAction(path);
			break;
		}
		case kAccessibleSelectRow: {
			bool select = true, extend = false;
			request->FindBool("select", &select);
			request->FindBool("extend", &extend);
			view->SelectAccessibleRow(index, select, extend);
			break;
		}
		default: break;
	}
}

}   // namespace kit_private
