// Kit-internal: the kit's icons for kinds of node, and copying CMAP8 icon
// pixels into a bitmap.
#pragma once

#include "SupportDefs.h"

class BBitmap;

namespace kit_private {

enum IconKind {
	kIconGeneric,
	kIconText,
	kIconImage,
	kIconAudio,
	kIconVideo,
	kIconArchive,
	kIconExecutable,
	kIconSymlink,
	kIconDirectory,
	kIconCount
};

// size*size CMAP8 pixels; size is 16 or 32 (anything else gives nullptr).
const uint8* tracker_icon(IconKind kind, int size);

// Copies size*size CMAP8 pixels into icon, which must be size by size, in
// B_CMAP8 (copied) or B_RGB32/B_RGBA32 (converted through the palette).
status_t copy_icon(const uint8* pixels, int size, BBitmap* icon);

}  // namespace kit_private
