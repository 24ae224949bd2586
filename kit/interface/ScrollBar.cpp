/*
 * Draws a scroll bar, turns presses, drags and wheel turns into values, and keeps the value in
 * step with a target view. After construction the value changes only in SetValue, which clamps,
 * rounds, repaints and calls ValueChanged, which scrolls the target. Movement in the other
 * direction arrives in _ScrollTargetMoved, which raises fFromTarget so that the target is not
 * scrolled again. The rectangles of the arrows, track and thumb are not stored but computed from
 * bounds, range and value on each use, so drawing and hit testing agree. fTracking holds the
 * pressed part from MouseDown until MouseUp or removal from the window.
 */
#include "ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "ControlLook.h"
#include "Message.h"
#include "OS.h"
#include "Window.h"

using namespace kit_private;

namespace {

// The shortest thumb in pixels, so that it can still be grabbed when the range is huge. A track
// shorter than this limits it further.
const float kMinThumb = 14;
const rgb_color kTrack = {196, 196, 196, 255};
const rgb_color kArrow = {72, 72, 72, 255};
const rgb_color kArrowDisabled = {160, 160, 160, 255};

} // namespace

// An inverted range collapses to min, since the std::clamp in SetValue needs fMin <= fMax. fTarget
// starts as null and the target is connected last, so SetTarget sees a change and the target's
// hook meets a bar whose fields are all set.
BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
	orientation direction)
	: BView(frame, name,
		  direction == B_VERTICAL ? (B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT)
								  : (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
		  B_WILL_DRAW | B_FRAME_EVENTS),
	  fTarget(nullptr),
	  fOrientation(direction),
	  fMin(min),
	  fMax(std::max(min, max)),
	  fValue(min),
	  fProportion(0),
	  fSmallStep(10),
	  fLargeStep(0),
	  fTracking(kNone),
	  fPressedInside(false),
	  fDragOffset(0),
	  fFromTarget(false)
{
	SetViewColor(kTrack);
	SetLowColor(kTrack);
	SetTarget(target);
}

BScrollBar::~BScrollBar()
{
	// Makes the target forget this bar, which would otherwise stay registered there after its
	// deletion.
	SetTarget(nullptr);
}

void BScrollBar::AttachedToWindow()
{
	BView::AttachedToWindow();
}

void BScrollBar::DetachedFromWindow()
{
	// The release that would end a press can no longer be counted on once the bar has left the
	// window, so the press is dropped here.
	fTracking = kNone;
	BView::DetachedFromWindow();
}

void BScrollBar::SetTarget(BView* target)
{
	if (target == fTarget)
		return;
	// The old target may have been given another bar on this axis since; only a registration that
	// is still this bar's own is cleared.
	if (fTarget != nullptr && fTarget->_ScrollBarView(fOrientation) == this)
		fTarget->_SetScrollBar(fOrientation, nullptr, nullptr);
	fTarget = target;
	if (fTarget != nullptr) {
		// fTarget is already set here, so a SetRange or SetValue made from the TargetedByScrollBar
		// hook reaches the new target.
		fTarget->_SetScrollBar(fOrientation, this, this);
		fTarget->TargetedByScrollBar(this);
	}
	Invalidate();
}

BView* BScrollBar::Target() const
{
	return fTarget;
}

orientation BScrollBar::Orientation() const
{
	return fOrientation;
}

// Called from the target's side with its new scroll origin, or with a null target when that view
// is going away. In the null case the pointer is just dropped, without the call back into the view
// that SetTarget would make.
void BScrollBar::_ScrollTargetMoved(BView* target, BPoint origin)
{
	if (target == nullptr) {
		// The target is going away.
		fTarget = nullptr;
		Invalidate();
		return;
	}
	if (target != fTarget)
		return;
	// While this is set, ValueChanged returns early. Without it, a position that SetValue clamps
	// or rounds would be sent back and move the target again.
	fFromTarget = true;
	SetValue(fOrientation == B_VERTICAL ? origin.y : origin.x);
	fFromTarget = false;
}

// The coordinate on the scrolling axis. Together with _Span it lets the thumb and drag arithmetic
// be written once for both orientations.
float BScrollBar::_Major(BPoint p) const
{
	return fOrientation == B_VERTICAL ? p.y : p.x;
}

// From and to are inclusive pixel positions on the scrolling axis; across it the result takes the
// full thickness of the given rectangle.
BRect BScrollBar::_Span(BRect bounds, float from, float to) const
{
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, from, bounds.right, to);
	return BRect(from, bounds.top, to, bounds.bottom);
}

