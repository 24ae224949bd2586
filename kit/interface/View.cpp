#include "View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Bitmap.h"
#include "Message.h"
#include "TextEngine.h"
#include "ViewPrivate.h"
#include "Window.h"

using kit_private::DrawTarget;
using kit_private::PixelOf;
using kit_private::ViewState;

struct BView::LineArrayItem {
	BPoint start;
	BPoint end;
	rgb_color color;
};

namespace {

bool SamePattern(const pattern& a, const pattern& b)
{
	return memcmp(a.data, b.data, sizeof(a.data)) == 0;
}

void SetRGB(cairo_t* cr, rgb_color c, double alpha)
{
	cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, alpha);
}

// Operator and colour for drawing a colour in a mode. The low colour is
// needed for B_OP_ERASE.
void SetColorSource(cairo_t* cr, rgb_color color, const ViewState& state)
{
	cairo_operator_t op = CAIRO_OPERATOR_OVER;
	double alpha = 1.0;
	switch (state.mode) {
		case B_OP_BLEND: alpha = 0.5; break;
		case B_OP_ALPHA: alpha = color.alpha / 255.0; break;
		case B_OP_ERASE: color = state.low; break;
		case B_OP_INVERT:
			op = CAIRO_OPERATOR_DIFFERENCE;
			color = make_color(255, 255, 255);
			break;
		case B_OP_ADD: op = CAIRO_OPERATOR_ADD; break;
		case B_OP_SUBTRACT: op = CAIRO_OPERATOR_DIFFERENCE; break;
		case B_OP_MIN: op = CAIRO_OPERATOR_DARKEN; break;
		case B_OP_MAX: op = CAIRO_OPERATOR_LIGHTEN; break;
		default: break;
	}
	cairo_set_operator(cr, op);
	SetRGB(cr, color, alpha);
}

// Sets the source for a pattern; false when nothing would be drawn (the
// low colour is transparent under B_OP_OVER).
bool SetPatternSource(cairo_t* cr, const pattern& p, const ViewState& state)
{
	if (SamePattern(p, B_SOLID_HIGH)) {
		SetColorSource(cr, state.high, state);
		return true;
	}
	if (SamePattern(p, B_SOLID_LOW)) {
		if (state.mode == B_OP_OVER)
			return false;
		SetColorSource(cr, state.low, state);
		return true;
	}
	cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
	uint32* data = (uint32*)cairo_image_surface_get_data(tile);
	int32 stride = cairo_image_surface_get_stride(tile) / 4;
	double alpha = state.mode == B_OP_BLEND ? 0.5 : 1.0;
	auto word = [alpha](rgb_color c) {
		uint32 a = (uint32)(alpha * 255 + 0.5);
		return (a << 24) | ((uint32)(c.red * alpha + 0.5) << 16) | ((uint32)(c.green * alpha + 0.5) << 8)
			| (uint32)(c.blue * alpha + 0.5);
	};
	uint32 high = word(state.high);
	uint32 low = state.mode == B_OP_OVER ? 0 : word(state.low);
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++)
			data[y * stride + x] = (p.data[y] & (0x80 >> x)) ? high : low;
	}
	cairo_surface_mark_dirty(tile);
	cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
	cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
	cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_set_source(cr, source);
	cairo_pattern_destroy(source);
	cairo_surface_destroy(tile);
	return true;
}

bool Disjoint(const clipping_rect& a, const clipping_rect& b)
{
	return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name),
	  fFrame(frame),
	  fResizingMode(resizingMode),
	  fFlags(flags),
	  fParent(NULL),
	  fWindow(NULL),
	  fHideLevel(0),
	  fViewColor(make_color(255, 255, 255)),
	  fEventMask(0),
	  fMouseMask(0),
	  fScrollBars{NULL, NULL},
	  fScrollBarViews{NULL, NULL},
	  fState(new ViewState()),
	  fTarget(NULL),
	  fLineArray(NULL)
{
	fState->font = *be_plain_font;
}

BView::~BView()
{
	// Scroll bars keep a pointer to their target: tell them it is gone.
	for (int i = 0; i < 2; i++) {
		if (fScrollBarViews[i] != NULL && fScrollBarViews[i] != this)
			fScrollBarViews[i]->_ScrollTargetMoved(NULL, fOrigin);
	}
	if (fParent != NULL)
		fParent->RemoveChild(this);
	else if (fWindow != NULL) {
		// The window's own top view.
		_CallDetached();
		_Detach();
	}
	for (BView* child : fChildren) {
		child->fParent = NULL;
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
	if (fWindow == NULL || bytes == NULL || numBytes < 1 || bytes[0] != B_TAB)
		return;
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
		BView* bar = fScrollBarViews[B_VERTICAL] != NULL ? fScrollBarViews[B_VERTICAL]
			: fScrollBarViews[B_HORIZONTAL];
		if (bar != NULL && bar != this) {
			bar->MessageReceived(message);
			return;
		}
		BView* parent = Parent();
		if (parent != NULL) {
			parent->MessageReceived(message);
			return;
		}
	}
	BHandler::MessageReceived(message);
}

