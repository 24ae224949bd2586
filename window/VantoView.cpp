/*
 * Lays out the main window's background by fixed offsets from the main screen's frame and paints
 * the bands behind its controls. The constructor creates the notice line, the command buttons and
 * an empty volume area, which Dummyfunction fills later. Pulse hands the clock to NextNotice,
 * which steps through kNotices unless ShowNotice has put up a text that is still held; fHeldSince
 * links the two.
 */
#include "VantoView.h"

#include <stdio.h>

#include <Button.h>
#include <Font.h>
#include <Message.h>
#include <OS.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <StorageDefs.h>
#include <StringView.h>
#include <Volume.h>

#include "MessageCodes.h"
#include "VantoButton.h"

// Position in the table decides position on the panel, so blank entries keep the others in place:
// "DELETE" is entry 29, hence column 1, row 4.
const VantoButtonConfig buttonconfig[kCommandButtonCount] = {
	{"All", MSAL}, {"Copy", MCDE}, {"MakeDir", MMDC}, {"Launch", MLAP},
	{"", Name}, {"", Name}, {"", Name},

	{"None", MDSA}, {"Move", MMFE}, {"", Name}, {"", Name},
	{"", Name}, {"", Name}, {"", Name},

	{"Parent", MGPD}, {"Rename", MRFD}, {"", Name}, {"", Name},
	{"", Name}, {"", Name}, {"", Name},

	{"Root", MGRD}, {"", Name}, {"", Name}, {"", Name},
	{"", Name}, {"", Name}, {"About Vanto", B_ABOUT_REQUESTED},

	{"", Name}, {"DELETE", MDFD}, {"", Name}, {"", Name},
	{"", Name}, {"", Name}, {"Quit", B_QUIT_REQUESTED},
};

const char* const kRightsNotice = "Vanto (C) 1999-2026 Team Vanto - free to use and to share";

const char* const kNotices[kNoticeCount] = {
	"More software for your desktop at http://www.example.com/vanto",
	kRightsNotice,
	"",
	"I don't know why I have this text here because I don't know what to write",
	" ",
	"Team Vanto is looking for help, and if you are interested in programming etc, contact me",
	"Fast Greetings to:",
	"Alpha, Bravo, Charlie, Delta and Echo - thanks for testing!",
	"Hello to every user group and news site of the desktop, and to the makers of the other "
	"file managers",
	"...and to Foxtrot, and to all the others we forgot!",
	"Vanto RULEZ!!!",
	"I want a BeOS Master Award...",
	"If you like this program, send Money or anything useful...",
};

static const rgb_color kNoticeColor = {1, 21, 211, 211};
static const rgb_color kBandColor = {211, 211, 211, 211};
// Must agree with the bound in volframe, which has no usable frame from index 40 on.
static const int32 kVolumeSlots = 40;

static BRect screen_frame()
{
	return BScreen(B_MAIN_SCREEN_ID).Frame();
}

// The width of one panel column.
static float column_width(const BRect& screen)
{
	// Slightly under an eighth of the screen, for the volume column and seven button columns. On a
	// screen 1024 wide, right is 1023 and w is 126.675, so eight columns take 1013.4.
	float w = screen.right * 0.125f - 1.2f;
	return w;
}

