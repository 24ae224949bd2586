// The preferences window's background: one line saying that there are no
// settings yet.
#pragma once

#include <View.h>

class VantoPreferencesView : public BView {
public:
	VantoPreferencesView(BRect frame, const char* name);
	~VantoPreferencesView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
};
