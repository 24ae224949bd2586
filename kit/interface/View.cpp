/*
 * Keeps the tree of views with their geometry and focus, and turns drawing calls into work for a
 * ViewPainter. A frame is in its parent's coordinates and fOrigin is the scroll position, so
 * window coordinates come from summing up the parent chain. Attaching sets the window pointers of
 * a whole subtree before the hooks run; detaching runs the hooks before it clears them. Changes to
 * tree and geometry lock the window and invalidate the areas they touch. Shapes, text and bitmaps
 * are drawn between _BeginDrawing, which finds a target and applies the clip, and _EndDrawing,
 * with colours, pen and font from fState.
 */
#include "View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Bitmap.h"
#include "Message.h"
#include "TextEngine.h"
#include "ViewPainter.h"
#include "ViewPrivate.h"
#include "Window.h"

using kit_private::DrawTarget;
using kit_private::PixelOf;
using kit_private::ViewPainter;
using kit_private::ViewState;

struct BView::LineArrayItem {
	BPoint start;
	BPoint end;
	rgb_color color;
};

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name),
	  fFrame(frame),
	  fResizingMode(resizingMode),
	  fFlags(flags),
	  fParent(nullptr),
	  fWindow(nullptr),
	  fHideLevel(0),
	  fViewColor(make_color(255, 255, 255)),
	  fEventMask(0),
	  fMouseMask(0),
	  fScrollBars{nullptr, nullptr},
	  fScrollBarViews{nullptr, nullptr},
	  fState(new ViewState()),
	  fTarget(nullptr),
	  fLineArray(nullptr),
	  fTextCapture(nullptr),
	  fRecordingText(false)
{
	fState->font = *be_plain_font;
}

BView::~BView()
{
	// Scroll bars keep a pointer to their target: tell them it is gone.
	for (int i = 0; i < 2; i++) {
		if (fScrollBarViews[i] != nullptr && fScrollBarViews[i] != this)
			fScrollBarViews[i]->_ScrollTargetMoved(nullptr, fOrigin);
	}
	// RemoveChild runs the detach hooks, but inside this destructor virtual calls on this view
	// reach BView's own empty versions, as the derived part is already gone. A view that needs its
	// DetachedFromWindow has to be removed before it is deleted.
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	else if (fWindow != nullptr) {
		// The window's own top view.
		_CallDetached();
		_Detach();
	}
	for (BView* child : fChildren) {
		// Cleared first, or the child's destructor would call RemoveChild and erase from the list
		// this loop is walking.
		child->fParent = nullptr;
		delete child;
	}
	fChildren.clear();
	delete fLineArray;
}

// ---- hooks ----

void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect updateRect) {}
void BView::DrawAfterChildren(BRect updateRect) {}
void BView::MouseDown(BPoint where) {}
void BView::MouseUp(BPoint where) {}
void BView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {}

void BView::KeyDown(const char* bytes, int32 numBytes)
{
	// The default handling knows one key, Tab, which asks the window to move the focus and passes
	// on whether Shift is held. Other keys end here.
	if (fWindow == nullptr || bytes == nullptr || numBytes < 1 || bytes[0] != B_TAB)
		return;
	// The modifiers come from the message the window is handling; without one they count as none.
	uint32 mods = 0;
	if (BMessage* message = fWindow->CurrentMessage())
		mods = (uint32)message->GetInt32("modifiers", 0);
	if (mods & (B_COMMAND_KEY | B_CONTROL_KEY))
		return;
	fWindow->_NavigateFocus((mods & B_SHIFT_KEY) != 0);
}

void BView::KeyUp(const char* bytes, int32 numBytes) {}
void BView::Pulse() {}
void BView::FrameMoved(BPoint newPosition) {}
void BView::FrameResized(float newWidth, float newHeight) {}
void BView::WindowActivated(bool active) {}
void BView::TargetedByScrollBar(BScrollBar* scrollBar) {}
void BView::_ScrollTargetMoved(BView* target, BPoint origin) {}

void BView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		// A wheel turn goes to this view's vertical bar, else to its horizontal one, else up the
		// parents until one with a bar takes it. A bar entry that is this view itself is passed
		// over, since forwarding to it would call this method without end.
		BView* bar = fScrollBarViews[B_VERTICAL] != nullptr ? fScrollBarViews[B_VERTICAL]
			: fScrollBarViews[B_HORIZONTAL];
		if (bar != nullptr && bar != this) {
			bar->MessageReceived(message);
			return;
		}
		BView* parent = Parent();
		if (parent != nullptr) {
			parent->MessageReceived(message);
			return;
		}
	}
	BHandler::MessageReceived(message);
}

void BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
	// Preset to the current size, so an override of GetPreferredSize that fills in one value
	// leaves the other side as it is.
	float width = fFrame.Width(), height = fFrame.Height();
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

// ---- the tree ----

void BView::AddChild(BView* child, BView* before)
{
	if (child == nullptr || child == this) {
		printf("BView::AddChild: refused a %s child\n", child == nullptr ? "NULL" : "self as");
		return;
	}
	// A window's own top view has a window but no parent, so both are checked.
	if (child->fParent != nullptr || child->fWindow != nullptr) {
		printf("BView::AddChild: \"%s\" already has a parent\n", child->Name());
		return;
	}
	// Walks up from this view. Finding the child there means the tree would become a ring, and the
	// loops that follow fParent would not end.
	for (BView* up = this; up != nullptr; up = up->fParent) {
		if (up == child) {
			printf("BView::AddChild: \"%s\" would contain itself\n", child->Name());
			return;
		}
	}
	// A window that cannot be locked leaves the tree unchanged.
	BWindow* window = fWindow;
	if (window != nullptr && !window->Lock())
		return;
	auto position = fChildren.end();
	if (before != nullptr) {
		// A before that is not a child of this view is ignored, and the new child goes last.
		auto found = std::find(fChildren.begin(), fChildren.end(), before);
		if (found != fChildren.end())
			position = found;
	}
	fChildren.insert(position, child);
	child->fParent = this;
	if (window != nullptr) {
		// The whole subtree knows its window before the first hook runs. A hook may remove the
		// child again, hence the check of its parent before invalidating.
		child->_Attach(window);
		child->_CallAttached();
		if (child->fParent == this && !child->IsHidden())
			child->_InvalidateInWindow(child->_VisibleInWindow());
		window->Unlock();
	}
}

// Takes the child out of the tree without deleting it; from then on it belongs to the caller.
// False means that it was not a child of this view.
bool BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fParent != this)
		return false;
	BWindow* window = fWindow;
	bool locked = window != nullptr && window->Lock();
	if (window != nullptr && locked) {
		// The area has to be worked out while the child is still attached: it depends on the
		// parent chain and needs the window to be reported to.
		if (!child->IsHidden())
			child->_InvalidateInWindow(child->_VisibleInWindow());
		child->_CallDetached();
		child->_Detach();
	}
	// Looked up only now, because the hooks above may have changed the list.
	auto found = std::find(fChildren.begin(), fChildren.end(), child);
	if (found != fChildren.end())
		fChildren.erase(found);
	child->fParent = nullptr;
	if (locked)
		window->Unlock();
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}

int32 BView::CountChildren() const { return (int32)fChildren.size(); }

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= (int32)fChildren.size())
		return nullptr;
	return fChildren[index];
}

BView* BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	auto& list = fParent->fChildren;
	auto it = std::find(list.begin(), list.end(), this);
	if (it == list.end() || ++it == list.end())
		return nullptr;
	return *it;
}

BView* BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	// The position is searched for in the parent's list, as views do not store their index; the
	// cost grows with the number of siblings.
	auto& list = fParent->fChildren;
	auto it = std::find(list.begin(), list.end(), this);
	if (it == list.end() || it == list.begin())
		return nullptr;
	return *(it - 1);
}

BView* BView::Parent() const
{
	// A view placed directly in the window has the window's top view as fParent, but callers are
	// told it has no parent. Internal walks use fParent and so include the top view.
	if (fParent != nullptr && fWindow != nullptr && fParent == fWindow->_TopView())
		return nullptr;
	return fParent;
}

BWindow* BView::Window() const { return fWindow; }

BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// Searches depth first, this view before its children, so of several views with the same name
	// the first in that order is found.
	if (strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

void BView::_Attach(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	for (BView* child : fChildren)
		child->_Attach(window);
}

void BView::_CallAttached()
{
	// Each view's AttachedToWindow before its children's; AllAttached after
	// all of them, children first.
	if (fWindow == nullptr)
		return;
	AttachedToWindow();
	// Goes by index and asks for the size each time, because a hook may add or remove children,
	// which would invalidate an iterator.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_CallAttached();
	// A hook may also have taken this view out of its window.
	if (fWindow != nullptr)
		AllAttached();
}

void BView::_CallDetached()
{
	if (fWindow == nullptr)
		return;
	// Runs while fWindow is still set, so the hooks can use Window(); _Detach clears it
	// afterwards.
	DetachedFromWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_CallDetached();
	AllDetached();
}

void BView::_Detach()
{
	// Works from the leaves up. Each view signs off from the window before its own pointer is
	// cleared, since both calls need it.
	for (BView* child : fChildren)
		child->_Detach();
	if (fWindow != nullptr) {
		fWindow->_ViewRemoved(this);
		fWindow->RemoveHandler(this);
	}
	fWindow = nullptr;
}

// ---- geometry ----

BRect BView::Frame() const { return fFrame; }

BRect BView::Bounds() const
{
	// The frame's size placed at the scroll position: a frame from 10 to 109 scrolled to x 50 has
	// bounds from 50 to 149.
	return BRect(fOrigin.x, fOrigin.y, fOrigin.x + fFrame.Width(), fOrigin.y + fFrame.Height());
}

BPoint BView::_OffsetInWindow() const
{
	BPoint offset;
	// The sum is what turns view into window coordinates. A view at x 10, scrolled to 50, in an
	// unscrolled parent at 20 gives 10 - 50 + 20 = -20, so its x 50 lies at 30 in the window.
	for (const BView* v = this; v != nullptr; v = v->fParent)
		offset += v->fFrame.LeftTop() - v->fOrigin;
	return offset;
}

BRect BView::_VisibleInWindow() const
{
	// The frame in window coordinates, cut by every ancestor's.
	BRect visible = Bounds().OffsetByCopy(_OffsetInWindow());
	// A view scrolled or moved out of an ancestor ends up with an invalid rect, which
	// _InvalidateInWindow ignores.
	for (const BView* v = fParent; v != nullptr; v = v->fParent)
		visible = visible & v->Bounds().OffsetByCopy(v->_OffsetInWindow());
	return visible;
}

void BView::_InvalidateInWindow(BRect windowRect)
{
	if (fWindow != nullptr && windowRect.IsValid())
		fWindow->_Invalidate(windowRect);
}

void BView::_MovedOrResized(BPoint oldPosition, float oldWidth, float oldHeight)
{
	if (fWindow == nullptr)
		return;
	// The hooks run after the frame has its new value and just for views with B_FRAME_EVENTS.
	// Moving and resizing are told apart by comparing with the old values.
	if (fFrame.LeftTop() != oldPosition && (fFlags & B_FRAME_EVENTS))
		FrameMoved(fFrame.LeftTop());
	if ((fFrame.Width() != oldWidth || fFrame.Height() != oldHeight) && (fFlags & B_FRAME_EVENTS))
		FrameResized(fFrame.Width(), fFrame.Height());
}

void BView::MoveBy(float dx, float dy)
{
	if (dx == 0 && dy == 0)
		return;
	BWindow* window = fWindow;
	if (window != nullptr && !window->Lock())
		return;
	// Measured before the frame changes: the area left behind has to be painted again as well as
	// the new one.
	BRect before = _VisibleInWindow();
	BPoint oldPosition = fFrame.LeftTop();
	fFrame.OffsetBy(dx, dy);
	if (window != nullptr && !IsHidden()) {
		_InvalidateInWindow(before);
		_InvalidateInWindow(_VisibleInWindow());
	}
	_MovedOrResized(oldPosition, fFrame.Width(), fFrame.Height());
	if (window != nullptr)
		window->Unlock();
}

void BView::MoveTo(BPoint where) { MoveBy(where.x - fFrame.left, where.y - fFrame.top); }
void BView::MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }

void BView::ResizeBy(float dx, float dy)
{
	if (dx == 0 && dy == 0)
		return;
	BWindow* window = fWindow;
	if (window != nullptr && !window->Lock())
		return;
	BRect before = _VisibleInWindow();
	float oldWidth = fFrame.Width(), oldHeight = fFrame.Height();
	fFrame.right += dx;
	fFrame.bottom += dy;
	// Children adapt before this view's FrameResized is called, so a layout done in that hook
	// starts from their new frames.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_ParentResized(dx, dy);
	if (window != nullptr && !IsHidden()) {
		_InvalidateInWindow(before);
		_InvalidateInWindow(_VisibleInWindow());
	}
	_MovedOrResized(fFrame.LeftTop(), oldWidth, oldHeight);
	if (window != nullptr)
		window->Unlock();
}

