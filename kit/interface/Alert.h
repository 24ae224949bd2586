// A modal alert: an icon, a text (its line breaks kept, long lines wrapped)
// and up to three buttons, right-aligned, the rightmost being the default
// (Enter chooses it). Centred on the screen, above every other window of
// the application, floating ones included (modal-all feel).
//
// Go() shows the alert and blocks the calling thread until a button is
// chosen, then returns its index; the alert quits and deletes itself. Go()
// from a window's thread keeps that window's invalidated areas redrawn
// while it waits (its queued messages wait). Go(invoker) returns at once
// and the invoker's message, with "which" (int32) added, is sent when a
// button is chosen. The close box and the application quitting (a quit
// request) answer as the button whose shortcut is B_ESCAPE, or -1 without
// one; an alert closed in any other way answers -1.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Window.h"

class BButton;
class BInvoker;

enum button_width {
	B_WIDTH_AS_USUAL,      // at least 75 pixels, wider for a long label
	B_WIDTH_FIXED,         // the same as B_WIDTH_AS_USUAL
	B_WIDTH_FROM_WIDEST,   // all as wide as the widest label needs
	B_WIDTH_FROM_LABEL,    // each as wide as its own label needs
};

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

namespace kit_private { struct AlertAnswer; }

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0,
		const char* button1 = nullptr, const char* button2 = nullptr,
		button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	~BAlert() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	// A key (e.g. B_ESCAPE, or a letter) that chooses button index.
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;

	int32 Go();
	status_t Go(BInvoker* invoker);

	BButton* ButtonAt(int32 index) const;
	int32 CountButtons() const;
	alert_type Type() const;
	const char* Text() const;   // as given, before it is wrapped into lines

private:
	void _Answer(int32 which);
	bool _Record(int32 which);

	alert_type fType;
	std::string fText;
	std::vector<BButton*> fButtons;
	std::vector<char> fKeys;
	BInvoker* fInvoker;
	std::shared_ptr<kit_private::AlertAnswer> fAnswer;
};
