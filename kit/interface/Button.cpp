/*
 * Turns mouse, keyboard and accessibility input into one call of Invoke(), and draws the button
 * from its control state. A press starts tracking and sets the value to 1, moves switch the value
 * as the pointer leaves and returns, and the release ends tracking and decides whether to invoke.
 * The window holds the current default button, while fWantsDefault carries the wish across times
 * without a window.
 */
#include "Button.h"

#include <algorithm>
#include <cmath>

#include "ControlLook.h"
#include "Message.h"
#include "Window.h"

using namespace kit_private;

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  fWantsDefault(false)
{
}

BButton::~BButton()
{
}

void BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// Redeems a MakeDefault(true) made before the button had a window.
	if (fWantsDefault)
		Window()->SetDefaultButton(this);
}

void BButton::DetachedFromWindow()
{
	// Clears the window's pointer to this button before it leaves, and keeps the wish so that
	// attaching it again restores the default.
	if (Window() != nullptr && Window()->DefaultButton() == this) {
		Window()->SetDefaultButton(nullptr);
		fWantsDefault = true;
	}
	BControl::DetachedFromWindow();
}

void BButton::Draw(BRect)
{
	BRect bounds = Bounds();
	bool pressed = Value() != 0 && IsEnabled();
	BRect face = bounds;
	if (IsDefault()) {
		// The default button wears a second, darker ring.
		SetHighColor(72, 72, 72);
		StrokeRect(face);
		face.InsetBy(1, 1);
	}
	look::DrawBevel(this, face, pressed);
	if (IsFocus() && IsEnabled()) {
		BRect mark = face.InsetByCopy(2, 2);
		if (mark.IsValid()) {
			SetHighColor(look::kFocus);
			StrokeRect(mark);
		}
	}
	const char* label = Label();
	if (label != nullptr && *label != '\0') {
		float width = StringWidth(label);
		// For a face 75 pixels wide starting at 0 and a label of 30, x is floor(45 / 2) = 22.
		float x = std::floor(face.left + (face.Width() + 1 - width) / 2);
		float y = look::CenteredBaseline(this, face);
		if (pressed) {
			x += 1;
			y += 1;
		}
		SetHighColor(IsEnabled() ? look::kText : look::kDisabledText);
		SetDrawingMode(B_OP_OVER);
		DrawString(label, BPoint(x, y));
		SetDrawingMode(B_OP_COPY);
	}
}

void BButton::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	// A message without "buttons" counts as a primary press.
	uint32 buttons = (uint32)Window()->CurrentMessage()->GetInt32("buttons",
		B_PRIMARY_MOUSE_BUTTON);
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
		return;
	SetMouseEventMask(B_POINTER_EVENTS);
	SetTracking(true);
	SetValue(1);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	SetValue(Bounds().Contains(where) ? 1 : 0);
}

void BButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	// Tracking and value are reset before Invoke(), so the message carries a "be:value" of 0.
	SetTracking(false);
	SetValue(0);
	if (IsEnabled() && Bounds().Contains(where))
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	// Space and Enter are consumed even when the button is disabled.
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		if (IsEnabled())
			Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BButton::SetFont(const BFont* font, uint32 mask)
{
	BControl::SetFont(font, mask);
	Invalidate();
}

void BButton::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	GetFontHeight(&fh);
	const char* label = Label();
	float w = std::ceil((label ? StringWidth(label) : 0) + 20);
	if (width)
		*width = std::max(w, 75.0f);
	if (height)
		*height = std::ceil(fh.ascent + fh.descent) + 10;
}

void BButton::MakeDefault(bool isDefault)
{
	fWantsDefault = isDefault;
	BWindow* window = Window();
	if (window == nullptr)
		return;
	BView* old = window->DefaultButton();
	if (isDefault) {
		window->SetDefaultButton(this);
		// The former default must be redrawn too, or it would keep its darker ring.
		if (old != nullptr && old != this)
			old->Invalidate();
	} else if (old == this) {
		window->SetDefaultButton(nullptr);
	}
	Invalidate();
}

bool BButton::IsDefault() const
{
	BWindow* window = Window();
	// Once attached, the window decides; this stays right when another button takes over the
	// default.
	return window != nullptr ? window->DefaultButton() == this : fWantsDefault;
}

status_t BButton::Invoke(BMessage* message)
{
	return BControl::Invoke(message);
}

accessible_role BButton::AccessibleRole() const { return B_ACCESSIBLE_PUSH_BUTTON; }

uint32 BButton::AccessibleStates() const
{
	return BControl::AccessibleStates() | (IsDefault() ? (uint32)B_ACCESSIBLE_DEFAULT : 0u);
}

int32 BButton::CountAccessibleActions() const { return 1; }

const char* BButton::AccessibleActionName(int32 index) const
{
	return index == 0 ? "press" : nullptr;
}

bool BButton::DoAccessibleAction(int32 index)
{
	if (index != 0 || !IsEnabled())
		return false;
	// False as well if the message could not be sent, for instance when the button has none.
	return Invoke() == B_OK;
}
