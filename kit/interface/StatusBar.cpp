/*
 * Shows progress as a bar filled from the left, with a line of text above it: label and text on
 * the left, trailing text and trailing label on the right. Progress arrives through direct calls
 * or through messages that MessageReceived turns into Update and Reset. The setters change the
 * stored state, and Draw works everything out from that state and the bounds. The value stays
 * between 0 and fMax, and fMax is never negative. The view's height follows from its font and the
 * bar height, and is applied on attaching and by SetBarHeight.
 */
#include "StatusBar.h"

#include <algorithm>
#include <cmath>

#include "AccessibilityHooks.h"
#include "AppDefs.h"
#include "ControlLook.h"
#include "Message.h"

using namespace kit_private;

BStatusBar::BStatusBar(BRect frame, const char* name, const char* label, const char* trailingLabel)
	: BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS),
	  fLabel(label ? label : ""),
	  fTrailingLabel(trailingLabel ? trailingLabel : ""),
	  fValue(0),
	  fMax(100),
	  fBarHeight(14),
	  fBarColor(look::kSelection)
{
	SetFont(be_plain_font);
	SetViewColor(look::kPanel);
	SetLowColor(look::kPanel);
}

BStatusBar::~BStatusBar()
{
}

void BStatusBar::AttachedToWindow()
{
	// Takes over the parent's colour so that the text line blends in with its surroundings; a
	// transparent parent has no colour to offer.
	if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
	float height;
	GetPreferredSize(nullptr, &height);
	ResizeTo(Bounds().Width(), height);
	BView::AttachedToWindow();
}

float BStatusBar::_TextLineHeight() const
{
	font_height fh;
	GetFontHeight(&fh);
	// Ascent and descent are rounded up separately, as Draw rounds the descent alone to place the
	// baseline.
	return std::ceil(fh.ascent) + std::ceil(fh.descent);
}

void BStatusBar::GetPreferredSize(float* width, float* height)
{
	if (width)
		*width = Bounds().Width();
	// Text line, 3 pixels of gap and the bar, less 1 because a BRect's height is one below its
	// pixel count. Ascent 10, descent 3 and a bar of 14 give 29, which is 30 rows.
	if (height)
		*height = _TextLineHeight() + 3 + fBarHeight - 1;
}

BRect BStatusBar::_BarRect() const
{
	BRect bounds = Bounds();
	BRect bar(bounds.left, bounds.bottom - fBarHeight + 1, bounds.right, bounds.bottom);
	// In a view lower than the bar, the bar shrinks to fit instead of reaching above the top edge.
	if (bar.top < bounds.top)
		bar.top = bounds.top;
	return bar;
}

void BStatusBar::Draw(BRect)
{
	BRect bounds = Bounds();
	BRect bar = _BarRect();

	// The text line above the bar.
	font_height fh;
	GetFontHeight(&fh);
	// With the bar's top at 16 and a descent of 3 the baseline is 10. If the view is too low for a
	// text line, the text is left out and only the bar is drawn.
	float baseline = std::floor(bar.top - 3 - std::ceil(fh.descent));
	if (baseline > bounds.top) {
		SetDrawingMode(B_OP_OVER);
		SetHighColor(look::kText);
		float x = bounds.left;
		if (!fLabel.empty()) {
			BFont plain;
			GetFont(&plain);
			// Only family and style change, so the bold label keeps the view's font size. The
			// saved font must be put back afterwards: the text that follows and _TextLineHeight
			// both use the view's current font.
			SetFont(be_bold_font, B_FONT_FAMILY_AND_STYLE);
			DrawString(fLabel.c_str(), BPoint(x, baseline));
			x += StringWidth(fLabel.c_str());
			SetFont(&plain);
		}
		if (!fText.empty()) {
			DrawString(fText.c_str(), BPoint(x + (fLabel.empty() ? 0 : 4), baseline));
		}
		// The right side is laid out inwards from just past the last pixel: first the trailing
		// label, then a gap of 4, then the trailing text ending there.
		float right = bounds.right + 1;
		if (!fTrailingLabel.empty()) {
			BFont plain;
			GetFont(&plain);
			SetFont(be_bold_font, B_FONT_FAMILY_AND_STYLE);
			float w = StringWidth(fTrailingLabel.c_str());
			right -= w;
			DrawString(fTrailingLabel.c_str(), BPoint(right, baseline));
			SetFont(&plain);
			right -= 4;
		}
		if (!fTrailingText.empty()) {
			float w = StringWidth(fTrailingText.c_str());
			DrawString(fTrailingText.c_str(), BPoint(right - w, baseline));
		}
		SetDrawingMode(B_OP_COPY);
	}

	// The bar: a sunken well, filled from the left to the value.
	look::DrawWell(this, bar, look::kWhite);
	BRect inside = bar.InsetByCopy(1, 1);
	// A maximum of 0 is allowed, so it is checked before dividing by it.
	if (inside.IsValid() && fMax > 0 && fValue > 0) {
		float fraction = std::clamp(fValue / fMax, 0.0f, 1.0f);
		// An interior of 98 pixels at 25 of 100 gives 24.5, rounded to 25 columns. Progress worth
		// less than half a pixel draws nothing.
		float width = std::round((inside.Width() + 1) * fraction);
		if (width >= 1) {
			BRect filled(inside.left, inside.top, inside.left + width - 1, inside.bottom);
			SetHighColor(fBarColor);
			FillRect(filled);
			// A lighter line along the top gives the fill some roundness.
			rgb_color light = tint_color(fBarColor, B_LIGHTEN_1_TINT);
			SetHighColor(light);
			StrokeLine(filled.LeftTop(), filled.RightTop());
		}
	}
}