// A square at the start of the bar, as long as the bar is thick. BRect edges are inclusive, hence
// the + 1 for pixel counts: a vertical bar 14 wide and 100 long has its arrow on rows 0 to 13.
BRect BScrollBar::_DecrementRect() const
{
	BRect b = Bounds();
	float size = fOrientation == B_VERTICAL ? b.Width() + 1 : b.Height() + 1;
	float start = fOrientation == B_VERTICAL ? b.top : b.left;
	float end = fOrientation == B_VERTICAL ? b.bottom : b.right;
	float length = end - start + 1;
	// On a short bar the arrows share the length: at 20 pixels each gets 10, and the track between
	// them, from 10 to 9, is invalid. Callers therefore test the track with IsValid.
	size = std::min(size, std::floor(length / 2));
	return _Span(b, start, start + size - 1);
}

BRect BScrollBar::_IncrementRect() const
{
	BRect b = Bounds();
	float size = fOrientation == B_VERTICAL ? b.Width() + 1 : b.Height() + 1;
	float start = fOrientation == B_VERTICAL ? b.top : b.left;
	float end = fOrientation == B_VERTICAL ? b.bottom : b.right;
	float length = end - start + 1;
	size = std::min(size, std::floor(length / 2));
	// In the 14 by 100 example this gives rows 86 to 99, which leaves rows 14 to 85 for the track.
	return _Span(b, end - size + 1, end);
}

BRect BScrollBar::_TrackRect() const
{
	BRect dec = _DecrementRect(), inc = _IncrementRect();
	if (fOrientation == B_VERTICAL)
		return BRect(dec.left, dec.bottom + 1, dec.right, inc.top - 1);
	return BRect(dec.right + 1, dec.top, inc.left - 1, dec.bottom);
}

// The share of the content that is visible, 0 to 1. An explicit proportion wins; otherwise the
// range is taken as the part of the content that does not fit, so 200 visible pixels with a range
// of 300 give 200 / 500 = 0.4.
float BScrollBar::_EffectiveProportion() const
{
	if (fProportion > 0)
		return fProportion;
	float range = fMax - fMin;
	if (range <= 0)
		return 1;
	if (fTarget == nullptr)
		return 0.1f;
	BRect tb = fTarget->Bounds();
	float visible = fOrientation == B_VERTICAL ? tb.Height() + 1 : tb.Width() + 1;
	if (visible <= 0)
		return 0.1f;
	return visible / (visible + range);
}

// Returns an invalid rectangle when there is no track or nothing to scroll. Example: a track on
// rows 14 to 85 is 72 long, and a proportion of 0.4 makes the thumb 29 and leaves 43 free; at the
// maximum value it starts at 14 + 43 = 57 and ends at 85, the last track row.
BRect BScrollBar::_ThumbRect() const
{
	BRect track = _TrackRect();
	if (!track.IsValid())
		return BRect();
	float start = _Major(track.LeftTop());
	float length = _Major(track.RightBottom()) - start + 1;
	float range = fMax - fMin;
	if (range <= 0)
		return BRect();
	float thumb = std::round(length * _EffectiveProportion());
	// The lower limit is itself cut to the track length, because std::clamp requires its lower
	// bound not to exceed the upper one.
	thumb = std::clamp(thumb, std::min(kMinThumb, length), length);
	float free = length - thumb;
	float pos = start + std::round((fValue - fMin) / range * free);
	return _Span(track, pos, pos + thumb - 1);
}

