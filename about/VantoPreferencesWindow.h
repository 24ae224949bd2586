// The placeholder preferences window: fixed and floating, closed by its
// close box or by any of the buttons in it (they ask it to quit). It deletes
// itself when closed.
#pragma once

#include <Window.h>

class VantoPreferencesWindow : public BWindow {
public:
	explicit VantoPreferencesWindow(BRect frame);
	~VantoPreferencesWindow() override;
};
