/*
 * Stacks a column header, the list and its scroll bars inside one bordered scroll view. The base
 * class creates the bars and the constructor adds the header. _Layout then places every child from
 * the current bounds, so it has to run again whenever the size or the header height changes.
 */
#include "BetterScrollView.h"

#include <algorithm>

#include "ColumnListView.h"
#include "ControlLook.h"
#include "ScrollBar.h"

BetterScrollView::BetterScrollView(const char* name, ColumnListView* target, BView* header,
	uint32 resizingMode, uint32 flags, bool horizontal, bool vertical, bool corner,
	border_style border)
	: BScrollView(name, target, resizingMode, flags, horizontal, vertical, border),
	  fHeader(header),
	  fList(target),
	  fCorner(corner)
{
	// The scroll view grew around the list; the header goes on top of it.
	float headerHeight = header ? header->Bounds().Height() + 1 : 0;
	// Growing upwards by the header's height leaves the list where it was: with a 20 pixel header,
	// a top of 50 becomes 30.
	MoveBy(0, -headerHeight);
	ResizeBy(0, headerHeight);
	if (fHeader != nullptr)
		AddChild(fHeader);
	_Layout();
}

BetterScrollView::~BetterScrollView()
{
}

void BetterScrollView::_Layout()
{
	BRect bounds = Bounds();
	float b = BorderSize(fBorder);
	float headerHeight = fHeader ? fHeader->Bounds().Height() + 1 : 0;
	// right and bottom are the last pixels the list covers. With bounds.right 299, a border of 2
	// and a bar 15 wide, right is 282, the bar takes 283 to 297 and the border keeps 298 and 299.
	float right = bounds.right - b - (fVertical ? B_V_SCROLL_BAR_WIDTH : 0);
	float bottom = bounds.bottom - b - (fHorizontal ? B_H_SCROLL_BAR_HEIGHT : 0);
	float top = b + headerHeight;
	if (fHeader != nullptr) {
		fHeader->MoveTo(b, b);
		fHeader->ResizeTo(std::max(0.0f, bounds.right - 2 * b), headerHeight - 1);
	}
	if (fTarget != nullptr) {
		fTarget->MoveTo(b, top);
		fTarget->ResizeTo(std::max(0.0f, right - b), std::max(0.0f, bottom - top));
	}
	if (fVertical != nullptr) {
		fVertical->MoveTo(right + 1, top);
		fVertical->ResizeTo(B_V_SCROLL_BAR_WIDTH - 1, std::max(0.0f, bottom - top));
	}
	if (fHorizontal != nullptr) {
		fHorizontal->MoveTo(b, bottom + 1);
		fHorizontal->ResizeTo(std::max(0.0f, right - b), B_H_SCROLL_BAR_HEIGHT - 1);
	}
}

void BetterScrollView::Draw(BRect updateRect)
{
	// The corner between the bars takes the panel colour (the view colour);
	// the border is the scroll view's.
	BScrollView::Draw(updateRect);
}

BView* BetterScrollView::HeaderView() const
{
	return fHeader;
}

ColumnListView* BetterScrollView::List() const
{
	return fList;
}
