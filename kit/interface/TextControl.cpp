/*
 * Edits one line of UTF-8 held in fText, with caret, anchor and scroll position kept as byte
 * offsets into it. An edit takes a snapshot with _State, changes the text and hands the snapshot
 * to _Edited, which decides whether it becomes an undo step. _ScrollToCaret brings the offsets
 * back into range and moves fScroll so that the caret shows. Drawing, hit testing and scrolling
 * measure through _Width, so they agree on where a character lies. _Commit sends the message;
 * leaving the field commits a text that differs from fCommitted.
 */
#include "TextControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "AccessibilityHooks.h"
#include "ControlLook.h"
#include "Display.h"
#include "Message.h"
#include "Region.h"
#include "UTF8.h"
#include "VisibleMarks.h"
#include "Window.h"

using namespace kit_private;

namespace {

// Steps of undo kept per field; older ones are forgotten.
const size_t kUndoSteps = 100;

// The bytes of a multi-byte UTF-8 character are all 0x80 or more, so a non-ASCII character counts
// as part of a word and a scan byte by byte cannot stop inside it. The cast matters: isalnum is
// undefined for negative char values.
bool IsWordByte(char c)
{
	return (uint8)c >= 0x80 || std::isalnum((uint8)c) || c == '_';
}

} // namespace

// fCommitted starts equal to the text, so a field that is entered and left untouched sends
// nothing. It is copied from fText, which therefore has to stay declared before it.
BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  fText(text ? text : ""),
	  fCommitted(fText),
	  fCaret((int32)fText.size()),
	  fAnchor((int32)fText.size()),
	  fScroll(0),
	  fDivider(0),
	  fClickFocus(false),
	  fSelecting(false),
	  fFocused(false),
	  fTextFont(be_plain_font),
	  fLastEdit(kNoEdit)
{
	// The text starts 8 pixels after the label; without a label the divider stays 0 and the well
	// takes the whole width.
	if (label != nullptr && *label != '\0')
		fDivider = std::ceil(StringWidth(label)) + 8;
}

BTextControl::~BTextControl()
{
}

void BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// The font is fitted first because the scroll position is worked out from that font's widths.
	_FitTextFont();
	_ScrollToCaret();
}

// A field lower than its font's line takes a smaller text size, down to a
// readable minimum, so that its text is not cut at the top and bottom.
void BTextControl::_FitTextFont()
{
	const float kMinimumSize = 8;
	// Height() is one less than the number of pixel rows, hence the + 1: a view from 0 to 17
	// leaves 16 rows.
	float room = Bounds().Height() + 1 - 2;   // inside the well's border
	font_height fh;
	fTextFont.GetHeight(&fh);
	// The floor of 8 ends the loop: a field too low even for that size keeps it.
	while (std::ceil(fh.ascent) + std::ceil(fh.descent) > room && fTextFont.Size() > kMinimumSize) {
		fTextFont.SetSize(std::max(kMinimumSize, fTextFont.Size() - 0.5f));
		fTextFont.GetHeight(&fh);
	}
}

BRect BTextControl::_FieldRect() const
{
	BRect bounds = Bounds();
	font_height fh;
	fTextFont.GetHeight(&fh);
	// With ascent 10 and descent 3 the field is 19 rows high, 0 to 18. In a taller view the rest
	// stays empty below it; a lower view cuts it at the bottom.
	float natural = std::ceil(fh.ascent) + std::ceil(fh.descent) + 6;
	BRect field(bounds.left + fDivider, bounds.top, bounds.right, bounds.top + natural - 1);
	if (field.bottom > bounds.bottom)
		field.bottom = bounds.bottom;
	// A divider beyond the right edge leaves a field of width 0, which Draw does not paint.
	if (field.left > bounds.right)
		field.left = bounds.right;
	return field;
}

