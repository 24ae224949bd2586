/*
 * Clamps a point to a rectangle, left and top winning if it is inverted, and prints points to
 * standard output.
 */
#include "Point.h"

#include <cstdio>

#include "Rect.h"

void BPoint::ConstrainTo(BRect rect)
{
	x = std::max(std::min(x, rect.right), rect.left);
	y = std::max(std::min(y, rect.bottom), rect.top);
}

void BPoint::PrintToStream() const
{
	printf("BPoint(x:%.1f, y:%.1f)\n", x, y);
}
