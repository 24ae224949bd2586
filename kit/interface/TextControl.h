// A labelled one-line text field. The label sits left of the divider, the
// editable text right of it, in a white well.
//
// Editing: typing (UTF-8), Backspace, Delete, Left/Right (by character),
// Home/End (Up/Down as well), Shift with any of them or with a click or a
// drag selects, a double-click selects a word and a triple-click all;
// Ctrl+A selects all, +C copies, +X cuts, +V pastes, +Z undoes (Shift+Z
// or Y redoes); Alt with these letters does the same where no window
// shortcut takes the letter, and so do Ctrl+Insert, Shift+Delete and
// Shift+Insert. Undo goes back edit by edit (a run of typed characters or
// of erasures is one edit); SetText starts the history anew. The clipboard
// is the display's: the desktop's own (X CLIPBOARD) on the desktop, one of
// the process's on the headless display. Text wider than the field scrolls
// so that the caret stays shown. A field whose frame reaches past the
// window's left edge starts its text inside the part that shows.
//
// Commit: the field sends its message (with "when", "source", "be:value")
// when Enter is pressed in it, and when it loses the focus with its text
// changed since the last commit or SetText. A field without a message
// sends nothing. When the window has a default button, Enter goes to that
// button instead (the window's rule).
//
// Gaining the focus other than by a click selects the whole text.
//
// Bidirectional control and zero-width characters are drawn as marks
// (VisibleMarks.h); Text() keeps them as they are.
#pragma once

#include <string>
#include <vector>

#include "Control.h"
#include "Font.h"

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float width, float height) override;
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
	void SetEnabled(bool enabled) override;
	void SetLabel(const char* label) override;
	void GetPreferredSize(float* width, float* height) override;

	// Copies the text (nullptr: empty); the caret goes to its end. Sends
	// nothing.
	virtual void SetText(const char* text);
	const char* Text() const;
	int32 TextLength() const;

	// The label's width: the text starts here (view coordinates).
	virtual void SetDivider(float position);
	float Divider() const;

	// The selection as byte offsets; start == end is the caret alone.
	void Select(int32 start, int32 end);
	void SelectAll();
	void GetSelection(int32* start, int32* end) const;

	accessible_role AccessibleRole() const override;
	std::string AccessibleText() const override;
	uint32 AccessibleStates() const override;
	void GetAccessibleSelection(int32* start, int32* end) const override;
	// As typed over the whole text: an edit that can be undone, sent on
	// Enter or when the focus leaves.
	bool SetAccessibleText(const char* text) override;
	int32 CountAccessibleActions() const override;   // "activate": as Enter in the field
	const char* AccessibleActionName(int32 index) const override;
	bool DoAccessibleAction(int32 index) override;

private:
	void _FitTextFont();
	BRect _FieldRect() const;
	BRect _TextRect() const;
	float _Width(int32 from, int32 to) const;
	void _DrawText(int32 from, int32 end, BPoint where);
	int32 _Next(int32 offset) const;
	int32 _Previous(int32 offset) const;
	int32 _VisibleEnd() const;
	int32 _FirstFitting(int32 lo, int32 hi, int32 end, float avail) const;
	int32 _OffsetAt(float x) const;
	void _SetCaret(int32 offset, bool extend);
	void _ScrollToCaret();
	void _Replace(const char* text, int32 length);
	bool _DeleteSelection();
	void _Copy() const;
	void _Paste();

	// Undo history. _Edited records the state before a change when the text
	// did change; runs of the same kind of small edit make one step.
	enum EditKind { kNoEdit, kTyping, kErasing, kOtherEdit };
	struct EditState {
		std::string text;
		int32 caret;
		int32 anchor;
	};
	EditState _State() const;
	void _Edited(const EditState& before, EditKind kind);
	void _Restore(std::vector<EditState>* from, std::vector<EditState>* to);
	void _SelectWord(int32 offset);
	void _Commit();

	std::string fText;
	std::string fCommitted;   // the text at the last commit or SetText
	int32 fCaret;
	int32 fAnchor;            // the other end of the selection
	int32 fScroll;            // first byte shown
	float fDivider;
	bool fClickFocus;         // the focus comes from a click
	bool fSelecting;          // a drag selection is under way
	bool fFocused;            // had the focus when last told
	BFont fTextFont;
	std::vector<EditState> fUndo;
	std::vector<EditState> fRedo;
	EditKind fLastEdit;        // the kind of the newest step, while it may grow
};