BRect BTextControl::_TextRect() const
{
	BRect text = _FieldRect();
	text.InsetBy(3, 1);
	// A field that reaches past the window's left edge keeps its frame but
	// starts its text as far inside the part that shows.
	if (BWindow* window = Window()) {
		// The window's left edge in view coordinates. If the view begins 10 pixels left of the
		// window, shown is 10 and the text starts no further left than 13.
		float shown = window->Frame().left - ConvertToScreen(BPoint(0, 0)).x;
		if (text.left < shown + 3)
			text.left = shown + 3;
	}
	if (text.right < text.left)
		text.right = text.left;
	return text;
}

float BTextControl::_Width(int32 from, int32 to) const
{
	// An empty or reversed range is 0 wide; _ScrollToCaret meets this when the caret sits at the
	// scroll position.
	if (to <= from)
		return 0;
	std::string marked;
	if (VisibleMarks(fText.data() + from, to - from, &marked))
		return fTextFont.StringWidth(marked.data(), (int32)marked.size());
	return fTextFont.StringWidth(fText.data() + from, to - from);
}

// Draws the bytes from to end, with the marks of VisibleMarks.h: widths
// (_Width) and drawing agree, so the caret and the selection stay in place.
void BTextControl::_DrawText(int32 from, int32 end, BPoint where)
{
	std::string marked;
	if (VisibleMarks(fText.data() + from, end - from, &marked))
		DrawString(marked.data(), (int32)marked.size(), where);
	else
		DrawString(fText.data() + from, end - from, where);
}

// Moves over one character, lead byte and continuation bytes together. For a one-byte letter
// followed by a two-byte one, _Next(1) is 3 and _Previous(3) is 1; at the ends of the text both
// stay where they are.
int32 BTextControl::_Next(int32 offset) const
{
	int32 length = (int32)fText.size();
	if (offset >= length)
		return length;
	offset++;
	while (offset < length && utf8_is_continuation(fText[offset]))
		offset++;
	return offset;
}

int32 BTextControl::_Previous(int32 offset) const
{
	if (offset <= 0)
		return 0;
	offset--;
	while (offset > 0 && utf8_is_continuation(fText[offset]))
		offset--;
	return offset;
}

int32 BTextControl::_VisibleEnd() const
{
	// No glyph of a text font is narrower than two pixels; four bytes at
	// most make one character.
	float avail = _TextRect().Width() + 1;
	// A generous bound that spares measuring a long text: 100 pixels give (50 + 2) * 4 = 208 bytes
	// after fScroll. The sum is an int64 so that it can be compared with the length before it is
	// narrowed.
	int64 end = fScroll + ((int64)(avail / 2) + 2) * 4;
	int32 length = (int32)fText.size();
	if (end >= length)
		return length;
	int32 e = (int32)end;
	// Ends on a character start, so that no partial character is measured or drawn.
	while (e < length && utf8_is_continuation(fText[e]))
		e++;
	return e;
}

int32 BTextControl::_OffsetAt(float x) const
{
	BRect text = _TextRect();
	float rel = x - text.left;
	// Left of the text the answer is the character before the scroll position. A drag past the
	// left edge thus puts the caret out of view, and _ScrollToCaret brings earlier text in.
	if (rel <= 0)
		return fScroll > 0 ? _Previous(fScroll) : 0;
	std::vector<int32> starts;
	int32 end = _VisibleEnd();
	for (int32 o = fScroll; o < end; o = _Next(o))
		starts.push_back(o);
	// The end counts as a boundary too, or a click behind the last character could not put the
	// caret there.
	starts.push_back(end);
	// The last start whose width from the scroll position is within rel.
	size_t lo = 0, hi = starts.size() - 1;
	while (lo < hi) {
		// Rounding mid up keeps the search moving: rounded down, it would equal lo once hi is lo +
		// 1, and the loop would not end.
		size_t mid = (lo + hi + 1) / 2;
		if (_Width(fScroll, starts[mid]) <= rel)
			lo = mid;
		else
			hi = mid - 1;
	}
	if (lo + 1 < starts.size()) {
		float left = _Width(fScroll, starts[lo]);
		float right = _Width(fScroll, starts[lo + 1]);
		// The nearer boundary wins: between 20 and 30 a click at 26 goes to 30, and one at exactly
		// 25 goes to 20.
		if (rel - left > right - rel)
			return starts[lo + 1];
	}
	return starts[lo];
}

