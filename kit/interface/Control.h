// The base of the controls: a view with a label, a value and an enabled
// state that sends its message (see BInvoker) when the user operates it.
//
// A control without a target sends to its window (the window's looper,
// where the window's MessageReceived handles it). Invoke() adds "when"
// (int64, system_time), "source" (pointer, the control) and "be:value"
// (int32) to the copy it sends. Controls draw in the bold system font
// unless SetFont is called.
#pragma once

#include <string>

#include "Invoker.h"
#include "View.h"

class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	~BControl() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void MakeFocus(bool focus = true) override;
	void MessageReceived(BMessage* message) override;

	virtual void SetLabel(const char* label);   // copied; nullptr: no label
	const char* Label() const;                  // nullptr without a label

	// Redraws when the value changes.
	virtual void SetValue(int32 value);
	int32 Value() const;

	// A disabled control draws greyed and ignores input.
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	status_t Invoke(BMessage* message = nullptr) override;

	std::string AccessibleName() const override;   // the label
	uint32 AccessibleStates() const override;

protected:
	BMessenger _DefaultTarget() const override;
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool tracking) { fTracking = tracking; }
	// The modifiers and click count of the input message being handled.
	uint32 _CurrentModifiers() const;
	int32 _CurrentClicks() const;

private:
	std::string fLabel;
	bool fHasLabel;
	int32 fValue;
	bool fEnabled;
	bool fTracking;
};
