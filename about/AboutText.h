// The about window's lines of text, in the order they are drawn: size, pen
// (the left end of the baseline), text and a second text that continues
// the same line (or nullptr).
#pragma once

#include <Point.h>
#include <SupportDefs.h>

struct AboutLine {
	float size;
	BPoint pen;
	const char* text;
	const char* more;
};

const int32 kAboutLineCount = 5;
extern const AboutLine kAboutLines[kAboutLineCount];
