// Names and paths as they are shown: bidirectional control characters
// (U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C) and zero-width
// characters (U+200B-U+200D, U+2060, U+FEFF) would reorder the text around
// them or not show at all, so that "exe.txt-desrever" can end in ".exe". Each
// is shown as a visible mark instead: its code point, "<U+202E>". Only what
// is drawn changes, never the text itself.
#pragma once

#include <string>

#include "SupportDefs.h"

// True when text (length bytes, or up to its terminator when length < 0)
// holds such a character; then out receives the text with each of them
// replaced by its mark. False leaves out untouched: draw the text as it is.
bool VisibleMarks(const char* text, int32 length, std::string* out);