void BStatusBar::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_UPDATE_STATUS_BAR: {
			float delta = message->GetFloat("delta", 0);
			// A string missing from the message leaves its pointer null, which Update takes as
			// "keep the present text" but Reset, below, as "make it empty".
			const char* text = nullptr;
			const char* trailing = nullptr;
			message->FindString("text", &text);
			message->FindString("trailing_text", &trailing);
			Update(delta, text, trailing);
			break;
		}
		case B_RESET_STATUS_BAR: {
			const char* label = nullptr;
			const char* trailing = nullptr;
			message->FindString("label", &label);
			message->FindString("trailing_label", &trailing);
			Reset(label, trailing);
			break;
		}
		default:
			BView::MessageReceived(message);
			break;
	}
}

void BStatusBar::SetBarColor(rgb_color color)
{
	fBarColor = color;
	Invalidate();
}

rgb_color BStatusBar::BarColor() const
{
	return fBarColor;
}

void BStatusBar::SetBarHeight(float height)
{
	if (std::isnan(height))
		return;
	// Three rows are the least that leave one for the fill inside the well's one-pixel edge.
	fBarHeight = std::max(3.0f, std::round(height));
	// Before attaching there is no need to resize, as AttachedToWindow applies the height.
	if (Window() != nullptr) {
		float preferred;
		GetPreferredSize(nullptr, &preferred);
		ResizeTo(Bounds().Width(), preferred);
	}
	Invalidate();
}

float BStatusBar::BarHeight() const
{
	return fBarHeight;
}

void BStatusBar::SetText(const char* text)
{
	fText = text ? text : "";
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleValue, this);
}

void BStatusBar::SetTrailingText(const char* text)
{
	fTrailingText = text ? text : "";
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleValue, this);
}

void BStatusBar::SetMaxValue(float max)
{
	if (std::isnan(max))
		return;
	fMax = std::max(0.0f, max);
	// Keeps the value within the new maximum; a later, larger maximum does not bring the old value
	// back.
	if (fValue > fMax)
		fValue = fMax;
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleValue, this);
}

void BStatusBar::Update(float delta, const char* text, const char* trailingText)
{
	// The delta is added to the present value and any excess is lost: 90 plus 25 stops at 100, and
	// a following -10 gives 90. A NaN delta leaves the value alone, but the texts are still
	// applied.
	if (!std::isnan(delta))
		fValue = std::clamp(fValue + delta, 0.0f, fMax);
	if (text != nullptr)
		fText = text;
	if (trailingText != nullptr)
		fTrailingText = trailingText;
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleValue, this);
}

void BStatusBar::Reset(const char* label, const char* trailingLabel)
{
	fValue = 0;
	// The maximum returns to 100 as well, so a caller with its own maximum has to set it again
	// after a reset.
	fMax = 100;
	fText.clear();
	fTrailingText.clear();
	fLabel = label ? label : "";
	fTrailingLabel = trailingLabel ? trailingLabel : "";
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleValue, this);
}

float BStatusBar::CurrentValue() const
{
	return fValue;
}

float BStatusBar::MaxValue() const
{
	return fMax;
}

const char* BStatusBar::Text() const
{
	return fText.c_str();
}

const char* BStatusBar::TrailingText() const
{
	return fTrailingText.c_str();
}

const char* BStatusBar::Label() const
{
	return fLabel.c_str();
}

const char* BStatusBar::TrailingLabel() const
{
	return fTrailingLabel.c_str();
}

accessible_role BStatusBar::AccessibleRole() const { return B_ACCESSIBLE_PROGRESS_BAR; }

std::string BStatusBar::AccessibleName() const
{
	std::string name;
	// Joins the parts in the order they appear from left to right, skipping empty ones so that no
	// double spaces arise: "Copy:", "3" and "/8" become "Copy: 3 /8".
	for (const std::string* part : {&fLabel, &fText, &fTrailingText, &fTrailingLabel}) {
		if (part->empty())
			continue;
		if (!name.empty())
			name += ' ';
		name += *part;
	}
	return name;
}

bool BStatusBar::GetAccessibleValue(float* value, float* maximum) const
{
	*value = fValue;
	*maximum = fMax;
	return true;
}
