// VantoStatusLink: how an engine reaches a progress window that may have
// quit (its "Cancel" button, its close box). Every call after the window
// is gone does nothing; Cancelled() tells, even then, whether the window
// went by "Cancel", which stops the operation.
//
// The engines report far more often than a window can draw (a block of a
// copy takes microseconds), so the link keeps what the bar should show and
// hands it to the window at most every kPushInterval, and only when the
// window's lock is free at once: an engine never waits for the window to
// draw. Flush() waits for the lock and hands over whatever is left; an
// engine flushes before it returns and before it asks a question.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <Messenger.h>
#include <SupportDefs.h>

#include "VantoProgress.h"

class VantoStatusWindow;

class VantoStatusLink : public VantoProgress {
public:
	VantoStatusLink();
	// cancelled: the window's CancelFlag() (may be null: never cancelled).
	VantoStatusLink(const BMessenger& window, std::shared_ptr<std::atomic<bool>> cancelled);

	void Reset(const char* label) override;
	void MaxValue(float max, const char* text) override;
	void SetText(const char* text) override;
	void Update(float delta) override;
	void Flush() override;
	bool Cancelled() override { return fCancelled && fCancelled->load(); }

	static const bigtime_t kPushInterval = 10000;

private:
	void _Push(bool wait);

	BMessenger fWindow;
	bool fGone;
	std::shared_ptr<std::atomic<bool>> fCancelled;

	// What the bar should show...
	int32 fResets;
	std::string fLabel;
	float fMax;
	std::string fText;
	float fValue;
	// ...and what the window was last given.
	int32 fShownResets;
	float fShownMax;
	std::string fShownText;
	float fShownValue;
	bool fDirty;
	bigtime_t fLastPush;
};
