// A line of text that is not edited: left, centred or right aligned,
// vertically centred in the view, drawn in the high colour over the low.
#pragma once

#include <string>

#include "View.h"

class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	~BStringView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void GetPreferredSize(float* width, float* height) override;

	// Copies the text and redraws; nullptr is the empty text.
	void SetText(const char* text);
	const char* Text() const;
	void SetAlignment(alignment flag);
	alignment Alignment() const;

	accessible_role AccessibleRole() const override;
	std::string AccessibleName() const override;   // the text
	std::string AccessibleText() const override;
	uint32 AccessibleStates() const override;   // live: a changed text is announced

private:
	std::string fText;
	alignment fAlign;
};