void BView::ResizeTo(float width, float height)
{
	ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void BView::_ParentResized(float dx, float dy)
{
	// Each side of the frame has a four-bit rule: 2 takes the parent's whole change, 3 takes half,
	// and others stay put. From the top, the bits are for left, top, right and bottom. If the
	// parent grows by 20, a left rule of 1 with a right rule of 2 makes the view 20 wider; 2 on
	// both sides moves it by 20 at the same width.
	auto shift = [](uint32 rule, float delta) -> float {
		switch (rule) {
			case 2: return delta;
			case 3: return delta / 2;
			default: return 0;
		}
	};
	uint32 mode = fResizingMode;
	BRect frame = fFrame;
	frame.left += shift((mode >> 12) & 0xf, dx);
	frame.top += shift((mode >> 8) & 0xf, dy);
	frame.right += shift((mode >> 4) & 0xf, dx);
	frame.bottom += shift(mode & 0xf, dy);
	if (frame == fFrame)
		return;
	BPoint oldPosition = fFrame.LeftTop();
	float oldWidth = fFrame.Width(), oldHeight = fFrame.Height();
	fFrame = frame;
	// The children get this view's own change in size, not the parent's; a view that merely moved
	// leaves them as they are. Nothing is locked or invalidated here, as ResizeBy does that for
	// the area as a whole.
	float dw = fFrame.Width() - oldWidth, dh = fFrame.Height() - oldHeight;
	if (dw != 0 || dh != 0) {
		for (size_t i = 0; i < fChildren.size(); i++)
			fChildren[i]->_ParentResized(dw, dh);
	}
	_MovedOrResized(oldPosition, oldWidth, oldHeight);
}

void BView::SetResizingMode(uint32 mode) { fResizingMode = mode; }
uint32 BView::ResizingMode() const { return fResizingMode; }

void BView::SetFlags(uint32 flags)
{
	uint32 old = fFlags;
	fFlags = flags;
	// The exclusive or shows whether B_WILL_DRAW itself has changed; other flags cause no redraw.
	if (fWindow != nullptr && ((old ^ flags) & B_WILL_DRAW))
		Invalidate();
}

uint32 BView::Flags() const { return fFlags; }

void BView::ScrollTo(BPoint where)
{
	// Besides saving work, this ends the exchange if a scroll bar told of the move below calls
	// back with the same position.
	if (where == fOrigin)
		return;
	BWindow* window = fWindow;
	if (window != nullptr && !window->Lock())
		return;
	fOrigin = where;
	if (window != nullptr && !IsHidden())
		_InvalidateInWindow(_VisibleInWindow());
	for (int i = 0; i < 2; i++) {
		if (fScrollBarViews[i] != nullptr)
			fScrollBarViews[i]->_ScrollTargetMoved(this, where);
	}
	if (window != nullptr)
		window->Unlock();
}

void BView::ScrollBy(float dx, float dy) { ScrollTo(BPoint(fOrigin.x + dx, fOrigin.y + dy)); }

BScrollBar* BView::ScrollBar(orientation posture) const
{
	// The value is checked before it serves as an index into the two-element array.
	return posture == B_HORIZONTAL || posture == B_VERTICAL ? fScrollBars[posture] : nullptr;
}

void BView::_SetScrollBar(orientation posture, BScrollBar* bar, BView* barView)
{
	if (posture != B_HORIZONTAL && posture != B_VERTICAL)
		return;
	fScrollBars[posture] = bar;
	fScrollBarViews[posture] = barView;
}

BView* BView::_ScrollBarView(orientation posture) const
{
	return posture == B_HORIZONTAL || posture == B_VERTICAL ? fScrollBarViews[posture] : nullptr;
}

// ---- conversions ----

BPoint BView::ConvertToParent(BPoint point) const { return point - fOrigin + fFrame.LeftTop(); }
void BView::ConvertToParent(BPoint* point) const { *point = ConvertToParent(*point); }
BRect BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.left - fOrigin.x, fFrame.top - fOrigin.y);
}
void BView::ConvertToParent(BRect* rect) const { *rect = ConvertToParent(*rect); }
BPoint BView::ConvertFromParent(BPoint point) const { return point - fFrame.LeftTop() + fOrigin; }
void BView::ConvertFromParent(BPoint* point) const { *point = ConvertFromParent(*point); }
BRect BView::ConvertFromParent(BRect rect) const
{
	return rect.OffsetByCopy(fOrigin.x - fFrame.left, fOrigin.y - fFrame.top);
}
void BView::ConvertFromParent(BRect* rect) const { *rect = ConvertFromParent(*rect); }

