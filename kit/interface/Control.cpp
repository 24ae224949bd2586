/*
 * Keeps the label, value, enabled and tracking state shared by controls, and sends their messages.
 * Setters compare first and redraw only on a change; label and enabled changes are also reported
 * to accessibility. Invoke() stamps a copy of the message with time, source and value before
 * passing it to the invoker part, whose default target is the control's window.
 */
#include "Control.h"

#include "AccessibilityHooks.h"
#include "ControlLook.h"
#include "Message.h"
#include "OS.h"
#include "Window.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  BInvoker(message, nullptr, nullptr),
	  fLabel(label ? label : ""),
	  fHasLabel(label != nullptr),
	  fValue(0),
	  fEnabled(true),
	  fTracking(false)
{
	SetFont(be_bold_font);
	SetViewColor(kit_private::look::kPanel);
	SetLowColor(kit_private::look::kPanel);
}

BControl::~BControl()
{
}

void BControl::AttachedToWindow()
{
	// Sit on the parent's background.
	if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
	BView::AttachedToWindow();
}

void BControl::DetachedFromWindow()
{
	// A press cannot continue without a window, so a release after attaching again is not taken
	// for a click.
	fTracking = false;
	BView::DetachedFromWindow();
}

void BControl::MakeFocus(bool focus)
{
	// The window calls MakeFocus(false) after it has moved the focus away,
	// so this runs whatever IsFocus() says.
	BView::MakeFocus(focus);
	Invalidate();
}

void BControl::MessageReceived(BMessage* message)
{
	BView::MessageReceived(message);
}

void BControl::SetLabel(const char* label)
{
	bool has = label != nullptr;
	std::string text = label ? label : "";
	// Null and "" are different labels, since Label() returns nullptr only for the former; hence
	// both the flag and the text are compared.
	if (has == fHasLabel && text == fLabel)
		return;
	fHasLabel = has;
	fLabel = text;
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleName, this);
}

const char* BControl::Label() const
{
	return fHasLabel ? fLabel.c_str() : nullptr;
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

int32 BControl::Value() const
{
	return fValue;
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// Disabling during a press cancels it: the release then finds no tracking and does not invoke.
	if (!enabled)
		fTracking = false;
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleStates, this);
}

bool BControl::IsEnabled() const
{
	return fEnabled;
}

status_t BControl::Invoke(BMessage* message)
{
	BMessage* source = message ? message : Message();
	if (source == nullptr)
		return B_BAD_VALUE;
	BMessage copy(*source);
	// Adding to an existing name would append a second value, so old entries are removed first.
	// Working on a copy leaves the stored message unchanged for the next call.
	copy.RemoveName("when");
	copy.RemoveName("source");
	copy.RemoveName("be:value");
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("be:value", fValue);
	return _Send(&copy);
}

BMessenger BControl::_DefaultTarget() const
{
	BWindow* window = Window();
	return window ? BMessenger(window) : BMessenger();
}

uint32 BControl::_CurrentModifiers() const
{
	BWindow* window = Window();
	BMessage* current = window ? window->CurrentMessage() : nullptr;
	// Without a window or a current message, no modifiers are reported; the click count below
	// falls back to 1.
	return current ? (uint32)current->GetInt32("modifiers", 0) : 0;
}

int32 BControl::_CurrentClicks() const
{
	BWindow* window = Window();
	BMessage* current = window ? window->CurrentMessage() : nullptr;
	return current ? current->GetInt32("clicks", 1) : 1;
}

std::string BControl::AccessibleName() const { return fLabel; }

uint32 BControl::AccessibleStates() const
{
	uint32 states = BView::AccessibleStates();
	// Only the enabled bit is cleared; the view's other states remain.
	return fEnabled ? states : states & ~(uint32)B_ACCESSIBLE_ENABLED;
}
