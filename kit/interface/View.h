// A rectangle of a window that draws itself and takes input. Views form a
// tree under the window; a view belongs to the window it is added to and is
// deleted with its parent (or with the window).
//
// Coordinates: Frame() is in the parent's coordinates, Bounds() in the
// view's own; their sizes are equal and Bounds().LeftTop() is the scroll
// origin. A rectangle from 0 to 9 covers ten pixels (see Rect.h); filling
// a rectangle covers the pixels from round(left) to round(right) after the
// conversion to window coordinates (halves go up), so fractional layouts
// stay gap-free.
//
// Threads: Draw() and every input hook run on the window's thread with the
// window locked. Other threads must lock the window (Window()->Lock())
// before they touch an attached view; AddChild and RemoveChild take the
// lock themselves. Drawing calls outside Draw() are allowed with the window
// locked; they show on the next frame and are overwritten by the next
// update of that area.
//
// Updates: Invalidate() only records the area; the window redraws the
// recorded area once, after the messages already queued, painting for each
// view that meets it: the view colour (unless B_TRANSPARENT_COLOR), then
// Draw() if the view has B_WILL_DRAW, then its children, each clipped to its
// own bounds, its parent's, the updated area and ConstrainClippingRegion().
//
// Drawing modes: B_OP_COPY draws the colour, ignoring its alpha; B_OP_OVER
// also, but bitmap pixels of the transparent index (0xff) or
// B_TRANSPARENT_MAGIC_RGBA32 are skipped (B_RGBA32 bitmaps use their alpha);
// B_OP_BLEND makes each pixel the average of the colour drawn and the one
// beneath; B_OP_ALPHA uses the colour's alpha; B_OP_ERASE draws the low
// colour; B_OP_INVERT inverts; B_OP_ADD, B_OP_SUBTRACT, B_OP_MIN, B_OP_MAX
// combine per channel. Text is drawn anti-aliased over what lies beneath in
// every mode. Patterns: B_SOLID_HIGH, B_SOLID_LOW, B_MIXED_COLORS (a
// checkerboard of both colours).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Accessible.h"
#include "Font.h"
#include "GraphicsDefs.h"
#include "Handler.h"
#include "InterfaceDefs.h"
#include "Point.h"
#include "Rect.h"
#include "Region.h"
#include "SupportDefs.h"

class BBitmap;
class BMessage;
class BScrollBar;
class BWindow;