BPoint BView::ConvertToScreen(BPoint point) const
{
	if (fWindow == nullptr)
		return point;
	return fWindow->ConvertToScreen(point + _OffsetInWindow());
}
void BView::ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
BRect BView::ConvertToScreen(BRect rect) const
{
	// The conversion is a plain shift, so where the origin lands is the offset for the whole rect
	// and its size is kept.
	BPoint delta = ConvertToScreen(B_ORIGIN);
	return rect.OffsetByCopy(delta.x, delta.y);
}
void BView::ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }
BPoint BView::ConvertFromScreen(BPoint point) const
{
	if (fWindow == nullptr)
		return point;
	return fWindow->ConvertFromScreen(point) - _OffsetInWindow();
}
void BView::ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }
BRect BView::ConvertFromScreen(BRect rect) const
{
	BPoint delta = ConvertFromScreen(B_ORIGIN);
	return rect.OffsetByCopy(delta.x, delta.y);
}
void BView::ConvertFromScreen(BRect* rect) const { *rect = ConvertFromScreen(*rect); }

// ---- visibility and focus ----

void BView::Hide()
{
	BWindow* window = fWindow;
	if (window != nullptr && !window->Lock())
		return;
	// Hide calls nest: two of them need two calls of Show, and just the first changes what is
	// seen. The parent is asked whether it is hidden because this view's own level has already
	// gone up.
	if (fHideLevel++ == 0 && window != nullptr) {
		bool ancestorsShown = fParent == nullptr || !fParent->IsHidden();
		if (ancestorsShown)
			_InvalidateInWindow(_VisibleInWindow());
	}
	if (window != nullptr)
		window->Unlock();
}

void BView::Show()
{
	// A Show too many is ignored, so the level does not fall below 0 and swallow the next Hide.
	if (fHideLevel == 0)
		return;
	BWindow* window = fWindow;
	if (window != nullptr && !window->Lock())
		return;
	// Nothing is redrawn while an ancestor or the window is still hidden.
	if (--fHideLevel == 0 && window != nullptr && !IsHidden())
		_InvalidateInWindow(_VisibleInWindow());
	if (window != nullptr)
		window->Unlock();
}

bool BView::IsHidden() const
{
	for (const BView* v = this; v != nullptr; v = v->fParent) {
		if (v->fHideLevel > 0)
			return true;
	}
	return fWindow != nullptr && fWindow->IsHidden();
}

bool BView::IsHidden(const BView* lookingFrom) const
{
	// Stops before lookingFrom, so neither the hide level of that view nor the window's state
	// counts. With nullptr the whole parent chain is checked.
	for (const BView* v = this; v != nullptr && v != lookingFrom; v = v->fParent) {
		if (v->fHideLevel > 0)
			return true;
	}
	return false;
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == nullptr)
		return;
	if (focus) {
		// Giving the focus up works just for the view that has it, so a stray MakeFocus(false)
		// does not take it from another.
		if (fWindow->CurrentFocus() != this)
			fWindow->_SetFocus(this);
	} else if (fWindow->CurrentFocus() == this) {
		fWindow->_SetFocus(nullptr);
	}
}

bool BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

// ---- input ----

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue)
{
	BPoint where;
	uint32 held = 0;
	if (fWindow != nullptr) {
		// The window reports the position in its own coordinates; the offset below turns it into
		// this view's, scrolling included. Without a window no button is reported as held.
		fWindow->_GetMouse(&where, &held);
		where -= _OffsetInWindow();
	}
	if (location != nullptr)
		*location = where;
	if (buttons != nullptr)
		*buttons = held;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	if (fWindow == nullptr)
		return B_NO_INIT;
	fMouseMask = mask;
	if (mask & B_POINTER_EVENTS)
		fWindow->fCaptureView = this;
	return B_OK;
}

status_t BView::SetEventMask(uint32 mask, uint32 options)
{
	fEventMask = mask;
	return B_OK;
}

uint32 BView::EventMask() const { return fEventMask; }

// ---- colours and state ----

void BView::SetViewColor(rgb_color color)
{
	if (color == fViewColor)
		return;
	fViewColor = color;
	if (fWindow != nullptr)
		Invalidate();
}

void BView::SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a) { SetViewColor(make_color(r, g, b, a)); }
rgb_color BView::ViewColor() const { return fViewColor; }
// High and low colour act on later drawing calls, so nothing is invalidated here, unlike in
// SetViewColor.
void BView::SetHighColor(rgb_color color) { fState->high = color; }
void BView::SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a) { fState->high = make_color(r, g, b, a); }
rgb_color BView::HighColor() const { return fState->high; }
void BView::SetLowColor(rgb_color color) { fState->low = color; }
void BView::SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a) { fState->low = make_color(r, g, b, a); }
rgb_color BView::LowColor() const { return fState->low; }
void BView::SetDrawingMode(drawing_mode mode) { fState->mode = mode; }
drawing_mode BView::DrawingMode() const { return fState->mode; }

