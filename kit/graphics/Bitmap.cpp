/*
 * Allocates, fills, copies and converts the pixels behind a BBitmap. Construction checks the
 * colour space and bounds, works out a padded row length, then fills one heap buffer; the outcome
 * stays in fInit. A failed construction leaves fBits null and fLength zero, which SetBits checks
 * before touching pixels. SetBits either copies raw bytes or converts pixel by pixel through
 * rgb_color and the palette.
 */
#include "Bitmap.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

int32 bytes_per_pixel(color_space space)
{
	switch (space) {
		case B_CMAP8:
		case B_GRAY8:
			return 1;
		case B_RGB24:
			return 3;
		case B_RGB32:
		case B_RGBA32:
			return 4;
		default:
			return 0;
	}
}

// Refuse absurd sizes rather than exhausting memory.
const int64 kMaxBitsLength = 1ll << 30;

}  // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool, bool)
	: BBitmap(bounds, (uint32)0, space)
{
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space)
	: fBounds(bounds), fSpace(space), fBytesPerRow(0), fBits(nullptr), fLength(0), fInit(B_NO_INIT)
{
	int32 bpp = bytes_per_pixel(space);
	// Has to come before the casts below: converting an infinite or NaN size to an integer is
	// undefined.
	if (bpp == 0 || !bounds.IsValid() || !std::isfinite(bounds.Width()) || !std::isfinite(bounds.Height())) {
		fInit = B_BAD_VALUE;
		return;
	}
	// Edges are inclusive, hence the + 1, and rows round up to a multiple of four: 0 to 9 gives 10
	// pixels, so B_RGB24 needs 30 bytes and gets 32.
	int64 width = (int64)std::ceil(bounds.right - bounds.left) + 1;
	int64 height = (int64)std::ceil(bounds.bottom - bounds.top) + 1;
	int64 bytesPerRow = (width * bpp + 3) & ~(int64)3;
	if (width <= 0 || height <= 0 || bytesPerRow * height > kMaxBitsLength) {
		fInit = B_BAD_VALUE;
		return;
	}
	fBits = new (std::nothrow) uint8[bytesPerRow * height];
	if (fBits == nullptr) {
		fInit = B_NO_MEMORY;
		return;
	}
	fBytesPerRow = (int32)bytesPerRow;
	fLength = (int32)(bytesPerRow * height);
	// 0xff would mean transparent in B_CMAP8, so white is looked up in the palette there.
	uint8 fill = 0;
	if (flags & B_BITMAP_CLEAR_TO_WHITE)
		fill = space == B_CMAP8 ? index_for_color(255, 255, 255) : 0xff;
	else if (space == B_CMAP8)
		fill = B_TRANSPARENT_MAGIC_CMAP8;
	memset(fBits, fill, fLength);
	fInit = B_OK;
}

BBitmap::BBitmap(const BBitmap& other)
	: fBounds(other.fBounds), fSpace(other.fSpace), fBytesPerRow(other.fBytesPerRow),
	  fBits(nullptr), fLength(0), fInit(other.fInit)
{
	// The copy owns its own buffer; a source without pixels passes on only its status.
	if (other.fBits != nullptr) {
		fBits = new (std::nothrow) uint8[other.fLength];
		if (fBits == nullptr) {
			fInit = B_NO_MEMORY;
			fBytesPerRow = 0;
			return;
		}
		memcpy(fBits, other.fBits, other.fLength);
		fLength = other.fLength;
	}
}

BBitmap::~BBitmap()
{
	delete[] fBits;
}

status_t BBitmap::InitCheck() const
{
	return fInit;
}

bool BBitmap::IsValid() const
{
	return fInit == B_OK;
}

BRect BBitmap::Bounds() const
{
	return fBounds;
}

color_space BBitmap::ColorSpace() const
{
	return fSpace;
}

void* BBitmap::Bits() const
{
	return fBits;
}

int32 BBitmap::BitsLength() const
{
	return fLength;
}

int32 BBitmap::BytesPerRow() const
{
	return fBytesPerRow;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space colorSpace)
{
	if (fBits == nullptr || data == nullptr || length <= 0 || offset < 0 || offset >= fLength)
		return;
	const uint8* source = (const uint8*)data;
	int32 bpp = bytes_per_pixel(fSpace);
	bool sameLayout = colorSpace == fSpace && colorSpace != B_RGB32;
	if (sameLayout || (colorSpace == B_RGBA32 && fSpace == B_RGB32)) {
		// Row padding is copied too, so the source rows must be as long as the bitmap's.
		memcpy(fBits + offset, source, std::min(length, fLength - offset));
		return;
	}
	int32 sourceBpp = colorSpace == B_RGB32 ? 3 : colorSpace == B_CMAP8 ? 1 : 0;
	if (sourceBpp == 0 || (fSpace != B_CMAP8 && fSpace != B_RGB32 && fSpace != B_RGBA32))
		return;
	// Source pixels fill the bitmap row by row from the pixel at offset,
	// skipping the padding at the end of each row.
	int32 width = (fBytesPerRow) / bpp;
	// B_CMAP8 rows may end in padding that the division counts as pixels; 32-bit rows have none.
	if (fSpace == B_CMAP8)
		width = (int32)std::ceil(fBounds.right - fBounds.left) + 1;
	// With 40-byte rows of 4-byte pixels, offset 48 is row 1, column 2.
	int32 row = offset / fBytesPerRow;
	int32 column = (offset % fBytesPerRow) / bpp;
	int32 rows = fLength / fBytesPerRow;
	const rgb_color* palette = system_colors();
	// Trailing bytes too few for a whole pixel are dropped, as is data past the last row.
	for (int32 i = 0; i + sourceBpp <= length && row < rows; i += sourceBpp) {
		uint8* pixel = fBits + row * fBytesPerRow + column * bpp;
		rgb_color c;
		if (colorSpace == B_RGB32)
			c = make_color(source[i], source[i + 1], source[i + 2]);
		else
			c = palette[source[i]];
		if (fSpace == B_CMAP8) {
			*pixel = index_for_color(c);
		} else {
			// Packed data gets alpha 255, while palette index 255 brings alpha 0 and so stays
			// transparent.
			pixel[0] = c.blue;
			pixel[1] = c.green;
			pixel[2] = c.red;
			pixel[3] = c.alpha;
		}
		if (++column >= width) {
			column = 0;
			row++;
		}
	}
}
