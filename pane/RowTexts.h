// RowTexts: the Size and Date texts of a pane's rows, made by hand: a listing
// makes them once per entry, often by the million, and printf-like
// formatting was a good part of the cost of a row. One RowTexts keeps its
// last few Date texts: entries made in the same second are common (a copied
// or unpacked tree), and the local time is the dearest part of a row.
#pragma once

#include <stddef.h>
#include <time.h>

#include <SupportDefs.h>

class RowTexts {
public:
	// "%Ld" of value: the Size text of a file.
	static void Size(int64 value, char* buffer)
	{
		char digits[24];
		int count = 0;
		uint64 magnitude = value < 0 ? 0 - (uint64)value : (uint64)value;
		do {
			digits[count++] = char('0' + magnitude % 10);
			magnitude /= 10;
		} while (magnitude != 0);
		if (value < 0)
			*buffer++ = '-';
		while (count > 0)
			*buffer++ = digits[--count];
		*buffer = '\0';
	}

	// ctime's text without its line break, "Tue Dec 22 03:08:53 2026", in
	// local time; " " when the time has no such text. size: at least 25.
	static void Date(time_t when, char* buffer, size_t size);

	// Date's text of when, kept until a later call of this object.
	const char* DateOf(time_t when)
	{
		Slot& slot = fSlots[(uint64)when % kSlots];
		if (!slot.used || slot.when != when) {
			Date(when, slot.text, sizeof(slot.text));
			slot.when = when;
			slot.used = true;
		}
		return slot.text;
	}

private:
	struct Slot {
		time_t when = 0;
		bool used = false;
		char text[32];
	};
	static const int kSlots = 16;
	Slot fSlots[kSlots];
};
