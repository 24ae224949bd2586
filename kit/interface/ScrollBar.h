// A scroll bar: two arrows, a track and a thumb whose length shows the
// proportion of the target that is visible. The value is the target's
// scroll position on the bar's axis: SetValue scrolls the target (through
// the ValueChanged hook) and the target's ScrollTo moves the bar.
//
// A target deleted before its bar leaves the bar without a target.
//
// Input: an arrow steps by the small step, the track pages by the large
// step (both repeat while held), the thumb drags, and the mouse wheel over the bar or its target
// moves three small steps per notch. Values are whole pixels.
//
// Defaults: range 0 to max as given, small step 10, large step the
// target's visible size less one small step (or 10 small steps without a
// target); proportion, when not set (0), from the target's visible size
// against the range.
#pragma once

#include "View.h"

const float B_V_SCROLL_BAR_WIDTH = 14.0f;
const float B_H_SCROLL_BAR_HEIGHT = 14.0f;

class BScrollBar : public BView {
public:
	BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
		orientation direction);
	~BScrollBar() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void MessageReceived(BMessage* message) override;
	void FrameResized(float width, float height) override;

	// Called when the value changes; by default scrolls the target.
	virtual void ValueChanged(float newValue);

	void SetValue(float value);               // clamped to the range
	float Value() const;
	void SetProportion(float proportion);     // 0 ... 1; 0: derived
	float Proportion() const;
	void SetRange(float min, float max);      // max < min counts as min
	void GetRange(float* min, float* max) const;

	accessible_role AccessibleRole() const override;
	bool GetAccessibleValue(float* value,
		float* maximum) const override;   // from the range's start
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;
	void SetTarget(BView* target);
	BView* Target() const;
	orientation Orientation() const;

	void _ScrollTargetMoved(BView* target, BPoint origin) override;

private:
	enum part { kNone, kDecrement, kIncrement, kPageDecrement, kPageIncrement, kThumb };

	float _Major(BPoint p) const;
	BRect _Span(BRect bounds, float from, float to) const;
	BRect _DecrementRect() const;
	BRect _IncrementRect() const;
	BRect _TrackRect() const;
	BRect _ThumbRect() const;
	float _EffectiveProportion() const;
	float _LargeStep() const;
	part _PartAt(BPoint where) const;
	void _ValueFromThumb(float thumbStart);
	void _RepeatWhileHeld(part hit);

	BView* fTarget;
	orientation fOrientation;
	float fMin;
	float fMax;
	float fValue;
	float fProportion;
	float fSmallStep;
	float fLargeStep;             // 0: derived
	part fTracking;
	bool fPressedInside;
	float fDragOffset;
	bool fFromTarget;
};