void BView::SetPenSize(float size)
{
	// Only NaN differs from itself; it is ignored and the old size stays. Other values are held
	// between 0 and 1000.
	if (size == size)
		fState->penSize = std::max(0.0f, std::min(size, 1000.0f));
}

float BView::PenSize() const { return fState->penSize; }
void BView::MovePenTo(BPoint point) { fState->pen = point; }
void BView::MovePenTo(float x, float y) { fState->pen = BPoint(x, y); }
void BView::MovePenBy(float dx, float dy) { fState->pen += BPoint(dx, dy); }
BPoint BView::PenLocation() const { return fState->pen; }

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	BFont& mine = fState->font;
	if (mask == B_FONT_ALL) {
		mine = *font;
	} else {
		if (mask & B_FONT_FAMILY_AND_STYLE) {
			mine.fFamily = font->fFamily;
			mine.fStyle = font->fStyle;
			mine.fFace = font->fFace;
		}
		if (mask & B_FONT_SIZE)
			mine.fSize = font->fSize;
		if (mask & B_FONT_SHEAR)
			mine.fShear = font->fShear;
		if (mask & B_FONT_ROTATION)
			mine.fRotation = font->fRotation;
		if (mask & B_FONT_SPACING)
			mine.fSpacing = font->fSpacing;
		if (mask & B_FONT_FACE) {
			mine.fFace = font->fFace;
			mine.fStyle = font->fStyle;
		}
		if (mask & B_FONT_FLAGS)
			mine.fFlags = font->fFlags;
		// The fields were written directly, not through the font's setters, so it is told once
		// after the last of them.
		mine._Changed();
	}
}

void BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fState->font;
}

void BView::SetFontSize(float size) { fState->font.SetSize(size); }
void BView::GetFontHeight(font_height* height) const { fState->font.GetHeight(height); }
float BView::StringWidth(const char* string) const { return fState->font.StringWidth(string); }
float BView::StringWidth(const char* string, int32 length) const
{
	return fState->font.StringWidth(string, length);
}

void BView::PushState()
{
	// Stores a full copy and goes on with the current state, so nothing changes until the next
	// setter. Colours, font, pen and clip all come back with PopState.
	fStateStack.push_back(std::make_unique<ViewState>(*fState));
}

void BView::PopState()
{
	// A PopState without its PushState does nothing.
	if (fStateStack.empty())
		return;
	fState = std::move(fStateStack.back());
	fStateStack.pop_back();
	// The restored state may have another clip than the one last applied, so the target is marked
	// to apply it afresh.
	if (fTarget != nullptr)
		fTarget->clipApplied = false;
}

void BView::ConstrainClippingRegion(BRegion* region)
{
	if (region == nullptr) {
		fState->hasClip = false;
		fState->clip.MakeEmpty();
	} else {
		// The region is copied and is in view coordinates. An empty one still counts as a clip,
		// with nothing inside; nullptr is what removes the clip.
		fState->hasClip = true;
		fState->clip = *region;
	}
	if (fTarget != nullptr)
		fTarget->clipApplied = false;
}

void BView::GetClippingRegion(BRegion* region) const
{
	if (region == nullptr)
		return;
	// The work is done in window pixels, where the target's region lies, and the result is shifted
	// back into view coordinates at the end.
	BPoint offset = _OffsetInWindow();
	int32 ox = PixelOf(offset.x), oy = PixelOf(offset.y);
	if (fTarget != nullptr) {
		*region = fTarget->base;
	} else {
		region->Set(_VisibleInWindow());
	}
	if (fState->hasClip) {
		BRegion clip(fState->clip);
		clip.OffsetBy(ox, oy);
		region->IntersectWith(&clip);
	}
	region->OffsetBy(-ox, -oy);
}

// ---- drawing ----
//
// Each drawing call sets up the view's target (the painter of the window's
// update, or the window's direct target outside one) and lets a
// ViewPainter draw.

bool BView::_BeginDrawing()
{
	// During a text capture DrawString does the collecting; other drawing calls end here without
	// touching a pixel.
	if (fTextCapture != nullptr)
		return false;
	if (fTarget == nullptr) {
		// Drawing outside an update: allowed with the window locked.
		if (fWindow == nullptr || fWindow->_Painter() == nullptr || !fWindow->IsLocked() || IsHidden())
			return false;
		// Filled in anew for each call, because the view may have moved or scrolled since the last
		// one.
		DrawTarget* direct = fWindow->_Painter()->Direct();
		direct->cr = fWindow->_Painter()->Context();
		direct->origin = _OffsetInWindow();
		direct->base.Set(_VisibleInWindow());
		// Pixel edges are inclusive, hence the - 1: a painter 640 wide has columns 0 to 639.
		direct->base.IntersectWith(clipping_rect{0, 0, fWindow->_Painter()->Width() - 1,
			fWindow->_Painter()->Height() - 1});
		direct->clipApplied = false;
		direct->direct = true;
		fTarget = direct;
	}
	if (!ViewPainter::ApplyClip(fTarget, *fState)) {
		// A failed start gives the direct target back itself, so callers call _EndDrawing just
		// after a true result.
		_EndDrawing();
		return false;
	}
	return true;
}