void BView::GetPreferredSize(float* width, float* height)
{
	if (width != NULL)
		*width = fFrame.Width();
	if (height != NULL)
		*height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
	float width = fFrame.Width(), height = fFrame.Height();
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

// ---- the tree ----

void BView::AddChild(BView* child, BView* before)
{
	if (child == NULL || child == this) {
		printf("BView::AddChild: refused a %s child\n", child == NULL ? "NULL" : "self as");
		return;
	}
	if (child->fParent != NULL || child->fWindow != NULL) {
		printf("BView::AddChild: \"%s\" already has a parent\n", child->Name());
		return;
	}
	for (BView* up = this; up != NULL; up = up->fParent) {
		if (up == child) {
			printf("BView::AddChild: \"%s\" would contain itself\n", child->Name());
			return;
		}
	}
	BWindow* window = fWindow;
	if (window != NULL && !window->Lock())
		return;
	auto position = fChildren.end();
	if (before != NULL) {
		auto found = std::find(fChildren.begin(), fChildren.end(), before);
		if (found != fChildren.end())
			position = found;
	}
	fChildren.insert(position, child);
	child->fParent = this;
	if (window != NULL) {
		child->_Attach(window);
		child->_CallAttached();
		if (child->fParent == this && !child->IsHidden())
			child->_InvalidateInWindow(child->_VisibleInWindow());
		window->Unlock();
	}
}

bool BView::RemoveChild(BView* child)
{
	if (child == NULL || child->fParent != this)
		return false;
	BWindow* window = fWindow;
	bool locked = window != NULL && window->Lock();
	if (window != NULL && locked) {
		if (!child->IsHidden())
			child->_InvalidateInWindow(child->_VisibleInWindow());
		child->_CallDetached();
		child->_Detach();
	}
	auto found = std::find(fChildren.begin(), fChildren.end(), child);
	if (found != fChildren.end())
		fChildren.erase(found);
	child->fParent = NULL;
	if (locked)
		window->Unlock();
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != NULL && fParent->RemoveChild(this);
}

int32 BView::CountChildren() const { return (int32)fChildren.size(); }

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= (int32)fChildren.size())
		return NULL;
	return fChildren[index];
}

BView* BView::NextSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& list = fParent->fChildren;
	auto it = std::find(list.begin(), list.end(), this);
	if (it == list.end() || ++it == list.end())
		return NULL;
	return *it;
}

BView* BView::PreviousSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& list = fParent->fChildren;
	auto it = std::find(list.begin(), list.end(), this);
	if (it == list.end() || it == list.begin())
		return NULL;
	return *(it - 1);
}

BView* BView::Parent() const
{
	if (fParent != NULL && fWindow != NULL && fParent == fWindow->_TopView())
		return NULL;
	return fParent;
}

BWindow* BView::Window() const { return fWindow; }

BView* BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	if (strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return NULL;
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
	if (fWindow == NULL)
		return;
	AttachedToWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_CallAttached();
	if (fWindow != NULL)
		AllAttached();
}

void BView::_CallDetached()
{
	if (fWindow == NULL)
		return;
	DetachedFromWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_CallDetached();
	AllDetached();
}

void BView::_Detach()
{
	for (BView* child : fChildren)
		child->_Detach();
	if (fWindow != NULL) {
		fWindow->_ViewRemoved(this);
		fWindow->RemoveHandler(this);
	}
	fWindow = NULL;
}

// ---- geometry ----

BRect BView::Frame() const { return fFrame; }

BRect BView::Bounds() const
{
	return BRect(fOrigin.x, fOrigin.y, fOrigin.x + fFrame.Width(), fOrigin.y + fFrame.Height());
}

BPoint BView::_OffsetInWindow() const
{
	BPoint offset;
	for (const BView* v = this; v != NULL; v = v->fParent)
		offset += v->fFrame.LeftTop() - v->fOrigin;
	return offset;
}

BRect BView::_VisibleInWindow() const
{
	// The frame in window coordinates, cut by every ancestor's.
	BRect visible = Bounds().OffsetByCopy(_OffsetInWindow());
	for (const BView* v = fParent; v != NULL; v = v->fParent)
		visible = visible & v->Bounds().OffsetByCopy(v->_OffsetInWindow());
	return visible;
}

void BView::_InvalidateInWindow(BRect windowRect)
{
	if (fWindow != NULL && windowRect.IsValid())
		fWindow->_Invalidate(windowRect);
}