VantoView::VantoView(BRect frame, const char* name)
	: BView(frame, name, B_FOLLOW_ALL_SIDES,
		B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_PULSE_NEEDED),
	  noticeLine(nullptr),
	  volumeArea(nullptr),
	  volumeCount(0),
	  noticeIndex(0),
	  fHeldSince(-1)
{
	BRect screen = screen_frame();
	float w = column_width(screen);

	noticeLine = new BStringView(BRect(screen.left, screen.top + 19, screen.right, screen.top + 35),
		"TEXT", kRightsNotice, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	AddChild(noticeLine);
	noticeLine->SetViewColor(kNoticeColor);
	noticeLine->SetLowColor(kNoticeColor);
	// Black on that blue is hard to read.
	noticeLine->SetHighColor(255, 255, 255);
	noticeLine->SetAlignment(B_ALIGN_CENTER);

	for (int32 i = 0; i < kCommandButtonCount; i++) {
		commandButtons[i] = new VantoButton(FrameOf(i), buttonconfig[i].label,
			buttonconfig[i].code);
		AddChild(commandButtons[i]);
	}

	volumeArea = new BView(BRect(screen.left, screen.bottom - 185, FrameOf(0).left - 15,
		screen.bottom), "dsds", B_FOLLOW_ALL_SIDES, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
	// The volume area ends at w - 15, which leaves w - 14 to w - 1 for the bar. Its range of 135
	// is five button rows of 27.
	BScrollBar* bar = new BScrollBar(BRect(w - 14, screen.bottom - 184, w - 1,
		screen.bottom - 30), "Name", volumeArea, 0, 135, B_VERTICAL);
	AddChild(bar);
	AddChild(volumeArea);
}

VantoView::~VantoView()
{
}

void VantoView::AttachedToWindow()
{
	// B_FONT_ALL copies the bold font's size too, so the size of 12 has to be set afterwards.
	SetFont(be_bold_font, B_FONT_ALL);
	SetFontSize(12);
}

BRect VantoView::FrameOf(int32 i) const
{
	if ((uint32)i > 35)
		return BRect(0, 0, -1, -1);
	BRect screen = screen_frame();
	float w = column_width(screen);
	int32 col = i % 7;
	int32 row = i / 7;
	// The col + 1 leaves the first column to the volumes. On a 1024 x 768 screen button 8 is
	// column 1, row 1: left 253.35, top 767 - 185 + 27 = 609.
	return BRect(w * (col + 1), screen.bottom - 185 + 27 * row, w * (col + 2),
		screen.bottom - 185 + 27 * (row + 1));
}

BRect VantoView::volframe(int32 i) const
{
	// As unsigned, a negative index becomes a huge one, so one comparison rejects both ends.
	if ((uint32)i > 39)
		return BRect(0, 0, -1, -1);
	float w = column_width(screen_frame());
	return BRect(0, 27 * i, w - 15, 27 * (i + 1));
}

// Appends after the buttons already there, so "Device_Number" is the button's slot, and equals the
// index in volumes only if volumeCount was 0 at the call.
void VantoView::Dummyfunction(BVolume* volumes)
{
	if (volumes == nullptr)
		return;
	for (int32 i = 0; volumes[i].IsPersistent(); i++) {
		int32 k = volumeCount;
		if (k >= kVolumeSlots) {
			printf("VantoView: no room for more volume buttons\n");
			break;
		}
		char name[B_FILE_NAME_LENGTH];
		// A volume without a readable name still gets a button, with a blank label, so the numbers
		// of those after it do not shift.
		if (volumes[i].GetName(name) != B_OK)
			name[0] = '\0';
		BMessage* message = new BMessage(MHD1);
		BButton* button = new BButton(volframe(k), "Button 2a", name, message,
			B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
		volumeArea->AddChild(button);
		button->Message()->AddInt32("Device_Number", k);
		button->SetFontSize(10);
		volumeCount = k + 1;
	}
}

void VantoView::Draw(BRect updateRect)
{
	BRect screen = screen_frame();
	SetHighColor(kBandColor);
	FillRect(BRect(screen.left, screen.top + 19, screen.right, screen.top + 36), B_SOLID_HIGH);
	SetHighColor(kBandColor);
	FillRect(BRect(screen.left, screen.bottom - 185, screen.right, screen.bottom - 20),
		B_SOLID_HIGH);
}

void VantoView::Pulse() { NextNotice(system_time()); }

// The window must be locked, since command workers call this from their own threads. A second call
// replaces the text and starts the hold afresh.
void VantoView::ShowNotice(const char* text)
{
	noticeLine->SetText(text);
	fHeldSince = system_time();
}

void VantoView::NextNotice(bigtime_t now)
{
	// Times are in microseconds: a text shown at 10 s stays for a pulse at 17.9 s and gives way to
	// one at 18 s.
	if (fHeldSince >= 0 && now - fHeldSince < kNoticeHold)
		return;
	fHeldSince = -1;
	noticeLine->SetText(kNotices[noticeIndex]);
	noticeIndex++;
	if (noticeIndex >= kNoticeCount)
		noticeIndex = 0;
}