float BScrollBar::_LargeStep() const
{
	if (fLargeStep > 0)
		return fLargeStep;
	if (fTarget != nullptr) {
		BRect tb = fTarget->Bounds();
		float visible = fOrientation == B_VERTICAL ? tb.Height() + 1 : tb.Width() + 1;
		// A page leaves one small step of the old content in view: 200 visible pixels and a step
		// of 10 give 190. In a tiny target a page is still no shorter than a small step.
		return std::max(fSmallStep, visible - fSmallStep);
	}
	return fSmallStep * 10;
}

void BScrollBar::Draw(BRect)
{
	BRect bounds = Bounds();
	// With an empty range the arrows are grey and no thumb is drawn; MouseDown ignores presses in
	// the same case.
	bool enabled = fMax > fMin;

	// The track: a slightly sunken channel.
	BRect track = _TrackRect();
	if (track.IsValid()) {
		SetHighColor(kTrack);
		FillRect(track);
		SetHighColor(look::kBorder);
		if (fOrientation == B_VERTICAL) {
			StrokeLine(track.LeftTop(), track.LeftBottom());
			StrokeLine(track.RightTop(), track.RightBottom());
			SetHighColor(176, 176, 176);
			StrokeLine(track.LeftTop() + BPoint(1, 0), track.LeftBottom() + BPoint(1, 0));
		} else {
			StrokeLine(track.LeftTop(), track.RightTop());
			StrokeLine(track.LeftBottom(), track.RightBottom());
			SetHighColor(176, 176, 176);
			StrokeLine(track.LeftTop() + BPoint(0, 1), track.RightTop() + BPoint(0, 1));
		}
	}

	BRect dec = _DecrementRect(), inc = _IncrementRect();
	bool decPressed = fTracking == kDecrement && fPressedInside;
	bool incPressed = fTracking == kIncrement && fPressedInside;
	look::DrawBevel(this, dec, decPressed);
	look::DrawBevel(this, inc, incPressed);
	rgb_color arrow = enabled ? kArrow : kArrowDisabled;
	if (fOrientation == B_VERTICAL) {
		look::DrawArrow(this, dec, look::kArrowUp, arrow);
		look::DrawArrow(this, inc, look::kArrowDown, arrow);
	} else {
		look::DrawArrow(this, dec, look::kArrowLeft, arrow);
		look::DrawArrow(this, inc, look::kArrowRight, arrow);
	}

	BRect thumb = _ThumbRect();
	if (enabled && thumb.IsValid()) {
		look::DrawBevel(this, thumb, false);
		// Three grip lines in the middle of a long enough thumb.
		float mid = std::floor((_Major(thumb.LeftTop()) + _Major(thumb.RightBottom())) / 2);
		float len = _Major(thumb.RightBottom()) - _Major(thumb.LeftTop());
		if (len >= 16) {
			// Three dark lines, each with a light one beside it, make the six announced here. For
			// a thumb on rows 36 to 64 the middle is 50 and the dark lines fall on 47, 50 and 53.
			BeginLineArray(6);
			for (int i = -1; i <= 1; i++) {
				float at = mid + i * 3;
				if (fOrientation == B_VERTICAL) {
					AddLine(BPoint(thumb.left + 4, at), BPoint(thumb.right - 4, at), look::kShadow);
					AddLine(BPoint(thumb.left + 4, at + 1), BPoint(thumb.right - 4, at + 1),
						look::kShine);
				} else {
					AddLine(BPoint(at, thumb.top + 4), BPoint(at, thumb.bottom - 4), look::kShadow);
					AddLine(BPoint(at + 1, thumb.top + 4), BPoint(at + 1, thumb.bottom - 4),
						look::kShine);
				}
			}
			EndLineArray();
		}
	}
	(void)bounds;
}

