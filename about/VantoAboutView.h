// What the about window shows: two yellowish bands, the application's
// large icon, the picture and five lines of text. The icon is read from the
// application's own file at every draw; without it only the bands show.
#pragma once

#include <View.h>

class VantoAboutView : public BView {
public:
	VantoAboutView(BRect frame, const char* name);
	~VantoAboutView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
};
