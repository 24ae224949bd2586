// The rename dialog's background: the shared decoration and the "Okay" and
// "Cancel" buttons.
#pragma once

#include <View.h>

class VantoInputView : public BView {
public:
	VantoInputView(BRect frame, const char* name);
	~VantoInputView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
};