void BView::_MovedOrResized(BPoint oldPosition, float oldWidth, float oldHeight)
{
	if (fWindow == NULL)
		return;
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
	if (window != NULL && !window->Lock())
		return;
	BRect before = _VisibleInWindow();
	BPoint oldPosition = fFrame.LeftTop();
	fFrame.OffsetBy(dx, dy);
	if (window != NULL && !IsHidden()) {
		_InvalidateInWindow(before);
		_InvalidateInWindow(_VisibleInWindow());
	}
	_MovedOrResized(oldPosition, fFrame.Width(), fFrame.Height());
	if (window != NULL)
		window->Unlock();
}

void BView::MoveTo(BPoint where) { MoveBy(where.x - fFrame.left, where.y - fFrame.top); }
void BView::MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }

void BView::ResizeBy(float dx, float dy)
{
	if (dx == 0 && dy == 0)
		return;
	BWindow* window = fWindow;
	if (window != NULL && !window->Lock())
		return;
	BRect before = _VisibleInWindow();
	float oldWidth = fFrame.Width(), oldHeight = fFrame.Height();
	fFrame.right += dx;
	fFrame.bottom += dy;
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_ParentResized(dx, dy);
	if (window != NULL && !IsHidden()) {
		_InvalidateInWindow(before);
		_InvalidateInWindow(_VisibleInWindow());
	}
	_MovedOrResized(fFrame.LeftTop(), oldWidth, oldHeight);
	if (window != NULL)
		window->Unlock();
}

void BView::ResizeTo(float width, float height)
{
	ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void BView::_ParentResized(float dx, float dy)
{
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
	if (fWindow != NULL && ((old ^ flags) & B_WILL_DRAW))
		Invalidate();
}

uint32 BView::Flags() const { return fFlags; }

void BView::ScrollTo(BPoint where)
{
	if (where == fOrigin)
		return;
	BWindow* window = fWindow;
	if (window != NULL && !window->Lock())
		return;
	fOrigin = where;
	if (window != NULL && !IsHidden())
		_InvalidateInWindow(_VisibleInWindow());
	for (int i = 0; i < 2; i++) {
		if (fScrollBarViews[i] != NULL)
			fScrollBarViews[i]->_ScrollTargetMoved(this, where);
	}
	if (window != NULL)
		window->Unlock();
}

void BView::ScrollBy(float dx, float dy) { ScrollTo(BPoint(fOrigin.x + dx, fOrigin.y + dy)); }

BScrollBar* BView::ScrollBar(orientation posture) const
{
	return posture == B_HORIZONTAL || posture == B_VERTICAL ? fScrollBars[posture] : NULL;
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
	return posture == B_HORIZONTAL || posture == B_VERTICAL ? fScrollBarViews[posture] : NULL;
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
	if (fWindow == NULL)
		return point;
	return fWindow->ConvertToScreen(point + _OffsetInWindow());
}
void BView::ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
BRect BView::ConvertToScreen(BRect rect) const
{
	BPoint delta = ConvertToScreen(B_ORIGIN);
	return rect.OffsetByCopy(delta.x, delta.y);
}
void BView::ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }
BPoint BView::ConvertFromScreen(BPoint point) const
{
	if (fWindow == NULL)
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
	if (window != NULL && !window->Lock())
		return;
	if (fHideLevel++ == 0 && window != NULL) {
		bool ancestorsShown = fParent == NULL || !fParent->IsHidden();
		if (ancestorsShown)
			_InvalidateInWindow(_VisibleInWindow());
	}
	if (window != NULL)
		window->Unlock();
}

void BView::Show()
{
	if (fHideLevel == 0)
		return;
	BWindow* window = fWindow;
	if (window != NULL && !window->Lock())
		return;
	if (--fHideLevel == 0 && window != NULL && !IsHidden())
		_InvalidateInWindow(_VisibleInWindow());
	if (window != NULL)
		window->Unlock();
}

bool BView::IsHidden() const
{
	for (const BView* v = this; v != NULL; v = v->fParent) {
		if (v->fHideLevel > 0)
			return true;
	}
	return fWindow != NULL && fWindow->IsHidden();
}

bool BView::IsHidden(const BView* lookingFrom) const
{
	for (const BView* v = this; v != NULL && v != lookingFrom; v = v->fParent) {
		if (v->fHideLevel > 0)
			return true;
	}
	return false;
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == NULL)
		return;
	if (focus) {
		if (fWindow->CurrentFocus() != this)
			fWindow->_SetFocus(this);
	} else if (fWindow->CurrentFocus() == this) {
		fWindow->_SetFocus(NULL);
	}
}

bool BView::IsFocus() const
{
	return fWindow != NULL && fWindow->CurrentFocus() == this;
}

