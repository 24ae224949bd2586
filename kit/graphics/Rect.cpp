#include "Rect.h"

#include <cmath>
#include <cstdio>

void BRect::PrintToStream() const
{
	printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}

// Whole pixels the edges span, as the platform counts them: the width
// rounded up to the next integer.
int32 BRect::IntegerWidth() const
{
	return (int32)ceilf(right - left);
}

int32 BRect::IntegerHeight() const
{
	return (int32)ceilf(bottom - top);
}
