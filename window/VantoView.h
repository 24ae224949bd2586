// The main window's background: the notice line under the menu bar, the
// panel of 35 command buttons and the column of volume buttons. Every
// position comes from the main screen's frame.
#pragma once

#include <Rect.h>
#include <View.h>

class BStringView;
class BVolume;
class VantoButton;

struct VantoButtonConfig {
	const char* label;
	uint32 code;
};

// Entry i is the button at column i % 7, row i / 7 (rows from the top).
const int32 kCommandButtonCount = 35;
extern const VantoButtonConfig buttonconfig[kCommandButtonCount];

// The notice line shows these in turn, one per pulse of the main window.
const int32 kNoticeCount = 13;
extern const char* const kNotices[kNoticeCount];
// Shown from the start until the first pulse (also line 1 of the table).
extern const char* const kRightsNotice;

class VantoView : public BView {
public:
	VantoView(BRect frame, const char* name);
	~VantoView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void Pulse() override;

	// Frame of command button i in this view, or (0, 0, -1, -1).
	BRect FrameOf(int32 i) const;
	// Frame of volume button i in the volume area, or (0, 0, -1, -1).
	BRect volframe(int32 i) const;
	// One button per persistent volume of the table (ended by a volume that
	// is not persistent); a button sends MHD1 with "Device_Number".
	void Dummyfunction(BVolume* volumes);

	// Shows text in the notice line for at least kNoticeHold; the pulses
	// meanwhile leave it, and the notices then go on where they were.
	void ShowNotice(const char* text);
	// What a pulse at now does: the next notice, unless one shown by
	// ShowNotice is still held.
	void NextNotice(bigtime_t now);
	static const bigtime_t kNoticeHold = 8000000;

	BStringView* noticeLine;
	VantoButton* commandButtons[kCommandButtonCount];
	BView* volumeArea;
	int32 volumeCount;
	int32 noticeIndex;

private:
	bigtime_t fHeldSince;   // when ShowNotice showed its text; -1: none held
};