// The smallest character start in [lo, hi] from which the text up to end
// fits in avail pixels.
int32 BTextControl::_FirstFitting(int32 lo, int32 hi, int32 end, float avail) const
{
	while (lo < hi) {
		int32 mid = lo + (hi - lo) / 2;
		while (mid < hi && utf8_is_continuation(fText[mid]))
			mid++;
		if (mid >= hi)
			return hi;
		// A text gets no wider as its start moves right, which is what the bisection relies on.
		// Callers pass a hi that already fits: the caret itself, with width 0, or the present
		// fScroll.
		if (_Width(mid, end) <= avail)
			hi = mid;
		else
			lo = _Next(mid);
	}
	return lo;
}

void BTextControl::_ScrollToCaret()
{
	int32 length = (int32)fText.size();
	// An edit may have shortened the text, so the offsets are put in range before one of them is
	// used as an index.
	fCaret = std::clamp(fCaret, 0, length);
	fAnchor = std::clamp(fAnchor, 0, length);
	fScroll = std::clamp(fScroll, 0, length);
	// The bytes at fScroll may have changed as well; it has to stand on a character start.
	while (fScroll > 0 && utf8_is_continuation(fText[fScroll]))
		fScroll--;
	float avail = _TextRect().Width();
	if (avail < 1)
		avail = 1;
	if (fCaret < fScroll) {
		// Show some text before the caret when moving back.
		fScroll = fCaret;
		// Up to a third of the width is filled before the caret: with 120 pixels, text less than
		// 40 wide.
		while (fScroll > 0 && _Width(_Previous(fScroll), fCaret) < avail / 3)
			fScroll = _Previous(fScroll);
	} else if (_Width(fScroll, fCaret) > avail) {
		// The smallest start from which the caret fits.
		fScroll = _FirstFitting(fScroll, fCaret, fCaret, avail);
	}
	if (fScroll > 0 && _Width(fScroll, length) < avail) {
		// Fill the field again after text went away at the end.
		fScroll = _FirstFitting(0, fScroll, length, avail);
	}
}

void BTextControl::Draw(BRect)
{
	BRect bounds = Bounds();
	BRect field = _FieldRect();
	BRect text = _TextRect();
	bool focused = IsFocus() && IsEnabled();

	const char* label = Label();
	if (label != nullptr && *label != '\0' && fDivider > 0) {
		PushState();
		// The clip ends left of the field, so a label wider than the divider is cut instead of
		// running into the well.
		BRegion clip(BRect(bounds.left, bounds.top, field.left - 1, bounds.bottom));
		ConstrainClippingRegion(&clip);
		SetHighColor(IsEnabled() ? look::kText : look::kDisabledText);
		SetDrawingMode(B_OP_OVER);
		DrawString(label, BPoint(bounds.left + 1, look::CenteredBaseline(this, field)));
		PopState();
	}
	if (!field.IsValid() || field.Width() < 2)
		return;

	look::DrawWell(this, field, IsEnabled() ? look::kWhite : look::kPanel);
	if (focused) {
		SetHighColor(look::kFocus);
		StrokeRect(field);
	}

	PushState();
	// The base method is named because this class's own SetFont would resize fTextFont, scroll and
	// invalidate in the middle of drawing. The font lasts until PopState, so the label keeps the
	// view's font.
	BView::SetFont(&fTextFont);
	BRegion clip(text);
	ConstrainClippingRegion(&clip);
	float baseline = look::CenteredBaseline(this, field);
	int32 end = _VisibleEnd();
	int32 selStart = std::min(fCaret, fAnchor);
	int32 selEnd = std::max(fCaret, fAnchor);
	SetDrawingMode(B_OP_OVER);
	SetHighColor(IsEnabled() ? look::kText : look::kDisabledText);
	if (end > fScroll)
		_DrawText(fScroll, end, BPoint(text.left, baseline));
	if (focused && selStart != selEnd && selEnd > fScroll && selStart < end) {
		// A selection can begin before fScroll or reach past end; both sides are cut to the bytes
		// that were drawn.
		float x0 = text.left + _Width(fScroll, std::max(selStart, fScroll));
		float x1 = text.left + _Width(fScroll, std::min(selEnd, end));
		BRect highlight(std::floor(x0), field.top + 2, std::ceil(x1) - 1, field.bottom - 2);
		highlight = highlight & text;
		if (highlight.IsValid()) {
			SetDrawingMode(B_OP_COPY);
			SetHighColor(look::kSelection);
			FillRect(highlight);
			// All the visible text is drawn again inside a clip of the highlight, not just the
			// selected bytes. The glyphs keep their places, and one that straddles the edge
			// changes colour exactly there.
			BRegion selection(highlight);
			ConstrainClippingRegion(&selection);
			SetDrawingMode(B_OP_OVER);
			SetHighColor(look::kSelectedText);
			_DrawText(fScroll, end, BPoint(text.left, baseline));
		}
	}
	PopState();

	// The caret comes after PopState, outside the text clip, so that it still shows one pixel to
	// the right of the text.
	if (focused && selStart == selEnd && fCaret >= fScroll) {
		float x = std::floor(text.left + _Width(fScroll, fCaret));
		if (x <= text.right + 1) {
			SetHighColor(look::kText);
			StrokeLine(BPoint(x, field.top + 3), BPoint(x, field.bottom - 3));
		}
	}
}

