/*
 * Draws the shared parts of controls, namely bevelled faces, sunken wells and arrows, and works
 * out where a label's baseline goes. No state is kept here: each drawing function leaves the
 * view's high colour as it found it, so callers can go on with their own. Rectangles include both
 * end edges, so a Height() of 23 means 24 rows.
 */
#include "ControlLook.h"

#include <algorithm>
#include <cmath>

#include "View.h"

namespace kit_private {
namespace look {

// Clamping keeps a light colour from wrapping: 250 + 8 gives 255, not 2. Alpha is unchanged.
static rgb_color Shift(rgb_color c, int delta)
{
	auto ch = [delta](uint8 v) { return (uint8)std::clamp((int)v + delta, 0, 255); };
	return make_color(ch(c.red), ch(c.green), ch(c.blue), c.alpha);
}

void DrawBevel(BView* view, BRect rect, bool pressed, rgb_color face, bool border)
{
	if (!rect.IsValid())
		return;
	rgb_color high = view->HighColor();
	rgb_color body = pressed ? Shift(face, -22) : face;
	BRect inner = rect;
	if (border) {
		view->SetHighColor(kBorder);
		view->StrokeRect(rect);
		inner.InsetBy(1, 1);
	}
	if (inner.IsValid()) {
		// A faint two-tone face: lighter above the middle.
		view->SetHighColor(body);
		view->FillRect(inner);
		// Only faces of five rows or more get the lighter top. For inner rows 1 to 22 it covers 1
		// to floor(11.5) = 11.
		if (!pressed && inner.Height() >= 4) {
			BRect upper = inner;
			upper.bottom = std::floor(inner.top + inner.Height() / 2);
			view->SetHighColor(Shift(body, 8));
			view->FillRect(upper);
		}
		view->BeginLineArray(4);
		if (pressed) {
			view->AddLine(inner.LeftBottom(), inner.LeftTop(), Shift(body, -26));
			view->AddLine(inner.LeftTop(), inner.RightTop(), Shift(body, -26));
		} else {
			view->AddLine(inner.LeftBottom(), inner.LeftTop(), kShine);
			view->AddLine(inner.LeftTop(), inner.RightTop(), kShine);
			// The two dark lines start one pixel in, so the shine keeps the top right and bottom
			// left corners.
			view->AddLine(inner.RightTop() + BPoint(0, 1), inner.RightBottom(), Shift(face, -40));
			view->AddLine(inner.LeftBottom() + BPoint(1, 0), inner.RightBottom(), Shift(face, -40));
		}
		view->EndLineArray();
	}
	view->SetHighColor(high);
}

void DrawWell(BView* view, BRect rect, rgb_color inside)
{
	if (!rect.IsValid())
		return;
	rgb_color high = view->HighColor();
	view->SetHighColor(kBorder);
	view->StrokeRect(rect);
	BRect inner = rect.InsetByCopy(1, 1);
	if (inner.IsValid()) {
		view->SetHighColor(inside);
		view->FillRect(inner);
		// A one-pixel inner shadow along the top and the left edge.
		view->BeginLineArray(2);
		rgb_color shade = Shift(inside, -28);
		view->AddLine(inner.LeftTop(), inner.RightTop(), shade);
		view->AddLine(inner.LeftTop() + BPoint(0, 1), inner.LeftBottom(), shade);
		view->EndLineArray();
	}
	view->SetHighColor(high);
}

void DrawArrow(BView* view, BRect rect, arrow_direction direction, rgb_color color)
{
	// A rect with Width() and Height() 13 gives floor(3.9) + 1 = 4, so the base runs from 4 before
	// the centre to 4 after it. The minimum of 2 keeps an arrow visible in a tiny rect.
	float size = std::floor(std::min(rect.Width(), rect.Height()) * 0.3f) + 1;
	if (size < 2)
		size = 2;
	float cx = std::floor((rect.left + rect.right) / 2 + 0.5f);
	float cy = std::floor((rect.top + rect.bottom) / 2 + 0.5f);
	BPoint a, b, c;
	switch (direction) {
		case kArrowUp:
			a = BPoint(cx - size, cy + size / 2);
			b = BPoint(cx + size, cy + size / 2);
			c = BPoint(cx, cy - size / 2 - 0.5f);
			break;
		case kArrowDown:
			a = BPoint(cx - size, cy - size / 2);
			b = BPoint(cx + size, cy - size / 2);
			c = BPoint(cx, cy + size / 2 + 0.5f);
			break;
		case kArrowLeft:
			a = BPoint(cx + size / 2, cy - size);
			b = BPoint(cx + size / 2, cy + size);
			c = BPoint(cx - size / 2 - 0.5f, cy);
			break;
		case kArrowRight:
			a = BPoint(cx - size / 2, cy - size);
			b = BPoint(cx - size / 2, cy + size);
			c = BPoint(cx + size / 2 + 0.5f, cy);
			break;
	}
	rgb_color high = view->HighColor();
	view->SetHighColor(color);
	view->FillTriangle(a, b, c);
	view->SetHighColor(high);
}

// With top 0, 24 rows, ascent 11 and descent 3, ten rows are spare: the block starts at row 5 and
// the baseline is 0 + 5 + 11 - 1 = 15.
float CenteredBaseline(BView* view, BRect rect)
{
	font_height fh;
	view->GetFontHeight(&fh);
	float ascent = std::ceil(fh.ascent);
	float descent = std::ceil(fh.descent);
	float rows = rect.Height() + 1;
	// Letters stand on the baseline row: the ascent ends in it, the descent
	// hangs below it. Centre that block, the spare row going below.
	return std::floor(rect.top + std::floor((rows - (ascent + descent)) / 2) + ascent - 1);
}

} // namespace look
} // namespace kit_private
