// A point with float coordinates; y grows downward.
#pragma once

#include "SupportDefs.h"

// A forward declaration is enough here, since ConstrainTo is only declared with a BRect parameter.
class BRect;

class BPoint {
public:
	float x;
	float y;

	constexpr BPoint() : x(0), y(0) {}
	constexpr BPoint(float newX, float newY) : x(newX), y(newY) {}

	void Set(float newX, float newY)
	{
		x = newX;
		y = newY;
	}
	void ConstrainTo(BRect rect);
	void PrintToStream() const;

	BPoint operator+(const BPoint& p) const { return BPoint(x + p.x, y + p.y); }
	BPoint operator-(const BPoint& p) const { return BPoint(x - p.x, y - p.y); }
	BPoint& operator+=(const BPoint& p) { x += p.x; y += p.y; return *this; }
	BPoint& operator-=(const BPoint& p) { x -= p.x; y -= p.y; return *this; }
	// Compares both floats exactly, with no tolerance, so results that rounded differently count
	// as different, and a point with a NaN coordinate is not even equal to itself.
	bool operator==(const BPoint& p) const { return x == p.x && y == p.y; }
	bool operator!=(const BPoint& p) const { return !(*this == p); }
};

const BPoint B_ORIGIN(0, 0);
