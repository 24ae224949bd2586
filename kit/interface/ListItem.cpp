/*
 * Holds the size, flags and outline level of a list row, and paints the row that has one line of
 * text. Update must run before DrawItem, since it works out both the height and the baseline
 * offset the text is drawn at. The setters only store values and redraw nothing, so the list has
 * to be told separately.
 */
#include "ListItem.h"

#include <cmath>

#include "ControlLook.h"
#include "Font.h"
#include "View.h"

using namespace kit_private;

BListItem::BListItem(uint32 outlineLevel, bool expanded)
	: fHeight(0), fWidth(0), fLevel(outlineLevel), fSelected(false), fEnabled(true),
	  fExpanded(expanded)
{
}

BListItem::~BListItem()
{
}

float BListItem::Height() const
{
	return fHeight;
}

float BListItem::Width() const
{
	return fWidth;
}

void BListItem::SetHeight(float height)
{
	fHeight = height > 0 ? height : 0;
}

void BListItem::SetWidth(float width)
{
	fWidth = width > 0 ? width : 0;
}

void BListItem::SetEnabled(bool enabled)
{
	fEnabled = enabled;
}

bool BListItem::IsEnabled() const
{
	return fEnabled;
}

bool BListItem::IsExpanded() const
{
	return fExpanded;
}

void BListItem::SetExpanded(bool expanded)
{
	fExpanded = expanded;
}

uint32 BListItem::OutlineLevel() const
{
	return fLevel;
}

void BListItem::Update(BView*, const BFont* font)
{
	font_height fh;
	(font ? font : be_plain_font)->GetHeight(&fh);
	SetHeight(std::ceil(fh.ascent + fh.descent + fh.leading) + 4);
}

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
	: BListItem(outlineLevel, expanded), fText(text ? text : ""), fBaselineOffset(0)
{
}

BStringItem::~BStringItem()
{
}

void BStringItem::Update(BView* owner, const BFont* font)
{
	BListItem::Update(owner, font);
	font_height fh;
	(font ? font : be_plain_font)->GetHeight(&fh);
	float ascent = std::ceil(fh.ascent), descent = std::ceil(fh.descent);
	// Needs the height set by the base Update. With ascent 12, descent 3 and height 19 the spare 4
	// pixels are halved: 12 - 1 + 2 puts the baseline 13 below the row's top.
	fBaselineOffset = ascent - 1 + std::floor((Height() - (ascent + descent)) / 2);
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool)
{
	bool selected = IsSelected();
	owner->SetHighColor(selected ? look::kSelection : look::kWhite);
	// Copied before the high colour turns into the text colour, so the low colour matches the
	// row's background.
	owner->SetLowColor(owner->HighColor());
	owner->FillRect(frame);
	owner->SetHighColor(!IsEnabled() ? look::kDisabledText
									  : selected ? look::kSelectedText : look::kText);
	owner->SetDrawingMode(B_OP_OVER);
	// Each outline level indents by 12: level 2 starts 28 to the right of the frame's left edge.
	owner->DrawString(fText.c_str(),
		BPoint(frame.left + 4 + OutlineLevel() * 12, frame.top + fBaselineOffset));
	owner->SetDrawingMode(B_OP_COPY);
}

void BStringItem::SetText(const char* text)
{
	fText = text ? text : "";
}

const char* BStringItem::Text() const
{
	return fText.c_str();
}

float BStringItem::BaselineOffset() const
{
	return fBaselineOffset;
}
