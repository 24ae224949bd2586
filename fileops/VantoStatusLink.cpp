/*
 * Holds what a progress bar should show and sends it to the window as differences. The reporting
 * methods record the new state, mark it dirty and try a push; _Push() locks the window, compares
 * that state with the fShown fields and brings the two level. Once the window cannot be reached,
 * later reports are dropped.
 */
#include "VantoStatusLink.h"

#include <Looper.h>
#include <OS.h>

#include "VantoStatusWindow.h"

VantoStatusLink::VantoStatusLink()
	: fGone(true), fResets(0), fMax(100), fValue(0), fShownResets(0), fShownMax(100),
	  fShownValue(0), fDirty(false), fLastPush(0)
{
}

VantoStatusLink::VantoStatusLink(const BMessenger& window,
	std::shared_ptr<std::atomic<bool>> cancelled)
	: VantoStatusLink()
{
	fWindow = window;
	fCancelled = std::move(cancelled);
	fGone = !fWindow.IsValid();
}

void VantoStatusLink::Reset(const char* label)
{
	if (fGone)
		return;
	// A count, so two resets between pushes reach the window as one, with the later label.
	fResets++;
	fLabel = label != nullptr ? label : "";
	fMax = 100;
	fText.clear();
	fValue = 0;
	fDirty = true;
	_Push(false);
}

void VantoStatusLink::MaxValue(float max, const char* text)
{
	if (fGone)
		return;
	fMax = max;
	fText = text != nullptr ? text : "";
	fDirty = true;
	_Push(false);
}

void VantoStatusLink::SetText(const char* text)
{
	if (fGone)
		return;
	fText = text != nullptr ? text : "";
	fDirty = true;
	_Push(false);
}

void VantoStatusLink::Update(float delta)
{
	if (fGone)
		return;
	// Steps add up between pushes: three of 65,536 arrive as one Update(196608).
	fValue += delta;
	fDirty = true;
	_Push(false);
}

void VantoStatusLink::Flush()
{
	_Push(true);
}

void VantoStatusLink::_Push(bool wait)
{
	if (fGone || !fDirty)
		return;
	bigtime_t now = system_time();
	if (!wait && now - fLastPush < kPushInterval)
		return;
	status_t status = wait ? (fWindow.LockTarget() ? B_OK : B_BAD_PORT_ID)
		: fWindow.LockTargetWithTimeout(0);
	if (status != B_OK) {
		// A busy lock leaves fDirty set, so a later report or Flush() hands the state over.
		if (status != B_WOULD_BLOCK && status != B_TIMED_OUT)
			fGone = true;
		return;
	}
	BLooper* looper = nullptr;
	fWindow.Target(&looper);
	VantoStatusWindow* window = dynamic_cast<VantoStatusWindow*>(looper);
	if (window == nullptr) {
		if (looper != nullptr)
			looper->Unlock();
		fGone = true;
		return;
	}
	// The reset must go first: with 500 shown and 20 wanted in the new run, the difference below
	// would otherwise be -480.
	if (fShownResets != fResets) {
		window->Reset(fLabel.c_str());
		fShownResets = fResets;
		fShownMax = 100;
		fShownText.clear();
		fShownValue = 0;
	}
	if (fShownMax != fMax) {
		window->MaxValue(fMax, fText.c_str());
		fShownMax = fMax;
		fShownText = fText;
	}
	if (fShownText != fText) {
		window->SetText(fText.c_str());
		fShownText = fText;
	}
	if (fShownValue != fValue) {
		window->Update(fValue - fShownValue);
		fShownValue = fValue;
	}
	fDirty = false;
	fLastPush = now;
	window->Unlock();
}
