// A command button of the panel: the bold font, and a message with one code.
#pragma once

#include <Button.h>

class VantoButton : public BButton {
public:
	VantoButton(BRect frame, const char* label, uint32 code);
	~VantoButton() override;
};
