/*
 * Paints the about window's contents back to front: two blended bands, then the icon, the picture
 * and the lines of kAboutLines. AttachedToWindow sets the bold face, and Draw changes only the
 * font size from line to line. The drawing mode and colour are set again within each Draw, so a
 * pass doesn't rely on what the last one left behind.
 */
#include "VantoAboutView.h"

#include <Application.h>
#include <AppFileInfo.h>
#include <Bitmap.h>
#include <File.h>
#include <Font.h>

#include "AboutText.h"
#include "theImage.h"

const AboutLine kAboutLines[kAboutLineCount] = {
	{16, BPoint(155, 125), "For BeOS R4.x PPC / Intel", nullptr},
	{12, BPoint(110, 177), "Vanto (C) 1999-2026 Team Vanto", nullptr},
	{10, BPoint(55, 135), "Please visit Vanto HomePage:", " http://example.com/vanto"},
	{10, BPoint(55, 145), "Please report bugs by e-mail to vanto@example.com", nullptr},
	{16, BPoint(140, 20), "Team Vanto's", nullptr},
};

VantoAboutView::VantoAboutView(BRect frame, const char* name)
	:
	BView(frame, name, B_FOLLOW_ALL_SIDES, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW)
{
}

VantoAboutView::~VantoAboutView()
{
}

void VantoAboutView::AttachedToWindow()
{
	SetFont(be_bold_font, B_FONT_ALL);
}

// Everything is made again at every draw: the icon is read from the
// application's file, the picture converted from theImage.
void VantoAboutView::Draw(BRect updateRect)
{
	SetDrawingMode(B_OP_BLEND);
	SetHighColor(208, 224, 0, 200);
	FillRect(BRect(0, 150, 400, 200), B_SOLID_HIGH);
	SetHighColor(208, 190, 0, 200);
	FillRect(BRect(0, 0, 50, 200), B_SOLID_HIGH);

	app_info info;
	if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK)
		return;
	BFile file(&info.ref, B_READ_ONLY);
	BAppFileInfo appFileInfo(&file);
	// Rectangles include both edges, so 0 to 31 gives the 32 x 32 pixels of a large icon.
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	if (appFileInfo.GetIcon(&icon, B_LARGE_ICON) != B_OK)
		return;

	SetDrawingMode(B_OP_OVER);
	DrawBitmap(&icon, BPoint(35, 15));

	BBitmap picture(BRect(0, 0, kTheImageWidth - 1, kTheImageHeight - 1), B_RGB32, true);
	// With B_RGB32, SetBits takes packed 3-byte pixels and widens them itself: 287 x 130 x 3 =
	// 111930 bytes.
	picture.SetBits(theImage, sizeof(theImage), 0, B_RGB32);
	DrawBitmap(&picture, BPoint(80, 0));

	SetHighColor(0, 0, 0);
	for (const AboutLine& line : kAboutLines) {
		SetFontSize(line.size);
		MovePenTo(line.pen);
		DrawString(line.text);
		// DrawString leaves the pen at the end of what it drew, so the second text needs no
		// position.
		if (line.more != nullptr)
			DrawString(line.more);
	}
}
