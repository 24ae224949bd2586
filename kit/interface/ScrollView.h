// A frame around a target view with scroll bars along its right and bottom
// edges. The scroll view takes the target's place: its frame is the
// target's frame grown by the border and the bars, and the target moves
// inside it. The target must not have a parent yet.
#pragma once

#include "View.h"

class BScrollBar;

class BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = 0,
		bool horizontal = false, bool vertical = false, border_style border = B_FANCY_BORDER);
	~BScrollView() override;

	void Draw(BRect updateRect) override;
	void FrameResized(float width, float height) override;

	BScrollBar* ScrollBar(orientation direction) const;
	BView* Target() const;
	void SetBorder(border_style border);
	border_style Border() const;

	// The width of a border style's frame in pixels (0, 1 or 2).
	static float BorderSize(border_style border);

protected:
	// Lays out the target and the bars inside the bounds; subclasses that add
	// views of their own (a column header) override it.
	virtual void _Layout();

	BView* fTarget;
	BScrollBar* fHorizontal;
	BScrollBar* fVertical;
	border_style fBorder;
};
