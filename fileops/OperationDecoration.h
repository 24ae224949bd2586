// The background that the progress window and the rename and make-directory
// dialogs share: a light band along the bottom, a darker band down the left,
// the application's large icon across the left band and a one-line notice.
#pragma once

#include <GraphicsDefs.h>

class BView;

// What the decoration lies on: a view's colour as the kit makes it, which
// the dialogs' views keep and the progress view paints around its bar.
const rgb_color kDecorationGround = {255, 255, 255, 255};

// Draws the decoration into `view` (its window locked, inside Draw). Without
// the application's icon only the two bands are drawn.
void DrawOperationDecoration(BView* view, const char* notice);
