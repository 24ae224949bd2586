// VantoStatusLink: how an engine reaches a progress window that may have
// quit (its "Cancel" button, its close box). Every call after the window
// is gone does nothing.
//
// The engines report far more often than a window can draw (a block of a
// copy takes microseconds), so the link keeps what the bar should show and
// hands it to the window at most every kPushInterval, and only when the
// window's lock is free at once: an engine never waits for the window to
// draw. Flush() waits for the lock and hands over whatever is left; an
// engine flushes before it returns and before it asks a question.
#pragma once

#include <string>

#include <Messenger.h>
#include <SupportDefs.h>

class VantoStatusWindow;

class VantoStatusLink {
public:
	VantoStatusLink();
	explicit VantoStatusLink(const BMessenger& window);

	// Value 0, maximum 100, text empty, the label given.
	void Reset(const char* label);
	void MaxValue(float max, const char* text);
	void SetText(const char* text);
	void Update(float delta);
	void Flush();

	bool IsGone() const { return fGone; }

	static const bigtime_t kPushInterval = 10000;

private:
	void _Push(bool wait);

	BMessenger fWindow;
	bool fGone;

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