BScrollBar::part BScrollBar::_PartAt(BPoint where) const
{
	if (_DecrementRect().Contains(where))
		return kDecrement;
	if (_IncrementRect().Contains(where))
		return kIncrement;
	// The thumb lies inside the track, so it has to be tested first. A track hit after that is
	// beside the thumb, and comparing with the thumb's start is enough to tell the side.
	BRect thumb = _ThumbRect();
	if (thumb.IsValid() && thumb.Contains(where))
		return kThumb;
	BRect track = _TrackRect();
	if (track.IsValid() && track.Contains(where)) {
		if (!thumb.IsValid())
			return kNone;
		return _Major(where) < _Major(thumb.LeftTop()) ? kPageDecrement : kPageIncrement;
	}
	return kNone;
}

void BScrollBar::MouseDown(BPoint where)
{
	if (fMax <= fMin)
		return;
	part hit = _PartAt(where);
	if (hit == kNone)
		return;
	// Asks for pointer events outside the view too, so that a drag may leave the narrow bar and
	// its release still arrives.
	SetMouseEventMask(B_POINTER_EVENTS);
	fTracking = hit;
	fPressedInside = true;
	switch (hit) {
		case kDecrement:
			SetValue(fValue - fSmallStep);
			break;
		case kIncrement:
			SetValue(fValue + fSmallStep);
			break;
		case kPageDecrement:
			SetValue(fValue - _LargeStep());
			break;
		case kPageIncrement:
			SetValue(fValue + _LargeStep());
			break;
		case kThumb:
			// Remembers where on the thumb it was grabbed, so it does not jump to the pointer on
			// the first move: a press at 40 on a thumb starting at 36 keeps an offset of 4.
			fDragOffset = _Major(where) - _Major(_ThumbRect().LeftTop());
			break;
		case kNone:
			break;
	}
	Invalidate();
	if (hit != kThumb)
		_RepeatWhileHeld(hit);
}

// Runs inside MouseDown, which has already made the first step, and polls the mouse itself. It
// leaves fTracking alone; that is reset when MouseUp is handled afterwards.
void BScrollBar::_RepeatWhileHeld(part hit)
{
	// Held arrows and track keep stepping, after a pause, while the pointer
	// stays on them; the window keeps its painting up meanwhile. Ends with
	// the release, at the end of the range, or after a minute at most.
	BWindow* window = Window();
	bigtime_t start = system_time();
	// Times are in microseconds: the first repeat comes after 350 ms, later ones 50 ms apart, with
	// the mouse polled about every 10 ms.
	bigtime_t next = start + 350000;
	while (window != nullptr && system_time() - start < 60000000) {
		BPoint where;
		uint32 buttons = 0;
		GetMouse(&where, &buttons, false);
		if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
			break;
		// The part is looked up afresh because the thumb moves while paging. Once it arrives under
		// the pointer the part becomes kThumb and paging pauses there instead of running past.
		bool inside = _PartAt(where) == hit;
		if (inside != fPressedInside) {
			fPressedInside = inside;
			Invalidate();
		}
		if (inside && system_time() >= next) {
			float before = fValue;
			float step = hit == kDecrement || hit == kIncrement ? fSmallStep : _LargeStep();
			bool down = hit == kDecrement || hit == kPageDecrement;
			SetValue(fValue + (down ? -step : step));
			// Steps are at least 1, so an unchanged value means the end of the range was reached.
			if (fValue == before)
				break;
			next = system_time() + 50000;
		}
		window->UpdateIfNeeded();
		snooze(10000);
	}
}

// The reverse of _ThumbRect: maps a thumb start to a value. With a track from 14, 43 free pixels
// and a range of 0 to 300, a start of 24 gives 10 / 43 * 300, which SetValue rounds to 70.
// Positions beyond the track end at fMin or fMax.
void BScrollBar::_ValueFromThumb(float thumbStart)
{
	BRect track = _TrackRect();
	BRect thumb = _ThumbRect();
	if (!track.IsValid() || !thumb.IsValid())
		return;
	float start = _Major(track.LeftTop());
	float free = (_Major(track.RightBottom()) - start + 1)
		- (_Major(thumb.RightBottom()) - _Major(thumb.LeftTop()) + 1);
	// A thumb that fills the track has nowhere to go, and the division below would be by zero.
	if (free <= 0)
		return;
	float fraction = std::clamp((thumbStart - start) / free, 0.0f, 1.0f);
	SetValue(fMin + fraction * (fMax - fMin));
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
	switch (fTracking) {
		case kThumb:
			_ValueFromThumb(_Major(where) - fDragOffset);
			break;
		case kDecrement:
		case kIncrement: {
			bool inside = (fTracking == kDecrement ? _DecrementRect() : _IncrementRect())
				.Contains(where);
			if (inside != fPressedInside) {
				fPressedInside = inside;
				Invalidate();
			}
			break;
		}
		// Paging needs nothing here, as _RepeatWhileHeld follows the pointer for it.
		default:
			break;
	}
}

