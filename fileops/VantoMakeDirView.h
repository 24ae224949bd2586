// The make-directory dialog's background: the shared decoration and the
// "Okay" and "Cancel" buttons.
#pragma once

#include <View.h>

class VantoMakeDirView : public BView {
public:
	VantoMakeDirView(BRect frame, const char* name);
	~VantoMakeDirView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
};