void BView::_EndDrawing()
{
	// Only a direct target is let go after the call. During a window update fTarget is not direct
	// and stays for the next drawing call.
	if (fTarget != nullptr && fTarget->direct) {
		if (fWindow != nullptr)
			fWindow->_ViewDrewOutsideUpdate(fTarget->effective.Frame());
		ViewPainter::ResetClip(fTarget);
		fTarget->direct = false;
		fTarget = nullptr;
	}
}

void BView::DrawString(const char* string, BPoint location)
{
	DrawString(string, -1, location);
}

void BView::DrawString(const char* string) { DrawString(string, -1, fState->pen); }

void BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, fState->pen);
}

void BView::DrawString(const char* string, int32 length, BPoint location)
{
	if (string == nullptr || length == 0)
		return;
	// A capture takes precedence and ends the call before anything is drawn; recording gathers the
	// same text in fDrawnText and goes on to draw it.
	if (std::string* text = fTextCapture != nullptr ? fTextCapture
			: fRecordingText                        ? &fDrawnText
													: nullptr) {
		// A string below (or above) the last starts a line of its own.
		thread_local float tLastLine = 0;
		// Strings drawn on one baseline are joined by a space: "Name" and "Size" at y 12, then "a"
		// at y 26, give "Name Size" and "a" on the next line.
		if (!text->empty())
			text->append(location.y != tLastLine ? "\n" : " ");
		// A negative length stands for the whole string up to its terminating zero.
		text->append(string, length < 0 ? strlen(string) : (size_t)length);
		tLastLine = location.y;
		if (fTextCapture != nullptr)
			return;
	}
	const kit_private::TextLine* line = kit_private::LayOut(fState->font._Face(), string, length);
	// The pen moves to the end of the string before the check for a target, so it advances even
	// where the view is hidden and nothing appears.
	fState->pen = BPoint(location.x + line->width, location.y);
	if (line->width <= 0 || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).Text(line, location);
	_EndDrawing();
}

void BView::DrawChar(char c) { DrawChar(c, fState->pen); }

void BView::DrawChar(char c, BPoint location)
{
	char text[2] = {c, 0};
	DrawString(text, 1, location);
}

void BView::StrokeLine(BPoint toPoint, const pattern& p) { StrokeLine(fState->pen, toPoint, p); }

void BView::StrokeLine(BPoint start, BPoint end, const pattern& p)
{
	// Set before any check, so a chain of StrokeLine(toPoint) calls carries on from the right
	// place even while nothing can be drawn.
	fState->pen = end;
	// A comparison with itself fails only for NaN; such a line is not passed to the painter.
	if (!(start.x == start.x && start.y == start.y && end.x == end.x && end.y == end.y))
		return;
	if (!_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).StrokeLine(start, end, p);
	_EndDrawing();
}

void BView::StrokeRect(BRect rect, const pattern& p)
{
	// _BeginDrawing has to come last: once it returns true, _EndDrawing must follow, and a later
	// failing test would skip it and leave the direct target in place. The shapes below keep to
	// the same order.
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).StrokeRect(rect, p);
	_EndDrawing();
}

void BView::FillRect(BRect rect, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).FillRect(rect, p);
	_EndDrawing();
}

void BView::FillRegion(BRegion* region, const pattern& p)
{
	if (region == nullptr || region->IsEmpty() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).FillRegion(*region, p);
	_EndDrawing();
}

void BView::InvertRect(BRect rect)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).InvertRect(rect);
	_EndDrawing();
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).RoundRect(rect, xRadius, yRadius, p, false);
	_EndDrawing();
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).RoundRect(rect, xRadius, yRadius, p, true);
	_EndDrawing();
}

void BView::StrokeEllipse(BRect rect, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).Ellipse(rect, p, false);
	_EndDrawing();
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	StrokeEllipse(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::FillEllipse(BRect rect, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).Ellipse(rect, p, true);
	_EndDrawing();
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	FillEllipse(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).Arc(rect, startAngle, arcAngle, p, false);
	_EndDrawing();
}