namespace kit_private {
struct ViewState;
struct DrawTarget;
class WindowPainter;
}

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BView() override;

	// Hooks.
	virtual void AttachedToWindow();       // the window is known; set fonts here
	virtual void AllAttached();            // after every descendant's AttachedToWindow
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void Draw(BRect updateRect);   // view coordinates
	virtual void DrawAfterChildren(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// Default: Tab (Shift+Tab) moves the focus to the next (previous)
	// B_NAVIGABLE view; other keys are ignored.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void Pulse();                  // with B_PULSE_NEEDED
	virtual void FrameMoved(BPoint newPosition);       // with B_FRAME_EVENTS
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void TargetedByScrollBar(BScrollBar* scrollBar);
	// Default: B_MOUSE_WHEEL_CHANGED goes to the vertical (else horizontal)
	// scroll bar targeting this view, or else to the parent view; anything
	// else as BHandler.
	void MessageReceived(BMessage* message) override;
	virtual void GetPreferredSize(float* width, float* height);   // default: the frame's size
	virtual void ResizeToPreferred();

	// The tree. AddChild refuses (and prints a trace line) a nullptr child, a
	// child that already has a parent or a window, and this view itself.
	// RemoveChild returns false for a view that is not a child of this one.
	// A removed view keeps its children and belongs to the caller again.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const;                 // nullptr for a view added to the window itself
	BWindow* Window() const;
	BView* FindView(const char* name) const;   // this view or a descendant

	// Geometry.
	BRect Frame() const;
	BRect Bounds() const;
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void ResizeBy(float dx, float dy);
	void ResizeTo(float width, float height);
	virtual void SetResizingMode(uint32 mode);
	uint32 ResizingMode() const;
	virtual void SetFlags(uint32 flags);
	uint32 Flags() const;

	// Scrolling moves the bounds' origin; children and drawing follow. A
	// scroll bar targeting the view is told the new value.
	virtual void ScrollTo(BPoint where);
	void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
	void ScrollBy(float dx, float dy);
	BScrollBar* ScrollBar(orientation posture) const;

	BPoint ConvertToParent(BPoint point) const;
	void ConvertToParent(BPoint* point) const;
	BRect ConvertToParent(BRect rect) const;
	void ConvertToParent(BRect* rect) const;
	BPoint ConvertFromParent(BPoint point) const;
	void ConvertFromParent(BPoint* point) const;
	BRect ConvertFromParent(BRect rect) const;
	void ConvertFromParent(BRect* rect) const;
	// Screen conversions need the view to be in a window (else: unchanged).
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BPoint* point) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertToScreen(BRect* rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BRect ConvertFromScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;

	// Visibility. Hide/Show nest: n Hide()s need n Show()s.
	virtual void Hide();
	virtual void Show();
	bool IsHidden() const;                 // this view or an ancestor is hidden
	bool IsHidden(const BView* lookingFrom) const;

	// Focus. MakeFocus(true) takes the keyboard focus from the window's
	// current focus view (which gets MakeFocus(false)); needs a window.
	virtual void MakeFocus(bool focus = true);
	bool IsFocus() const;

	// Input.
	// The pointer in view coordinates and the buttons held, as the display
	// sees them now (so a tracking loop inside MouseDown sees the release).
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
	// B_POINTER_EVENTS: every mouse message goes to this view until all
	// buttons are released (call it in MouseDown).
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
	status_t SetEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask() const;

	// Colours and state.
	virtual void SetViewColor(rgb_color color);
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color ViewColor() const;
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color LowColor() const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint point);
	void MovePenTo(float x, float y);
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const;

	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

	// Saves / restores colours, drawing mode, pen, font and clipping.
	void PushState();
	void PopState();                      // ignored with nothing pushed

	// Restricts drawing to region (view coordinates) on top of the view's
	// own clipping; nullptr lifts the restriction. Kept until changed.
	void ConstrainClippingRegion(BRegion* region);
	// What drawing can reach now, in view coordinates.
	void GetClippingRegion(BRegion* region) const;

	// Drawing. An invalid rectangle draws nothing.
	void DrawString(const char* string, BPoint location);  // baseline left end
	void DrawString(const char* string);                   // at the pen
	void DrawString(const char* string, int32 length, BPoint location);
	void DrawString(const char* string, int32 length);
	void DrawChar(char c);
	void DrawChar(char c, BPoint location);

	void StrokeLine(BPoint toPoint, const pattern& p = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, const pattern& p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillRegion(BRegion* region, const pattern& p = B_SOLID_HIGH);
	void InvertRect(BRect rect);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void StrokeEllipse(BPoint center, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
	// Angles in degrees, counter-clockwise from the positive x axis.
	void StrokeArc(BRect rect, float startAngle, float arcAngle, const pattern& p = B_SOLID_HIGH);
	void FillArc(BRect rect, float startAngle, float arcAngle, const pattern& p = B_SOLID_HIGH);
	void StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p = B_SOLID_HIGH);
	void FillTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p = B_SOLID_HIGH);
	void StrokePolygon(const BPoint* points, int32 count, bool closed = true,
		const pattern& p = B_SOLID_HIGH);
	void FillPolygon(const BPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);

	// Lines of different colours in one go (bevels of controls).
	void BeginLineArray(int32 count);
	void AddLine(BPoint start, BPoint end, rgb_color color);
	void EndLineArray();

	// B_CMAP8, B_RGB32 and B_RGBA32 bitmaps (others draw nothing). With a
	// destination rectangle the source is scaled (nearest pixel).
	void DrawBitmap(const BBitmap* bitmap);                  // at (0, 0)
	void DrawBitmap(const BBitmap* bitmap, BPoint where);    // left-top
	void DrawBitmap(const BBitmap* bitmap, BRect dstRect);
	void DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where) { DrawBitmap(bitmap, where); }
	void DrawBitmapAsync(const BBitmap* bitmap, BRect srcRect, BRect dstRect)
	{
		DrawBitmap(bitmap, srcRect, dstRect);
	}

	// Copies pixels of the view (clipped) from src to dst.
	void CopyBits(BRect src, BRect dst);

	// Marks an area (view coordinates) for redrawing; coalesced.
	void Invalidate(BRect rect);
	void Invalidate(const BRegion* region);
	void Invalidate();
	void Sync() const;    // drawing is synchronous: nothing to wait for
	void Flush() const;

	// Accessibility: what the view is, for assistive technologies. The
	// bridge asks with the window locked, from a thread of its own: answer
	// from memory, never wait. What it asks the view to do (an action, a
	// new text, a row selected) reaches the view on the window's thread,
	// as a message would. Texts are UTF-8; offsets count bytes.
	virtual accessible_role AccessibleRole() const;   // B_ACCESSIBLE_PANEL
	virtual std::string AccessibleName() const;       // ""
	// The text of a label or a field; by default the texts the view's
	// Draw() drew last (recorded while a bridge listens), a line for each
	// line.
	virtual std::string AccessibleText() const;
	virtual uint32 AccessibleStates() const;        // B_ACCESSIBLE_ENABLED, FOCUSABLE if navigable
	virtual int32 CountAccessibleActions() const;   // 0
	virtual const char* AccessibleActionName(int32 index) const;   // nullptr
	virtual bool DoAccessibleAction(int32 index);                  // false
	// Editable text: the selection (start == end: the caret alone; -1: none).
	virtual void GetAccessibleSelection(int32* start, int32* end) const;
	virtual bool SetAccessibleText(const char* text);   // false
	// A value between 0 and a maximum (a progress bar); false: none.
	virtual bool GetAccessibleValue(float* value, float* maximum) const;
	// Tables: rows, columns with their titles, the cells' texts.
	virtual int32 CountAccessibleRows() const;      // 0
	virtual int32 CountAccessibleColumns() const;   // 0
	virtual std::string AccessibleColumnTitle(int32 column) const;
	virtual std::string AccessibleCellText(int32 row, int32 column) const;
	virtual bool IsAccessibleRowSelected(int32 row) const;
	virtual bool SelectAccessibleRow(int32 row, bool select, bool extend);
	virtual int32 AccessibleCursorRow() const;   // -1: none
	// Items that are no views (a menu bar's menus and their entries), by
	// their path from the view: {} the view, {0} its first item, {0, 2}
	// that item's third. An item with an action is chosen as by a click.
	virtual int32 CountAccessibleItems(const std::vector<int32>& path) const;   // 0
	virtual bool GetAccessibleItem(const std::vector<int32>& path, accessible_item* item) const;
	virtual bool DoAccessibleItemAction(const std::vector<int32>& path);

	// Kit-internal: while set, drawing calls draw nothing and DrawString
	// appends its text here (to read what a row draws in a cell).
	void _SetTextCapture(std::string* capture) { fTextCapture = capture; }

	// Kit-internal: scroll bars register with their target through this (bar
	// is the same object as barView) and learn about scrolling through
	// _ScrollTargetMoved. A bar must unregister (nullptr, nullptr) before it goes;
	// a target that goes first calls _ScrollTargetMoved(nullptr, origin) on
	// its bars.
	void _SetScrollBar(orientation posture, BScrollBar* bar, BView* barView);
	BView* _ScrollBarView(orientation posture) const;
	virtual void _ScrollTargetMoved(BView* target, BPoint origin);

