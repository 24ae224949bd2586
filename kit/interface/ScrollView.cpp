/*
 * Wraps a target view in a border and optional scroll bars. The constructor sizes the frame from
 * the target, adds the target and then the bars as children, and lets _Layout() place them; later
 * resizing is left to the children's resizing modes. The bars start with an empty range, so they
 * stay disabled until a range is set on them.
 */
#include "ScrollView.h"

#include <algorithm>

#include "ControlLook.h"
#include "ScrollBar.h"

using namespace kit_private;

// Runs before the base class is constructed, so it works from the arguments alone. A target
// spanning 0 to 99 with a fancy border and a vertical bar gives -2 to 115.
static BRect GrownFrame(BView* target, bool horizontal, bool vertical, border_style border)
{
	BRect frame = target ? target->Frame() : BRect(0, 0, 0, 0);
	float b = BScrollView::BorderSize(border);
	frame.InsetBy(-b, -b);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	return frame;
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, border_style border)
	: BView(GrownFrame(target, horizontal, vertical, border), name, resizingMode,
		  flags | B_WILL_DRAW | B_FRAME_EVENTS),
	  fTarget(target),
	  fHorizontal(nullptr),
	  fVertical(nullptr),
	  fBorder(border)
{
	SetViewColor(look::kPanel);
	BRect bounds = Bounds();
	if (fTarget != nullptr) {
		fTarget->SetResizingMode(B_FOLLOW_ALL_SIDES);
		AddChild(fTarget);
	}
	if (vertical) {
		fVertical = new BScrollBar(BRect(0, 0, B_V_SCROLL_BAR_WIDTH - 1, bounds.bottom),
			"_VSB_", fTarget, 0, 0, B_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		fHorizontal = new BScrollBar(BRect(0, 0, bounds.right, B_H_SCROLL_BAR_HEIGHT - 1),
			"_HSB_", fTarget, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontal);
	}
	// Called from a constructor, this runs BScrollView's own version; a subclass that overrides
	// _Layout() must call it again itself.
	_Layout();
}

BScrollView::~BScrollView()
{
	// The children go in the order they were added, the target first; a
	// target does not tell its bars, so part them while both are alive.
	if (fVertical != nullptr)
		fVertical->SetTarget(nullptr);
	if (fHorizontal != nullptr)
		fHorizontal->SetTarget(nullptr);
}

float BScrollView::BorderSize(border_style border)
{
	switch (border) {
		case B_PLAIN_BORDER:
			return 1;
		case B_FANCY_BORDER:
			return 2;
		default:
			return 0;
	}
}

void BScrollView::_Layout()
{
	BRect bounds = Bounds();
	float b = BorderSize(fBorder);
	// Last column of the target. With bounds ending at 117, a fancy border and a vertical bar it
	// is 117 - 2 - 14 = 101, so the target spans 2 to 101 and the bar 102 to 115.
	float right = bounds.right - b - (fVertical ? B_V_SCROLL_BAR_WIDTH : 0);
	float bottom = bounds.bottom - b - (fHorizontal ? B_H_SCROLL_BAR_HEIGHT : 0);
	if (fTarget != nullptr) {
		fTarget->MoveTo(b, b);
		fTarget->ResizeTo(std::max(0.0f, right - b), std::max(0.0f, bottom - b));
	}
	if (fVertical != nullptr) {
		fVertical->MoveTo(right + 1, b);
		fVertical->ResizeTo(B_V_SCROLL_BAR_WIDTH - 1, std::max(0.0f, bottom - b));
	}
	if (fHorizontal != nullptr) {
		fHorizontal->MoveTo(b, bottom + 1);
		fHorizontal->ResizeTo(std::max(0.0f, right - b), B_H_SCROLL_BAR_HEIGHT - 1);
	}
}

void BScrollView::Draw(BRect)
{
	BRect bounds = Bounds();
	if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(look::kBorder);
		StrokeRect(bounds);
	} else if (fBorder == B_FANCY_BORDER) {
		BeginLineArray(4);
		// Dark above and left, light below and right, makes the content look sunken.
		AddLine(bounds.LeftBottom(), bounds.LeftTop(), look::kShadow);
		AddLine(bounds.LeftTop(), bounds.RightTop(), look::kShadow);
		AddLine(bounds.RightTop(), bounds.RightBottom(), look::kShine);
		AddLine(bounds.LeftBottom(), bounds.RightBottom(), look::kShine);
		EndLineArray();
		SetHighColor(look::kBorder);
		StrokeRect(bounds.InsetByCopy(1, 1));
	}
}

void BScrollView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	Invalidate();
}

BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
	return direction == B_VERTICAL ? fVertical : fHorizontal;
}

BView* BScrollView::Target() const
{
	return fTarget;
}

void BScrollView::SetBorder(border_style border)
{
	if (border == fBorder)
		return;
	// Keep the target where it is on screen: grow or shrink the frame.
	float delta = BorderSize(border) - BorderSize(fBorder);
	// Must change after delta is taken and before _Layout() reads it. From plain to fancy, the
	// frame moves by -1 and the inset grows by 1, which cancel out.
	fBorder = border;
	MoveBy(-delta, -delta);
	ResizeBy(2 * delta, 2 * delta);
	_Layout();
	Invalidate();
}

border_style BScrollView::Border() const
{
	return fBorder;
}
