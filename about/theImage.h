// The about window's picture: 287 x 130 pixels, 3 bytes a pixel (red,
// green, blue), rows from top to bottom without padding. Made at build time
// from resources/AboutPicture.cpp.
#pragma once

const int kTheImageWidth = 287;
const int kTheImageHeight = 130;

extern const unsigned char theImage[kTheImageWidth * kTheImageHeight * 3];