void BTextControl::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	if (!IsFocus()) {
		// The flag is up just for this call, where MakeFocus reads it and leaves caret and anchor
		// alone; the click places them below.
		fClickFocus = true;
		MakeFocus(true);
		fClickFocus = false;
	}
	// Taken after the focus change, which may have scrolled the text under the pointer.
	int32 offset = _OffsetAt(where.x);
	int32 clicks = _CurrentClicks();
	if (clicks == 2) {
		_SelectWord(offset);
	} else if (clicks >= 3) {
		SelectAll();
	} else {
		_SetCaret(offset, (_CurrentModifiers() & B_SHIFT_KEY) != 0);
		fSelecting = true;
		SetMouseEventMask(B_POINTER_EVENTS);
	}
}

void BTextControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fSelecting)
		return;
	_SetCaret(_OffsetAt(where.x), true);
}

void BTextControl::MouseUp(BPoint)
{
	fSelecting = false;
}

void BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
	// Lives until whichever return is taken, so it goes out of scope after the edit or caret move
	// is done.
	kit_private::AccessibleChangeScope change(this, kit_private::kAccessibleText);
	if (!IsEnabled() || numBytes < 1) {
		BControl::KeyDown(bytes, numBytes);
		return;
	}
	uint32 mods = _CurrentModifiers();
	bool shift = (mods & B_SHIFT_KEY) != 0;
	bool command = (mods & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0;
	char c = bytes[0];
	if (command && numBytes == 1) {
		char letter = (char)std::tolower((uint8)c);
		// With Control held a letter can arrive as a code from 1 to 26: 3 becomes 'c'. B_HOME and
		// B_END are left out so that they keep working as keys.
		if ((mods & B_CONTROL_KEY) != 0 && c >= 1 && c <= 26 && c != B_HOME && c != B_END)
			letter = (char)('a' + c - 1);
		switch (letter) {
			case 'a':
				SelectAll();
				return;
			case 'c':
				_Copy();
				return;
			case 'x': {
				// Without a selection nothing is copied or removed, and _Edited drops the
				// unchanged snapshot.
				EditState before = _State();
				_Copy();
				_DeleteSelection();
				_Edited(before, kOtherEdit);
				_ScrollToCaret();
				Invalidate();
				return;
			}
			case 'v':
				_Paste();
				return;
			case 'z':
				if (shift)
					_Restore(&fRedo, &fUndo);
				else
					_Restore(&fUndo, &fRedo);
				return;
			case 'y':
				_Restore(&fRedo, &fUndo);
				return;
			default:
				break;
		}
		if (c == B_INSERT) {
			_Copy();
			return;
		}
	}
	int32 length = (int32)fText.size();
	int32 selStart = std::min(fCaret, fAnchor);
	int32 selEnd = std::max(fCaret, fAnchor);
	EditState before = _State();
	switch (c) {
		case B_BACKSPACE:
			// A selection is erased alone, as a step of its own; the character before it stays.
			// Single erasures are kErasing and may join into one step.
			if (!_DeleteSelection() && fCaret > 0) {
				int32 from = _Previous(fCaret);
				fText.erase(from, fCaret - from);
				fCaret = fAnchor = from;
				_Edited(before, kErasing);
			} else {
				_Edited(before, kOtherEdit);
			}
			break;
		case B_DELETE:
			if (shift && selStart != selEnd) {
				_Copy();
				_DeleteSelection();
				_Edited(before, kOtherEdit);
			} else if (!_DeleteSelection() && fCaret < length) {
				int32 to = _Next(fCaret);
				fText.erase(fCaret, to - fCaret);
				_Edited(before, kErasing);
			} else {
				_Edited(before, kOtherEdit);
			}
			break;
		case B_INSERT:
			if (shift)
				_Paste();
			return;
		case B_LEFT_ARROW:
			// Without Shift an arrow first collapses the selection: with bytes 2 to 5 selected,
			// Left puts the caret at 2 and Right at 5.
			if (!shift && selStart != selEnd)
				_SetCaret(selStart, false);
			else
				_SetCaret(_Previous(fCaret), shift);
			return;
		case B_RIGHT_ARROW:
			if (!shift && selStart != selEnd)
				_SetCaret(selEnd, false);
			else
				_SetCaret(_Next(fCaret), shift);
			return;
		case B_HOME:
		case B_UP_ARROW:
			_SetCaret(0, shift);
			return;
		case B_END:
		case B_DOWN_ARROW:
			_SetCaret(length, shift);
			return;
		case B_ENTER:
			_Commit();
			return;
		case B_TAB:
		case B_ESCAPE:
			BControl::KeyDown(bytes, numBytes);
			return;
		default:
			// The cast keeps the bytes of non-ASCII characters out of this branch; as signed chars
			// they would be negative and so below 0x20.
			if ((uint8)c < 0x20 || c == 0x7f) {
				BControl::KeyDown(bytes, numBytes);
				return;
			}
			// A typed character joins the typing before it; one that
			// replaces a selection starts a new run.
			if (selStart != selEnd)
				fLastEdit = kNoEdit;
			_Replace(bytes, numBytes);
			// _Replace has scrolled and invalidated already, so this case returns instead of going
			// on to the end of the method.
			_Edited(before, kTyping);
			return;
	}
	_ScrollToCaret();
	Invalidate();
}

