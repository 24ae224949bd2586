// A progress bar with a line of text above it: the label and the text at
// the left, the trailing text and the trailing label at the right.
//
// The value runs from 0 to the maximum (100 unless set); Update() adds to
// it (clamped to the maximum). Messages: B_UPDATE_STATUS_BAR with "delta"
// (float) and optional "text" and "trailing_text" (strings) does Update;
// B_RESET_STATUS_BAR with optional "label" and "trailing_label" does Reset.
// When it is added to a window the bar makes its height fit the text line
// and the bar (the width stays).
#pragma once

#include <string>

#include "View.h"

class BStatusBar : public BView {
public:
	BStatusBar(BRect frame, const char* name, const char* label = nullptr,
		const char* trailingLabel = nullptr);
	~BStatusBar() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MessageReceived(BMessage* message) override;
	void GetPreferredSize(float* width, float* height) override;

	virtual void SetBarColor(rgb_color color);
	rgb_color BarColor() const;
	virtual void SetBarHeight(float height);
	float BarHeight() const;

	virtual void SetText(const char* text);
	virtual void SetTrailingText(const char* text);
	virtual void SetMaxValue(float max);

	// Adds delta to the value; non-nullptr texts replace the current ones.
	virtual void Update(float delta, const char* text = nullptr, const char* trailingText = nullptr);
	// Value 0, maximum 100, both texts empty, labels set (nullptr: none).
	virtual void Reset(const char* label = nullptr, const char* trailingLabel = nullptr);

	float CurrentValue() const;
	float MaxValue() const;
	const char* Text() const;
	const char* TrailingText() const;
	const char* Label() const;
	const char* TrailingLabel() const;

	accessible_role AccessibleRole() const override;
	std::string AccessibleName() const override;   // the label and the texts
	bool GetAccessibleValue(float* value, float* maximum) const override;

private:
	float _TextLineHeight() const;
	BRect _BarRect() const;

	std::string fLabel;
	std::string fTrailingLabel;
	std::string fText;
	std::string fTrailingText;
	float fValue;
	float fMax;
	float fBarHeight;
	rgb_color fBarColor;
};
