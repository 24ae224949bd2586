// VantoStatusView: the progress window's background, with its "Cancel"
// button, which asks the window to quit.
#pragma once

#include <View.h>

class VantoStatusView : public BView {
public:
	VantoStatusView(BRect frame, const char* name);
	~VantoStatusView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
};