void BTextControl::MakeFocus(bool focus)
{
	BControl::MakeFocus(focus);
	// Goes by the actual state, not the argument: the request can have no effect, and asking again
	// for a focus already held must not select the text anew.
	bool now = IsFocus();
	if (now == fFocused)
		return;
	fFocused = now;
	if (now) {
		if (!fClickFocus) {
			fAnchor = 0;
			fCaret = (int32)fText.size();
		}
	} else {
		fSelecting = false;
		// Enter has updated fCommitted already, so a text sent that way is not sent again on
		// leaving.
		if (fText != fCommitted)
			_Commit();
	}
	_ScrollToCaret();
	Invalidate();
}

void BTextControl::DetachedFromWindow()
{
	// With this cleared, gaining the focus after a later attachment counts as a new gain.
	fFocused = false;
	fSelecting = false;
	BControl::DetachedFromWindow();
}

void BTextControl::FrameResized(float width, float height)
{
	BControl::FrameResized(width, height);
	_ScrollToCaret();
	Invalidate();
}

void BTextControl::SetFont(const BFont* font, uint32 mask)
{
	BControl::SetFont(font, mask);
	// The editable text takes over just the size and keeps its own family and style.
	if (font != nullptr && (mask & B_FONT_SIZE) != 0) {
		fTextFont.SetSize(font->Size());
		_FitTextFont();
	}
	_ScrollToCaret();
	Invalidate();
}