private:
	friend class BWindow;
	friend class kit_private::WindowPainter;

	void _Attach(BWindow* window);
	void _CallAttached();
	void _Detach();
	void _CallDetached();
	void _ParentResized(float dx, float dy);
	bool _BeginDrawing();
	void _EndDrawing();
	BPoint _OffsetInWindow() const;   // window coordinates of the bounds' origin
	BRect _VisibleInWindow() const;   // the part of the view not cut by ancestors
	void _InvalidateInWindow(BRect windowRect);
	void _MovedOrResized(BPoint oldPosition, float oldWidth, float oldHeight);

	BRect fFrame;
	BPoint fOrigin;                        // Bounds().LeftTop()
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent;
	BWindow* fWindow;
	std::vector<BView*> fChildren;
	int32 fHideLevel;
	rgb_color fViewColor;
	uint32 fEventMask;
	uint32 fMouseMask;
	BScrollBar* fScrollBars[2];
	BView* fScrollBarViews[2];
	std::unique_ptr<kit_private::ViewState> fState;
	std::vector<std::unique_ptr<kit_private::ViewState>> fStateStack;
	kit_private::DrawTarget* fTarget;      // set while a drawing call runs
	struct LineArrayItem;
	std::vector<LineArrayItem>* fLineArray;
	std::string* fTextCapture;
	std::string fDrawnText;   // what the last Draw() drew, while recorded
	bool fRecordingText;
};
