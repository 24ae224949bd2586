// The about window: a small fixed floating window in the middle of the
// screen that only holds a VantoAboutView. It deletes itself when closed;
// nothing keeps a pointer to it.
#pragma once

#include <Window.h>

class VantoAboutWindow : public BWindow {
public:
	explicit VantoAboutWindow(BRect frame);
	~VantoAboutWindow() override;

	// Escape closes it, as its close box does.
	void DispatchMessage(BMessage* message, BHandler* handler) override;
};
