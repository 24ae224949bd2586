// Kit-internal: the colours and bevels the controls share, so that buttons,
// fields, bars, menus, lists and headers look like one family.
#pragma once

#include "GraphicsDefs.h"
#include "Rect.h"

class BView;

namespace kit_private {
namespace look {

// The family's colours.
const rgb_color kPanel = {216, 216, 216, 255};        // control faces
const rgb_color kPanelDark = {200, 200, 200, 255};    // tracks, pressed faces
const rgb_color kBorder = {128, 128, 128, 255};       // crisp 1-px outlines
const rgb_color kShine = {250, 250, 250, 255};        // upper-left bevel
const rgb_color kShadow = {176, 176, 176, 255};       // lower-right bevel
const rgb_color kText = {0, 0, 0, 255};
const rgb_color kDisabledText = {140, 140, 140, 255};
const rgb_color kSelection = {49, 61, 225, 255};      // like the file rows
const rgb_color kSelectedText = {255, 255, 255, 255};
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kFocus = {49, 61, 225, 255};

enum arrow_direction { kArrowUp, kArrowDown, kArrowLeft, kArrowRight };

// A raised (or, pressed, sunken) face with a 1-px border: the body of
// buttons, scroll bar thumbs and arrows, header cells.
void DrawBevel(BView* view, BRect rect, bool pressed, rgb_color face = kPanel,
	bool border = true);
// A sunken frame around a white (or face-coloured) well: text fields, the
// status bar's track, scroll views.
void DrawWell(BView* view, BRect rect, rgb_color inside = kWhite);
// A small filled triangle centred in rect.
void DrawArrow(BView* view, BRect rect, arrow_direction direction, rgb_color color);
// Text centred vertically in rect with its baseline placed for the view's
// current font; returns the baseline y.
float CenteredBaseline(BView* view, BRect rect);

} // namespace look
} // namespace kit_private