// ---- input ----

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue)
{
	BPoint where;
	uint32 held = 0;
	if (fWindow != NULL) {
		fWindow->_GetMouse(&where, &held);
		where -= _OffsetInWindow();
	}
	if (location != NULL)
		*location = where;
	if (buttons != NULL)
		*buttons = held;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	if (fWindow == NULL)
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
	if (fWindow != NULL)
		Invalidate();
}

void BView::SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a) { SetViewColor(make_color(r, g, b, a)); }
rgb_color BView::ViewColor() const { return fViewColor; }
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
	if (font == NULL)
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
		mine._Changed();
	}
}

void BView::GetFont(BFont* font) const
{
	if (font != NULL)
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
	fStateStack.push_back(std::make_unique<ViewState>(*fState));
}

void BView::PopState()
{
	if (fStateStack.empty())
		return;
	fState = std::move(fStateStack.back());
	fStateStack.pop_back();
	if (fTarget != NULL)
		fTarget->clipApplied = false;
}

void BView::ConstrainClippingRegion(BRegion* region)
{
	if (region == NULL) {
		fState->hasClip = false;
		fState->clip.MakeEmpty();
	} else {
		fState->hasClip = true;
		fState->clip = *region;
	}
	if (fTarget != NULL)
		fTarget->clipApplied = false;
}