void BView::FillArc(BRect rect, float startAngle, float arcAngle, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).Arc(rect, startAngle, arcAngle, p, true);
	_EndDrawing();
}

void BView::StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p)
{
	BPoint points[3] = {p1, p2, p3};
	StrokePolygon(points, 3, true, p);
}

void BView::FillTriangle(BPoint p1, BPoint p2, BPoint p3, const pattern& p)
{
	BPoint points[3] = {p1, p2, p3};
	FillPolygon(points, 3, p);
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p)
{
	// Two points still make a line to stroke, while FillPolygon needs three to enclose an area.
	if (points == nullptr || count < 2 || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).StrokePolygon(points, count, closed, p);
	_EndDrawing();
}

void BView::FillPolygon(const BPoint* points, int32 count, const pattern& p)
{
	if (points == nullptr || count < 3 || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).FillPolygon(points, count, p);
	_EndDrawing();
}

void BView::BeginLineArray(int32 count)
{
	if (fLineArray == nullptr)
		fLineArray = new std::vector<LineArrayItem>();
	fLineArray->clear();
	// The count is merely a hint for reserving memory. Lines beyond it are still accepted, and a
	// count out of this range just skips the reservation.
	if (count > 0 && count < 100000)
		fLineArray->reserve(count);
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color)
{
	if (fLineArray == nullptr)
		return;
	fLineArray->push_back(LineArrayItem{start, end, color});
}

void BView::EndLineArray()
{
	if (fLineArray == nullptr)
		return;
	std::vector<LineArrayItem> lines;
	// The lines are taken out before drawing starts, so a second EndLineArray finds none to draw
	// again.
	lines.swap(*fLineArray);
	rgb_color high = fState->high;
	for (const LineArrayItem& line : lines) {
		// StrokeLine takes its colour from the state, so each line's own is put there and the
		// caller's is restored at the end. The pen stays at the end of the last line.
		fState->high = line.color;
		StrokeLine(line.start, line.end);
	}
	fState->high = high;
}

// ---- bitmaps ----

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, B_ORIGIN);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	BRect bounds = bitmap->Bounds();
	// Keeps the bitmap's own size and just moves the target rect to where, whatever the bounds'
	// left top is.
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect dstRect)
{
	if (bitmap == nullptr)
		return;
	DrawBitmap(bitmap, bitmap->Bounds(), dstRect);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect)
{
	if (bitmap == nullptr || !bitmap->IsValid() || bitmap->Bits() == nullptr || !srcRect.IsValid()
		|| !dstRect.IsValid())
		return;
	BRect bounds = bitmap->Bounds();
	int32 width = bounds.IntegerWidth() + 1, height = bounds.IntegerHeight() + 1;
	// The source in pixel rows and columns of the bitmap, inside it.
	clipping_rect src = BRegion::ToPixels(srcRect.OffsetByCopy(-bounds.left, -bounds.top));
	if (!src.IsValid())
		return;
	// Cut to the pixels the bitmap has: for one 10 wide, source columns 5 to 14 leave 5 to 9. The
	// painter gets both the requested and the cut range.
	clipping_rect inside = {std::max(src.left, 0), std::max(src.top, 0), std::min(src.right, width - 1),
		std::min(src.bottom, height - 1)};
	if (!inside.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).DrawBitmap(bitmap, src, inside, dstRect);
	_EndDrawing();
}

void BView::CopyBits(BRect src, BRect dst)
{
	if (!src.IsValid() || !dst.IsValid() || !_BeginDrawing())
		return;
	ViewPainter(fTarget, *fState).CopyBits(src, dst);
	_EndDrawing();
}

// ---- updates ----

void BView::Invalidate(BRect rect)
{
	if (fWindow == nullptr || !rect.IsValid() || IsHidden())
		return;
	// The rect is moved into window coordinates and cut to the part that shows, so a change in a
	// scrolled-out area causes no redraw.
	BRect visible = _VisibleInWindow();
	_InvalidateInWindow(rect.OffsetByCopy(_OffsetInWindow()) & visible);
}

void BView::Invalidate(const BRegion* region)
{
	if (region == nullptr)
		return;
	// Each rect goes through the checks and the cut on its own, so gaps between them are not
	// invalidated by this loop.
	for (int32 i = 0; i < region->CountRects(); i++)
		Invalidate(region->RectAt(i));
}

void BView::Invalidate() { Invalidate(Bounds()); }
void BView::Sync() const {}
void BView::Flush() const {}
