// A block of pixels in one colour space. Rows are padded to four bytes.
// A new B_CMAP8 bitmap is transparent (every byte B_TRANSPARENT_MAGIC_CMAP8),
// any other starts zeroed; B_BITMAP_CLEAR_TO_WHITE makes either white.
#pragma once

#include "GraphicsDefs.h"
#include "Rect.h"
#include "SupportDefs.h"

enum {
	B_BITMAP_CLEAR_TO_WHITE = 0x01,
	B_BITMAP_ACCEPTS_VIEWS = 0x02,
	B_BITMAP_IS_AREA = 0x04,
	B_BITMAP_IS_LOCKED = 0x08,
};

class BBitmap {
public:
	BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
	BBitmap(BRect bounds, uint32 flags, color_space space);
	BBitmap(const BBitmap& other);
	virtual ~BBitmap();

	status_t InitCheck() const;
	bool IsValid() const;

	BRect Bounds() const;
	color_space ColorSpace() const;
	void* Bits() const;
	int32 BitsLength() const;
	int32 BytesPerRow() const;

	// Copies length bytes of data, given in colorSpace, into the pixels from
	// byte offset on. For B_RGB32 the data is read as packed 3-byte red, green,
	// blue pixels (the form pictures are kept in) and converted; B_CMAP8 data
	// into a bitmap of another space goes through the palette. Data in the
	// bitmap's own space is copied byte for byte.
	void SetBits(const void* data, int32 length, int32 offset, color_space colorSpace);

private:
	BRect fBounds;
	color_space fSpace;
	int32 fBytesPerRow;
	uint8* fBits;
	int32 fLength;
	status_t fInit;
};