void BTextControl::SetEnabled(bool enabled)
{
	BControl::SetEnabled(enabled);
	if (!enabled)
		fSelecting = false;
}

void BTextControl::SetLabel(const char* label)
{
	BControl::SetLabel(label);
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
	font_height fh;
	fTextFont.GetHeight(&fh);
	if (width)
		*width = Bounds().Width();
	// One less than the natural row count in _FieldRect, as heights are inclusive: 10 + 3 + 5 = 18
	// for 19 rows.
	if (height)
		*height = std::ceil(fh.ascent) + std::ceil(fh.descent) + 5;
}

void BTextControl::SetText(const char* text)
{
	fText = text ? text : "";
	// Set along with the text, so that leaving the field does not send back what the program put
	// there.
	fCommitted = fText;
	fUndo.clear();
	fRedo.clear();
	fLastEdit = kNoEdit;
	fCaret = fAnchor = (int32)fText.size();
	if (!IsFocus())
		fScroll = 0;
	_ScrollToCaret();
	Invalidate();
	kit_private::NotifyAccessible(kit_private::kAccessibleText, this);
}

const char* BTextControl::Text() const
{
	return fText.c_str();
}

int32 BTextControl::TextLength() const
{
	return (int32)fText.size();
}

void BTextControl::SetDivider(float position)
{
	fDivider = std::max(0.0f, position);
	_ScrollToCaret();
	Invalidate();
}

float BTextControl::Divider() const
{
	return fDivider;
}

void BTextControl::Select(int32 start, int32 end)
{
	int32 length = (int32)fText.size();
	start = std::clamp(start, 0, length);
	end = std::clamp(end, 0, length);
	// A range that cuts a character is widened: bytes 1 to 2 of a three-byte character at 0 become
	// 0 to 3.
	while (start > 0 && utf8_is_continuation(fText[start]))
		start--;
	while (end < length && utf8_is_continuation(fText[end]))
		end++;
	fAnchor = start;
	fCaret = end;
	fLastEdit = kNoEdit;
	_ScrollToCaret();
	kit_private::NotifyAccessible(kit_private::kAccessibleText, this);
	Invalidate();
}

void BTextControl::SelectAll()
{
	Select(0, (int32)fText.size());
}

void BTextControl::GetSelection(int32* start, int32* end) const
{
	// The caret lies before the anchor after a selection made leftwards, so the two are sorted
	// here.
	if (start)
		*start = std::min(fCaret, fAnchor);
	if (end)
		*end = std::max(fCaret, fAnchor);
}

void BTextControl::_SetCaret(int32 offset, bool extend)
{
	fCaret = offset;
	if (!extend)
		fAnchor = offset;
	fLastEdit = kNoEdit;   // typing after a move is a step of its own
	_ScrollToCaret();
	Invalidate();
}

void BTextControl::_Replace(const char* text, int32 length)
{
	_DeleteSelection();
	// One line: line breaks and other control bytes become nothing.
	std::string clean;
	clean.reserve(length);
	// Dropping single bytes below 0x20 cannot split a UTF-8 character. A pasted "a", tab, "b",
	// newline goes in as "a b".
	for (int32 i = 0; i < length; i++) {
		char c = text[i];
		if ((uint8)c >= 0x20 && c != 0x7f)
			clean += c;
		else if (c == '\t')
			clean += ' ';
	}
	fText.insert(fCaret, clean);
	fCaret += (int32)clean.size();
	fAnchor = fCaret;
	_ScrollToCaret();
	Invalidate();
}

bool BTextControl::_DeleteSelection()
{
	int32 selStart = std::min(fCaret, fAnchor);
	int32 selEnd = std::max(fCaret, fAnchor);
	if (selStart == selEnd)
		return false;
	fText.erase(selStart, selEnd - selStart);
	fCaret = fAnchor = selStart;
	return true;
}

void BTextControl::_Copy() const
{
	int32 selStart = std::min(fCaret, fAnchor);
	int32 selEnd = std::max(fCaret, fAnchor);
	if (selStart == selEnd)
		return;
	Display::Get()->SetClipboardText(fText.substr(selStart, selEnd - selStart));
}

