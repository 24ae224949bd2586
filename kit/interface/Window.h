// A window: a looper whose thread (started by the first Show) draws its
// views into an image of its own and handles their input. The display only
// shows finished frames; it never takes the window's lock.
//
// Frame() is the content area in screen coordinates; the desktop adds its
// own title bar and border outside it. Bounds() is the frame at (0, 0).
//
// Lifetime: a window that quits (Quit(), or an agreed B_QUIT_REQUESTED from
// its close box or anywhere) hides, deletes its views (each gets
// DetachedFromWindow first) and deletes itself. Lock() on a window that has
// quit returns false, also for a thread already waiting for the lock.
// Windows register with the application so that its quit reaches them; a
// window still being built (until its first Show, or the end of the message
// its builder handles) is left to its builder, and the quit closes it after.
//
// Input: the display posts B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_MOVED,
// B_MOUSE_WHEEL_CHANGED, B_KEY_DOWN and B_KEY_UP. Mouse messages go to the
// view under the pointer (or the view that set B_POINTER_EVENTS while the
// buttons are held), key messages to the focus view (B_ENTER to the default
// button when there is one). While the hook runs, CurrentMessage() is the
// input message, with "where" rewritten in the view's coordinates.
// Fields: "where" (BPoint), "screen_where" (BPoint), "buttons" (int32),
// "clicks" (int32, 2 for a double-click), "modifiers" (int32),
// "be:transit" (int32, moves), "be:wheel_delta_x"/"be:wheel_delta_y"
// (float, wheel: positive is down), "when" (int64); keys: "bytes" (string:
// the character's UTF-8, or the key-code byte), "key" (int32, a keyboard
// code), "raw_char" (int32: the character without modifiers), "modifiers".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "Looper.h"
#include "Rect.h"
#include "Region.h"
#include "SupportDefs.h"

class BMessage;
class BMessenger;
class BView;

namespace kit_private {
class Display;
struct WindowLink;
class WindowPainter;
}

// The window's own messages (besides the input and B_QUIT_REQUESTED).
enum : uint32 {
	_KIT_UPDATE_ = '_UPD',     // redraw the invalidated area
	_KIT_SYNC_ = '_SYN',       // answered after the messages before it
};

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	// Quit needs the window locked by the caller (as every BLooper).
	void Quit() override;
	bool QuitRequested() override;          // default true
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void Minimize(bool minimize);

	// The first Show starts the window's thread. Show/Hide nest like views'.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	bool IsMinimized() const;

	// Views added to the window itself; AddChild/RemoveChild lock the window.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* FindView(BPoint point) const;   // the deepest visible view there (window coords)

	BView* CurrentFocus() const;
	void Activate(bool active = true);
	bool IsActive() const;
	bool IsFront() const;

	void SetTitle(const char* title);
	const char* Title() const;
	window_type Type() const;
	window_look Look() const;
	window_feel Feel() const;
	uint32 Flags() const;
	status_t SetFlags(uint32 flags);
	uint32 Workspaces() const;
	bool IsFloating() const;
	bool IsModal() const;

	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;

	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BPoint* point) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertToScreen(BRect* rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BRect ConvertFromScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;

	// Pulse() of every view with B_PULSE_NEEDED, this often (default 500 ms;
	// 0 stops it). Pulses are not queued up behind a busy window.
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const;

	// Alt+key (the command key) posts a copy of message to target (nullptr: the
	// window); Ctrl+key is no shortcut, it goes to the focus view. key is
	// matched without case; extra modifiers (B_SHIFT_KEY, B_OPTION_KEY) must
	// be held too. A new shortcut for the
	// same key and modifiers replaces the old one. The window owns message.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void RemoveShortcut(uint32 key, uint32 modifiers);
	bool HasShortcut(uint32 key, uint32 modifiers) const;
	// An Alt+letter that a window has no shortcut for goes to this window's
	// shortcuts instead (the application's main window, whose menu then
	// answers from every window of the application); an invalid messenger
	// ends it. The keys of that window itself are not sent on.
	static void SetShortcutWindow(const BMessenger& window);

	// The view that gets B_ENTER key presses instead of the focus view (the
	// controls' default button). Cleared when that view leaves the window.
	void SetDefaultButton(BView* button);
	BView* DefaultButton() const;
	// The menu bar that the controls use for keyboard access; just kept.
	void SetKeyMenuBar(BView* menuBar);
	BView* KeyMenuBar() const;

	// Redraws the invalidated area now (on the window's thread only).
	void UpdateIfNeeded();
	bool NeedsUpdate() const;
	void DisableUpdates();
	void EnableUpdates();
	void Sync() const;
	void Flush() const;

	// Kit-internal.
	int32 _DisplayID() const { return fDisplayID; }
	void _Invalidate(BRect windowRect);
	void _SetFocus(BView* view);
	void _ViewRemoved(BView* view);        // forget pointers into a leaving subtree
	BView* _TopView() const { return fTopView; }
	kit_private::WindowLink* _Link() const { return fLink.get(); }
	void _GetMouse(BPoint* where, uint32* buttons) const;   // window coordinates
	void _ViewDrewOutsideUpdate(BRect windowRect);
	kit_private::WindowPainter* _Painter() const { return fPainter.get(); }

protected:
	bool _PreDispatch(BMessage* message, BHandler* handler) override;
	void _LoopEnded() override;

private:
	friend class BView;
	struct Shortcut;

	void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace, window_type type);
	void _Update();
	void _Present();
	void _Leave();
	void _HandleMouse(BMessage* message);
	void _HandleKey(BMessage* message);
	bool _RunShortcut(uint32 key, uint32 extras);
	bool _ForwardShortcut(uint32 key, uint32 extras);
	void _HandleResized(float width, float height);
	void _HandleActivated(bool active);
	void _Pulse();
	void _NavigateFocus(bool backward);
	void _SetFrameInternal(BRect frame, bool fromDisplay);
	void _ResizeBacking();
	void _StartPulse();

	std::string fTitle;
	BRect fFrame;
	window_type fType;
	window_look fLook;
	window_feel fFeel;
	uint32 fFlags;
	uint32 fWorkspaces;
	int32 fShowLevel;                      // Show() - Hide(); shown when > 0
	bool fMinimized;
	bool fActive;
	bool fQuitting;
	bool fUpdatePosted;
	int32 fUpdatesDisabled;
	BView* fTopView;
	BView* fFocus;
	BView* fDefaultButton;
	BView* fKeyMenuBar;
	BView* fMouseView;                     // last view under the pointer
	BView* fCaptureView;                   // B_POINTER_EVENTS until release
	bigtime_t fPulseRate;
	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
	BRegion fDirty;                        // window coordinates, to redraw
	BRegion fPresentDirty;                 // drawn, not yet handed to the display
	std::vector<std::unique_ptr<Shortcut>> fShortcuts;
	kit_private::Display* fDisplay;         // the one that holds fDisplayID
	int32 fDisplayID;
	std::shared_ptr<kit_private::WindowLink> fLink;
	std::unique_ptr<kit_private::WindowPainter> fPainter;
};
