// A push button: a bevelled face with a centred label. It sends its message
// when the primary button is released inside it (the pointer is captured
// while held), and when it has the focus and Space or Enter is pressed. The
// window's default button (MakeDefault) gets Enter wherever the focus is and
// draws a darker outline.
#pragma once

#include "Control.h"

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BButton() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
	void GetPreferredSize(float* width, float* height) override;

	// Makes this the window's default button (or stops it being one).
	// Before the button is in a window the wish is kept until it is.
	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const;

	status_t Invoke(BMessage* message = nullptr) override;

	accessible_role AccessibleRole() const override;
	uint32 AccessibleStates() const override;
	int32 CountAccessibleActions() const override;   // "press": as a click
	const char* AccessibleActionName(int32 index) const override;
	bool DoAccessibleAction(int32 index) override;

private:
	bool fWantsDefault;
};