void BTextControl::_Paste()
{
	std::string text = Display::Get()->ClipboardText();
	if (text.empty())
		return;
	EditState before = _State();
	_Replace(text.data(), (int32)text.size());
	_Edited(before, kOtherEdit);
}

BTextControl::EditState BTextControl::_State() const
{
	return EditState{fText, fCaret, fAnchor};
}

void BTextControl::_Edited(const EditState& before, EditKind kind)
{
	// A key that changed nothing, such as Backspace at the start, leaves the redo steps alone.
	if (fText == before.text)
		return;
	fRedo.clear();
	// The newest step already holds the state from before the run: typing "abc" stores one
	// snapshot, and one undo removes all three letters.
	if (kind != kOtherEdit && kind == fLastEdit && !fUndo.empty())
		return;   // the step under way grows
	fUndo.push_back(before);
	if (fUndo.size() > kUndoSteps)
		fUndo.erase(fUndo.begin());
	fLastEdit = kind;
}

void BTextControl::_Restore(std::vector<EditState>* from, std::vector<EditState>* to)
{
	if (from->empty())
		return;
	// Undo and redo are this same move with the stacks swapped: the present state goes onto one,
	// the newest of the other comes back.
	to->push_back(_State());
	EditState state = std::move(from->back());
	from->pop_back();
	fText = std::move(state.text);
	fCaret = state.caret;
	fAnchor = state.anchor;
	// Otherwise typing after an undo could join the older step now on top and get no snapshot of
	// its own.
	fLastEdit = kNoEdit;
	_ScrollToCaret();
	Invalidate();
}

void BTextControl::_SelectWord(int32 offset)
{
	int32 length = (int32)fText.size();
	int32 start = offset, end = offset;
	bool word = offset < length && IsWordByte(fText[offset]);
	// A click on the right half of a word's last letter gives the offset behind it. In "foo bar",
	// offset 3 therefore selects "foo".
	if (!word && offset > 0 && IsWordByte(fText[offset - 1])) {
		word = true;
		start = end = offset - 1;
	}
	if (word) {
		while (start > 0 && IsWordByte(fText[start - 1]))
			start--;
		while (end < length && IsWordByte(fText[end]))
			end++;
	} else if (end < length) {
		// Away from words a single character is selected, such as a punctuation mark; at the end
		// of the text nothing is.
		end = _Next(end);
	}
	Select(start, end);
}

void BTextControl::_Commit()
{
	// Recorded before Invoke, so that a focus loss arising from that call finds nothing left to
	// send.
	fCommitted = fText;
	Invoke();
}

accessible_role BTextControl::AccessibleRole() const { return B_ACCESSIBLE_TEXT_FIELD; }
std::string BTextControl::AccessibleText() const { return fText; }

uint32 BTextControl::AccessibleStates() const
{
	uint32 states = BControl::AccessibleStates();
	return (states & B_ACCESSIBLE_ENABLED) != 0 ? states | B_ACCESSIBLE_EDITABLE : states;
}

void BTextControl::GetAccessibleSelection(int32* start, int32* end) const
{
	*start = std::min(fCaret, fAnchor);
	*end = std::max(fCaret, fAnchor);
}

bool BTextControl::SetAccessibleText(const char* text)
{
	if (!IsEnabled() || text == nullptr)
		return false;
	EditState before = _State();
	// With everything selected, _Replace removes the old text and filters the new. fCommitted is
	// not touched, which leaves the change waiting to be sent.
	fAnchor = 0;
	fCaret = (int32)fText.size();
	_Replace(text, (int32)strlen(text));
	_Edited(before, kOtherEdit);
	kit_private::NotifyAccessible(kit_private::kAccessibleText, this);
	return true;
}

int32 BTextControl::CountAccessibleActions() const { return 1; }

const char* BTextControl::AccessibleActionName(int32 index) const
{
	return index == 0 ? "activate" : nullptr;
}

bool BTextControl::DoAccessibleAction(int32 index)
{
	if (index != 0 || !IsEnabled())
		return false;
	_Commit();
	return true;
}
