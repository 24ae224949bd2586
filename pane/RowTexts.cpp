/*
 * Writes the date text by fixed offsets, once a single check has bounded the year and the two
 * table indexes.
 */
#include "RowTexts.h"

#include <string.h>

void RowTexts::Date(time_t when, char* buffer, size_t size)
{
	static const char kDays[] = "SunMonTueWedThuFriSat";
	static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
	struct tm local;
	// The order matters: local holds nothing readable until localtime_r succeeds.
	if (size < 25 || localtime_r(&when, &local) == nullptr || local.tm_year + 1900 > 9999
		|| local.tm_year + 1900 < 0 || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0
		|| local.tm_mon > 11) {
		// With size 0 or 1 the buffer stays untouched, unterminated.
		if (size >= 2)
			strcpy(buffer, " ");
		return;
	}
	auto two = [](char* at, int value) {
		at[0] = char('0' + value / 10);
		at[1] = char('0' + value % 10);
	};
	memcpy(buffer, kDays + 3 * local.tm_wday, 3);
	buffer[3] = ' ';
	memcpy(buffer + 4, kMonths + 3 * local.tm_mon, 3);
	buffer[7] = ' ';
	two(buffer + 8, local.tm_mday);
	// Day 5 arrives as "05" and becomes " 5".
	if (buffer[8] == '0')
		buffer[8] = ' ';
	buffer[10] = ' ';
	two(buffer + 11, local.tm_hour);
	buffer[13] = ':';
	two(buffer + 14, local.tm_min);
	buffer[16] = ':';
	two(buffer + 17, local.tm_sec);
	buffer[19] = ' ';
	int year = local.tm_year + 1900;
	// 2026 splits into 20 and 26.
	two(buffer + 20, year / 100);
	two(buffer + 22, year % 100);
	buffer[24] = '\0';
}