void BScrollBar::MouseUp(BPoint)
{
	if (fTracking == kNone)
		return;
	fTracking = kNone;
	fPressedInside = false;
	Invalidate();
}

void BScrollBar::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float dy = message->GetFloat("be:wheel_delta_y", 0);
		float dx = message->GetFloat("be:wheel_delta_x", 0);
		// A horizontal bar prefers sideways movement but accepts the ordinary wheel when there is
		// none. The message counts as handled even if the range is empty.
		float delta = fOrientation == B_VERTICAL ? dy : (dx != 0 ? dx : dy);
		if (delta != 0 && fMax > fMin)
			SetValue(fValue + delta * 3 * fSmallStep);
		return;
	}
	BView::MessageReceived(message);
}

void BScrollBar::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	Invalidate();
}

void BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == nullptr || fFromTarget)
		return;
	// Starts from the target's present origin so that its position on the other axis is kept.
	BPoint origin = fTarget->Bounds().LeftTop();
	if (fOrientation == B_VERTICAL)
		origin.y = newValue;
	else
		origin.x = newValue;
	fTarget->ScrollTo(origin);
}

// NaN is ignored, since it would pass through the clamp and spoil every later calculation.
void BScrollBar::SetValue(float value)
{
	if (std::isnan(value))
		return;
	value = std::round(std::clamp(value, fMin, fMax));
	// Stopping at an unchanged value ends the round trip between bar and target, and spares a
	// repaint and a ValueChanged call.
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
	ValueChanged(fValue);
}

float BScrollBar::Value() const
{
	return fValue;
}

void BScrollBar::SetProportion(float proportion)
{
	if (std::isnan(proportion))
		return;
	proportion = std::clamp(proportion, 0.0f, 1.0f);
	if (proportion == fProportion)
		return;
	fProportion = proportion;
	Invalidate();
}

float BScrollBar::Proportion() const
{
	return fProportion;
}

void BScrollBar::SetRange(float min, float max)
{
	if (std::isnan(min) || std::isnan(max))
		return;
	if (max < min)
		max = min;
	if (min == fMin && max == fMax)
		return;
	fMin = min;
	fMax = max;
	Invalidate();
	// Pulls the value into the new range, scrolling the target if it had to move: 250 becomes 100
	// when the range shrinks to 0 to 100. If the value still fits, SetValue does nothing, so the
	// repaint for the changed thumb is requested above.
	SetValue(fValue);
}

void BScrollBar::GetRange(float* min, float* max) const
{
	if (min)
		*min = fMin;
	if (max)
		*max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
	if (std::isnan(smallStep) || std::isnan(largeStep))
		return;
	// A small step of at least 1 keeps each step visible after rounding to whole pixels. A large
	// step of 0 or less selects the derived one.
	fSmallStep = std::max(1.0f, smallStep);
	fLargeStep = std::max(0.0f, largeStep);
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep)
		*smallStep = fSmallStep;
	if (largeStep)
		*largeStep = _LargeStep();
}

accessible_role BScrollBar::AccessibleRole() const { return B_ACCESSIBLE_SCROLL_BAR; }

// Shifted so that the range begins at zero: a value of 150 in 100 to 400 is reported as 50 of 300.
bool BScrollBar::GetAccessibleValue(float* value, float* maximum) const
{
	float min, max;
	GetRange(&min, &max);
	*value = Value() - min;
	*maximum = max - min;
	return true;
}
