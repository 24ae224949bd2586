/*
 * Shows one line of text held in the view's own string. The setters compare the new value with the
 * stored one and, on a change, store it and invalidate, so that a later Draw picks it up. A
 * changed text is also reported to accessibility, whose name and text queries return that same
 * string.
 */
#include "StringView.h"

#include <cmath>

#include "AccessibilityHooks.h"
#include "ControlLook.h"

using namespace kit_private;

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
	uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fText(text ? text : ""),
	  fAlign(B_ALIGN_LEFT)
{
}

BStringView::~BStringView()
{
}

void BStringView::AttachedToWindow()
{
	BView::AttachedToWindow();
}

void BStringView::Draw(BRect)
{
	if (fText.empty())
		return;
	BRect bounds = Bounds();
	float width = StringWidth(fText.c_str());
	float x = bounds.left;
	switch (fAlign) {
		case B_ALIGN_LEFT:
			break;
		case B_ALIGN_CENTER:
			// Bounds are inclusive, so Width() + 1 is the pixel count: for 0 to 99 and a text 40
			// wide, x is 30, and right alignment gives 60.
			x = std::floor(bounds.left + (bounds.Width() + 1 - width) / 2);
			break;
		case B_ALIGN_RIGHT:
			x = bounds.right + 1 - std::ceil(width);
			break;
	}
	SetDrawingMode(B_OP_OVER);
	DrawString(fText.c_str(), BPoint(x, look::CenteredBaseline(this, bounds)));
	SetDrawingMode(B_OP_COPY);
}

void BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	if (width)
		*width = std::ceil(StringWidth(fText.c_str()));
	if (height)
		*height = std::ceil(fh.ascent + fh.descent + fh.leading);
}

void BStringView::SetText(const char* text)
{
	std::string value = text ? text : "";
	// An unchanged text causes no redraw and no repeated notice.
	if (value == fText)
		return;
	fText = value;
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleName, this);
}

const char* BStringView::Text() const
{
	return fText.c_str();
}

void BStringView::SetAlignment(alignment flag)
{
	if (flag == fAlign)
		return;
	fAlign = flag;
	Invalidate();
}

alignment BStringView::Alignment() const
{
	return fAlign;
}

accessible_role BStringView::AccessibleRole() const { return B_ACCESSIBLE_LABEL; }
std::string BStringView::AccessibleName() const { return fText; }
std::string BStringView::AccessibleText() const { return fText; }
uint32 BStringView::AccessibleStates() const { return B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_LIVE; }
