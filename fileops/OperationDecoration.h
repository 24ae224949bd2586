// The background that the progress window and the rename and make-directory
// dialogs share: a light band along the bottom, a darker band down the left,
// the application's large icon across the left band and a one-line notice.
#pragma once

class BView;

// Draws the decoration into `view` (its window locked, inside Draw). Without
// the application's icon only the two bands are drawn.
void DrawOperationDecoration(BView* view, const char* notice);