void BView::GetClippingRegion(BRegion* region) const
{
	if (region == NULL)
		return;
	BPoint offset = _OffsetInWindow();
	int32 ox = PixelOf(offset.x), oy = PixelOf(offset.y);
	if (fTarget != NULL) {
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

bool BView::_BeginDrawing()
{
	if (fTarget == NULL) {
		// Drawing outside an update: allowed with the window locked.
		if (fWindow == NULL || fWindow->_Painter() == NULL || !fWindow->IsLocked() || IsHidden())
			return false;
		DrawTarget* direct = fWindow->_Painter()->Direct();
		direct->cr = fWindow->_Painter()->Context();
		direct->origin = _OffsetInWindow();
		direct->base.Set(_VisibleInWindow());
		direct->base.IntersectWith(clipping_rect{0, 0, fWindow->_Painter()->Width() - 1,
			fWindow->_Painter()->Height() - 1});
		direct->clipApplied = false;
		direct->direct = true;
		fTarget = direct;
	}
	DrawTarget* t = fTarget;
	if (!t->clipApplied) {
		t->effective = t->base;
		if (fState->hasClip) {
			BRegion clip(fState->clip);
			clip.OffsetBy(PixelOf(t->origin.x), PixelOf(t->origin.y));
			t->effective.IntersectWith(&clip);
		}
		cairo_reset_clip(t->cr);
		for (int32 i = 0; i < t->effective.CountRects(); i++) {
			clipping_rect c = t->effective.RectAtInt(i);
			cairo_rectangle(t->cr, c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1);
		}
		cairo_clip(t->cr);
		t->clipApplied = true;
	}
	if (t->effective.IsEmpty()) {
		_EndDrawing();
		return false;
	}
	cairo_new_path(t->cr);
	return true;
}

void BView::_EndDrawing()
{
	if (fTarget != NULL && fTarget->direct) {
		if (fWindow != NULL)
			fWindow->_ViewDrewOutsideUpdate(fTarget->effective.Frame());
		cairo_reset_clip(fTarget->cr);
		fTarget->direct = false;
		fTarget = NULL;
	}
}

void BView::_ApplyPattern(const pattern& p, bool forText)
{
	if (forText)
		SetColorSource(fTarget->cr, fState->high, *fState);
	else
		SetPatternSource(fTarget->cr, p, *fState);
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
	if (string == NULL || length == 0)
		return;
	const kit_private::TextLine* line = kit_private::LayOut(fState->font._Face(), string, length);
	fState->pen = BPoint(location.x + line->width, location.y);
	if (line->width <= 0 || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	int32 x = PixelOf(location.x + t->origin.x), y = PixelOf(location.y + t->origin.y);
	font_height height;
	fState->font.GetHeight(&height);
	clipping_rect box = {x - 2, (int32)floorf(y - height.ascent) - 2, x + (int32)ceilf(line->width) + 2,
		(int32)ceilf(y + height.descent) + 2};
	if (!Disjoint(box, t->effective.FrameInt())) {
		_ApplyPattern(B_SOLID_HIGH, true);
		// The baseline runs through the middle of pixel row y, so letters
		// stand on that row: their lowest ink is in row y.
		kit_private::DrawLine(t->cr, line, x, y + 1);
	}
	_EndDrawing();
}

void BView::DrawChar(char c) { DrawChar(c, fState->pen); }

void BView::DrawChar(char c, BPoint location)
{
	char text[2] = {c, 0};
	DrawString(text, 1, location);
}

namespace {

// Pixel rectangle of a one-pixel line, or invalid when the line is not
// horizontal or vertical.
clipping_rect StraightLine(BPoint a, BPoint b)
{
	int32 ax = PixelOf(a.x), ay = PixelOf(a.y), bx = PixelOf(b.x), by = PixelOf(b.y);
	if (ax != bx && ay != by)
		return clipping_rect{0, 0, -1, -1};
	return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

void FillPixels(cairo_t* cr, clipping_rect c)
{
	cairo_rectangle(cr, c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1);
}

} // namespace

void BView::StrokeLine(BPoint toPoint, const pattern& p) { StrokeLine(fState->pen, toPoint, p); }

void BView::StrokeLine(BPoint start, BPoint end, const pattern& p)
{
	fState->pen = end;
	if (!(start.x == start.x && start.y == start.y && end.x == end.x && end.y == end.y))
		return;
	if (!_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	cairo_t* cr = t->cr;
	BPoint a = start + t->origin, b = end + t->origin;
	float size = fState->penSize;
	clipping_rect straight = StraightLine(a, b);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	if (size <= 1.5f && straight.IsValid()) {
		// Horizontal and vertical lines are exact pixel runs.
		FillPixels(cr, straight);
		if (SetPatternSource(cr, p, *fState))
			cairo_fill(cr);
	} else {
		cairo_move_to(cr, PixelOf(a.x) + 0.5, PixelOf(a.y) + 0.5);
		cairo_line_to(cr, PixelOf(b.x) + 0.5, PixelOf(b.y) + 0.5);
		cairo_set_line_width(cr, std::max(1.0f, size));
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
		if (SetPatternSource(cr, p, *fState))
			cairo_stroke(cr);
	}
	cairo_new_path(cr);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
	_EndDrawing();
}

void BView::StrokeRect(BRect rect, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	cairo_t* cr = t->cr;
	clipping_rect c = BRegion::ToPixels(rect.OffsetByCopy(t->origin));
	float size = fState->penSize;
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	if (size <= 1.5f) {
		FillPixels(cr, {c.left, c.top, c.right, c.top});
		if (c.bottom > c.top)
			FillPixels(cr, {c.left, c.bottom, c.right, c.bottom});
		if (c.bottom - c.top > 1) {
			FillPixels(cr, {c.left, c.top + 1, c.left, c.bottom - 1});
			if (c.right > c.left)
				FillPixels(cr, {c.right, c.top + 1, c.right, c.bottom - 1});
		}
		if (SetPatternSource(cr, p, *fState))
			cairo_fill(cr);
	} else {
		cairo_rectangle(cr, c.left + 0.5, c.top + 0.5, c.right - c.left, c.bottom - c.top);
		cairo_set_line_width(cr, size);
		cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
		if (SetPatternSource(cr, p, *fState))
			cairo_stroke(cr);
	}
	cairo_new_path(cr);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
	_EndDrawing();
}

void BView::FillRect(BRect rect, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	clipping_rect c = BRegion::ToPixels(rect.OffsetByCopy(t->origin));
	if (c.IsValid() && !Disjoint(c, t->effective.FrameInt()) && SetPatternSource(t->cr, p, *fState)) {
		FillPixels(t->cr, c);
		cairo_fill(t->cr);
	}
	_EndDrawing();
}

void BView::FillRegion(BRegion* region, const pattern& p)
{
	if (region == NULL || region->IsEmpty() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	int32 ox = PixelOf(t->origin.x), oy = PixelOf(t->origin.y);
	for (int32 i = 0; i < region->CountRects(); i++) {
		clipping_rect c = region->RectAtInt(i);
		FillPixels(t->cr, {c.left + ox, c.top + oy, c.right + ox, c.bottom + oy});
	}
	if (SetPatternSource(t->cr, p, *fState))
		cairo_fill(t->cr);
	cairo_new_path(t->cr);
	_EndDrawing();
}

void BView::InvertRect(BRect rect)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	FillPixels(t->cr, BRegion::ToPixels(rect.OffsetByCopy(t->origin)));
	cairo_set_operator(t->cr, CAIRO_OPERATOR_DIFFERENCE);
	cairo_set_source_rgb(t->cr, 1, 1, 1);
	cairo_fill(t->cr);
	_EndDrawing();
}

namespace {

// The pixel area a rectangle covers, as cairo coordinates (edges of pixels).
struct Area {
	double left, top, right, bottom;
};

Area AreaOf(BRect rect, BPoint origin)
{
	clipping_rect c = BRegion::ToPixels(rect.OffsetByCopy(origin));
	return Area{(double)c.left, (double)c.top, c.right + 1.0, c.bottom + 1.0};
}

void RoundRectPath(cairo_t* cr, Area a, double rx, double ry)
{
	double w = a.right - a.left, h = a.bottom - a.top;
	rx = std::max(0.0, std::min(rx, w / 2));
	ry = std::max(0.0, std::min(ry, h / 2));
	if (rx <= 0 || ry <= 0) {
		cairo_rectangle(cr, a.left, a.top, w, h);
		return;
	}
	auto corner = [cr, rx, ry](double cx, double cy, double from, double to) {
		cairo_save(cr);
		cairo_translate(cr, cx, cy);
		cairo_scale(cr, rx, ry);
		cairo_arc(cr, 0, 0, 1, from, to);
		cairo_restore(cr);
	};
	cairo_new_sub_path(cr);
	corner(a.right - rx, a.top + ry, -M_PI / 2, 0);
	corner(a.right - rx, a.bottom - ry, 0, M_PI / 2);
	corner(a.left + rx, a.bottom - ry, M_PI / 2, M_PI);
	corner(a.left + rx, a.top + ry, M_PI, 3 * M_PI / 2);
	cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, Area a)
{
	double rx = (a.right - a.left) / 2, ry = (a.bottom - a.top) / 2;
	if (rx <= 0 || ry <= 0)
		return;
	cairo_save(cr);
	cairo_translate(cr, a.left + rx, a.top + ry);
	cairo_scale(cr, rx, ry);
	cairo_new_sub_path(cr);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_restore(cr);
}

Area Inset(Area a, double d)
{
	return Area{a.left + d, a.top + d, a.right - d, a.bottom - d};
}

} // namespace

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	double size = std::max(1.0f, fState->penSize);
	RoundRectPath(t->cr, Inset(AreaOf(rect, t->origin), size / 2), xRadius, yRadius);
	cairo_set_line_width(t->cr, size);
	if (SetPatternSource(t->cr, p, *fState))
		cairo_stroke(t->cr);
	cairo_new_path(t->cr);
	_EndDrawing();
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	RoundRectPath(t->cr, AreaOf(rect, t->origin), xRadius, yRadius);
	if (SetPatternSource(t->cr, p, *fState))
		cairo_fill(t->cr);
	cairo_new_path(t->cr);
	_EndDrawing();
}

void BView::StrokeEllipse(BRect rect, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	double size = std::max(1.0f, fState->penSize);
	EllipsePath(t->cr, Inset(AreaOf(rect, t->origin), size / 2));
	cairo_set_line_width(t->cr, size);
	if (SetPatternSource(t->cr, p, *fState))
		cairo_stroke(t->cr);
	cairo_new_path(t->cr);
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
	DrawTarget* t = fTarget;
	EllipsePath(t->cr, AreaOf(rect, t->origin));
	if (SetPatternSource(t->cr, p, *fState))
		cairo_fill(t->cr);
	cairo_new_path(t->cr);
	_EndDrawing();
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, const pattern& p)
{
	FillEllipse(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

namespace {

void ArcPath(cairo_t* cr, Area a, float start, float arc, bool wedge)
{
	double rx = (a.right - a.left) / 2, ry = (a.bottom - a.top) / 2;
	if (rx <= 0 || ry <= 0)
		return;
	// Angles grow counter-clockwise on screen, where y points down.
	double from = -start * M_PI / 180, to = -(start + arc) * M_PI / 180;
	cairo_save(cr);
	cairo_translate(cr, a.left + rx, a.top + ry);
	cairo_scale(cr, rx, ry);
	if (wedge)
		cairo_move_to(cr, 0, 0);
	else
		cairo_new_sub_path(cr);
	if (arc >= 0)
		cairo_arc_negative(cr, 0, 0, 1, from, to);
	else
		cairo_arc(cr, 0, 0, 1, from, to);
	if (wedge)
		cairo_close_path(cr);
	cairo_restore(cr);
}

} // namespace

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	double size = std::max(1.0f, fState->penSize);
	ArcPath(t->cr, Inset(AreaOf(rect, t->origin), size / 2), startAngle, arcAngle, false);
	cairo_set_line_width(t->cr, size);
	if (SetPatternSource(t->cr, p, *fState))
		cairo_stroke(t->cr);
	cairo_new_path(t->cr);
	_EndDrawing();
}

void BView::FillArc(BRect rect, float startAngle, float arcAngle, const pattern& p)
{
	if (!rect.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	ArcPath(t->cr, AreaOf(rect, t->origin), startAngle, arcAngle, true);
	if (SetPatternSource(t->cr, p, *fState))
		cairo_fill(t->cr);
	cairo_new_path(t->cr);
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
	if (points == NULL || count < 2 || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	cairo_t* cr = t->cr;
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	for (int32 i = 0; i < count; i++) {
		BPoint q = points[i] + t->origin;
		if (i == 0)
			cairo_move_to(cr, PixelOf(q.x) + 0.5, PixelOf(q.y) + 0.5);
		else
			cairo_line_to(cr, PixelOf(q.x) + 0.5, PixelOf(q.y) + 0.5);
	}
	if (closed)
		cairo_close_path(cr);
	cairo_set_line_width(cr, std::max(1.0f, fState->penSize));
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
	if (SetPatternSource(cr, p, *fState))
		cairo_stroke(cr);
	cairo_new_path(cr);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
	_EndDrawing();
}

void BView::FillPolygon(const BPoint* points, int32 count, const pattern& p)
{
	if (points == NULL || count < 3 || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	cairo_t* cr = t->cr;
	// Filled with its outline, as the platform fills: the edge pixels belong
	// to the polygon.
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
	for (int32 i = 0; i < count; i++) {
		BPoint q = points[i] + t->origin;
		if (i == 0)
			cairo_move_to(cr, PixelOf(q.x) + 0.5, PixelOf(q.y) + 0.5);
		else
			cairo_line_to(cr, PixelOf(q.x) + 0.5, PixelOf(q.y) + 0.5);
	}
	cairo_close_path(cr);
	cairo_set_line_width(cr, 1.0);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
	if (SetPatternSource(cr, p, *fState)) {
		cairo_fill_preserve(cr);
		cairo_stroke(cr);
	}
	cairo_new_path(cr);
	cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
	_EndDrawing();
}

void BView::BeginLineArray(int32 count)
{
	if (fLineArray == NULL)
		fLineArray = new std::vector<LineArrayItem>();
	fLineArray->clear();
	if (count > 0 && count < 100000)
		fLineArray->reserve(count);
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color)
{
	if (fLineArray == NULL)
		return;
	fLineArray->push_back(LineArrayItem{start, end, color});
}

void BView::EndLineArray()
{
	if (fLineArray == NULL)
		return;
	std::vector<LineArrayItem> lines;
	lines.swap(*fLineArray);
	rgb_color high = fState->high;
	for (const LineArrayItem& line : lines) {
		fState->high = line.color;
		StrokeLine(line.start, line.end);
	}
	fState->high = high;
}

// ---- bitmaps ----

namespace {

thread_local std::vector<uint32> sBitmapScratch;

// Converts the source rectangle of a bitmap to premultiplied ARGB words;
// transparent pixels become 0 unless the mode copies everything.
bool ConvertBitmap(const BBitmap* bitmap, clipping_rect src, drawing_mode mode, std::vector<uint32>* out)
{
	int32 w = src.right - src.left + 1, h = src.bottom - src.top + 1;
	out->resize((size_t)w * h);
	const uint8* bits = (const uint8*)bitmap->Bits();
	int32 bpr = bitmap->BytesPerRow();
	bool keepAll = mode == B_OP_COPY;
	switch (bitmap->ColorSpace()) {
		case B_CMAP8: {
			const rgb_color* palette = system_colors();
			uint32 words[256];
			for (int i = 0; i < 256; i++) {
				rgb_color c = palette[i];
				words[i] = 0xff000000u | ((uint32)c.red << 16) | ((uint32)c.green << 8) | c.blue;
			}
			if (!keepAll)
				words[B_TRANSPARENT_MAGIC_CMAP8] = 0;
			for (int32 y = 0; y < h; y++) {
				const uint8* row = bits + (size_t)(src.top + y) * bpr + src.left;
				uint32* dst = out->data() + (size_t)y * w;
				for (int32 x = 0; x < w; x++)
					dst[x] = words[row[x]];
			}
			return true;
		}
		case B_RGB32:
		case B_RGBA32: {
			bool alpha = bitmap->ColorSpace() == B_RGBA32 && !keepAll;
			for (int32 y = 0; y < h; y++) {
				const uint32* row = (const uint32*)(bits + (size_t)(src.top + y) * bpr) + src.left;
				uint32* dst = out->data() + (size_t)y * w;
				for (int32 x = 0; x < w; x++) {
					uint32 p = row[x];
					if (!keepAll && (p & 0x00ffffff) == (B_TRANSPARENT_MAGIC_RGBA32 & 0x00ffffff)) {
						dst[x] = 0;
					} else if (alpha) {
						uint32 a = p >> 24;
						uint32 r = ((p >> 16) & 0xff) * a / 255, g = ((p >> 8) & 0xff) * a / 255,
							b = (p & 0xff) * a / 255;
						dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
					} else {
						dst[x] = 0xff000000u | (p & 0x00ffffff);
					}
				}
			}
			return true;
		}
		case B_GRAY8: {
			for (int32 y = 0; y < h; y++) {
				const uint8* row = bits + (size_t)(src.top + y) * bpr + src.left;
				uint32* dst = out->data() + (size_t)y * w;
				for (int32 x = 0; x < w; x++)
					dst[x] = 0xff000000u | ((uint32)row[x] * 0x010101u);
			}
			return true;
		}
		default:
			return false;
	}
}

} // namespace

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, B_ORIGIN);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == NULL)
		return;
	BRect bounds = bitmap->Bounds();
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect dstRect)
{
	if (bitmap == NULL)
		return;
	DrawBitmap(bitmap, bitmap->Bounds(), dstRect);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect)
{
	if (bitmap == NULL || !bitmap->IsValid() || bitmap->Bits() == NULL || !srcRect.IsValid()
		|| !dstRect.IsValid())
		return;
	BRect bounds = bitmap->Bounds();
	int32 width = bounds.IntegerWidth() + 1, height = bounds.IntegerHeight() + 1;
	// The source in pixel rows and columns of the bitmap, inside it.
	clipping_rect src = BRegion::ToPixels(srcRect.OffsetByCopy(-bounds.left, -bounds.top));
	if (!src.IsValid())
		return;
	clipping_rect inside = {std::max(src.left, 0), std::max(src.top, 0), std::min(src.right, width - 1),
		std::min(src.bottom, height - 1)};
	if (!inside.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	clipping_rect dst = BRegion::ToPixels(dstRect.OffsetByCopy(t->origin));
	if (!dst.IsValid() || Disjoint(dst, t->effective.FrameInt())) {
		_EndDrawing();
		return;
	}
	std::vector<uint32>& pixels = sBitmapScratch;
	if (!ConvertBitmap(bitmap, inside, fState->mode, &pixels)) {
		_EndDrawing();
		return;
	}
	int32 sw = inside.right - inside.left + 1, sh = inside.bottom - inside.top + 1;
	cairo_surface_t* image = cairo_image_surface_create_for_data((unsigned char*)pixels.data(),
		CAIRO_FORMAT_ARGB32, sw, sh, sw * 4);
	cairo_t* cr = t->cr;
	double scaleX = (dst.right - dst.left + 1) / (double)(src.right - src.left + 1);
	double scaleY = (dst.bottom - dst.top + 1) / (double)(src.bottom - src.top + 1);
	cairo_save(cr);
	cairo_rectangle(cr, dst.left, dst.top, dst.right - dst.left + 1, dst.bottom - dst.top + 1);
	cairo_clip(cr);
	cairo_translate(cr, dst.left, dst.top);
	cairo_scale(cr, scaleX, scaleY);
	// The part of the source cut off at the bitmap's edges stays empty.
	cairo_set_source_surface(cr, image, inside.left - src.left, inside.top - src.top);
	cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_paint_with_alpha(cr, fState->mode == B_OP_BLEND ? 0.5 : 1.0);
	cairo_restore(cr);
	cairo_surface_destroy(image);
	_EndDrawing();
}

void BView::CopyBits(BRect src, BRect dst)
{
	if (!src.IsValid() || !dst.IsValid() || !_BeginDrawing())
		return;
	DrawTarget* t = fTarget;
	clipping_rect s = BRegion::ToPixels(src.OffsetByCopy(t->origin));
	clipping_rect d = BRegion::ToPixels(dst.OffsetByCopy(t->origin));
	int32 w = std::min(s.right - s.left, d.right - d.left) + 1;
	int32 h = std::min(s.bottom - s.top, d.bottom - d.top) + 1;
	cairo_surface_t* target = cairo_get_target(t->cr);
	cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
	cairo_t* cc = cairo_create(copy);
	cairo_set_source_surface(cc, target, -s.left, -s.top);
	cairo_set_operator(cc, CAIRO_OPERATOR_SOURCE);
	cairo_paint(cc);
	cairo_destroy(cc);
	cairo_set_operator(t->cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface(t->cr, copy, d.left, d.top);
	cairo_rectangle(t->cr, d.left, d.top, w, h);
	cairo_fill(t->cr);
	cairo_surface_destroy(copy);
	_EndDrawing();
}

// ---- updates ----

void BView::Invalidate(BRect rect)
{
	if (fWindow == NULL || !rect.IsValid() || IsHidden())
		return;
	BRect visible = _VisibleInWindow();
	_InvalidateInWindow(rect.OffsetByCopy(_OffsetInWindow()) & visible);
}

void BView::Invalidate(const BRegion* region)
{
	if (region == NULL)
		return;
	for (int32 i = 0; i < region->CountRects(); i++)
		Invalidate(region->RectAt(i));
}

void BView::Invalidate() { Invalidate(Bounds()); }
void BView::Sync() const {}
void BView::Flush() const {}
