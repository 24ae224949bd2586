// The display behind the interface kit: the desktop (SDL2) or a headless
// virtual screen. Windows hand it finished frames and their geometry; it
// turns input into messages posted to the windows. It keeps its own copy of
// every window's pixels and never takes a window's lock, so no window can
// block it. Kit-internal: applications use BWindow and BScreen.
//
// Choice (Display::Get, on first use): KIT_DISPLAY=headless -> headless;
// KIT_DISPLAY=desktop -> SDL; otherwise SDL when DISPLAY or WAYLAND_DISPLAY
// is set and SDL's video starts. With none, one line goes to stderr and the
// process exits with status 1.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GraphicsDefs.h"
#include "InterfaceDefs.h"
#include "Messenger.h"
#include "Rect.h"
#include "Region.h"

class BMessage;
class BWindow;

namespace kit_private {

const bigtime_t kDoubleClickTime = 500000;
const float kDoubleClickDistance = 4;

// Shared by a window and the display; outlives both ends.
struct WindowLink {
	std::atomic<bool> movePending{false};    // a B_MOUSE_MOVED is queued
	std::atomic<bool> pulsePending{false};   // a B_PULSE is queued
	std::atomic<int64> handled{0};           // messages dispatched (not counting
	                                          // updates, pulses, syncs)
};

struct WindowDesc {
	BRect frame;                 // content area, screen coordinates
	std::string title;
	window_look look;
	window_feel feel;
	uint32 flags;
};

// A sync request: the window answers after the messages queued before it,
// once it has redrawn and presented.
struct SyncToken {
	std::mutex lock;
	std::condition_variable done;
	bool answered = false;
};

// Sync requests carry a number, not a pointer: the waiter registers its
// token and forgets it when it stops waiting, so a request still queued in
// a window that quits leaks nothing. Answering a forgotten number does
// nothing.
int64 RegisterSync(const std::shared_ptr<SyncToken>& token);
void AnswerSync(int64 number);
void ForgetSync(int64 number);

class Display {
public:
	static Display* Get();       // starts the display on first use
	static Display* Current();   // nullptr until started
	// Stops a display that runs a thread of its own (the desktop's: its
	// windows go, its thread is joined) and forgets it; the next Get()
	// starts a new one. The old object is never deleted, so a window that
	// still holds it can call it harmlessly. A headless display stays.
	static void Stop();
	virtual ~Display();

	virtual bool IsHeadless() const = 0;
	BRect ScreenFrame() const;   // (0, 0, width - 1, height - 1)

	// Windows. Safe from any thread; never waits for a window.
	int32 AddWindow(const WindowDesc& desc, BWindow* window, const BMessenger& messenger,
		const std::shared_ptr<WindowLink>& link);
	void RemoveWindow(int32 id);
	void ShowWindow(int32 id, bool shown);
	void SetTitle(int32 id, const char* title);
	void SetFrame(int32 id, BRect frame);
	void SetFlags(int32 id, uint32 flags);
	void Activate(int32 id, bool active);
	// Copies the changed rectangles of a window's image (0x00RRGGBB words).
	void Present(int32 id, const uint8* pixels, int32 width, int32 height, int32 stride,
		const BRegion& changed);
	// The pointer relative to the window's content, and the buttons held.
	void GetMouse(int32 id, BPoint* where, uint32* buttons);
	uint32 Modifiers() const { return fModifiers.load(); }

	// Input taken in but not yet posted to a window (the idle barrier asks).
	virtual bool InputPending() { return false; }

	// The clipboard's text, from any thread. The desktop's is the desktop's
	// own (the X CLIPBOARD selection), reached on the display's thread:
	// setting it returns at once, reading it waits for that thread at most
	// as long as SDL waits for the selection's owner. Headless, it is the
	// process's own.
	virtual void SetClipboardText(const std::string& text);
	virtual std::string ClipboardText();

protected:
	// What tests read of the windows and their pixels: kit/testing.
	friend class DisplayReader;

	Display(int32 width, int32 height);

	enum : uint32 {
		kCreated = 0x01,
		kShown = 0x02,
		kTitle = 0x04,
		kFrame = 0x08,
		kPixels = 0x10,
		kActivate = 0x20,
		kFlags = 0x40,
	};

	struct WindowRecord {
		int32 id;
		WindowDesc desc;
		BWindow* window;          // identity only, never dereferenced
		BMessenger messenger;
		std::shared_ptr<WindowLink> link;
		bool shown = false;
		bool active = false;
		bool wantActive = false;
		uint32 changes = kCreated;   // for the desktop thread
		std::vector<uint32> pixels;
		int32 width = 0;
		int32 height = 0;
		BRegion upload;           // changed since the desktop last copied
		bool hasPendingMove = false;
		BPoint pendingMove;       // screen coordinates of a held-back move
		uint32 pendingMoveMods = 0;
		void* native = nullptr;      // the desktop's window
		uint32 nativeID = 0;
	};

	// Called after a record changed (fLock not held): the desktop wakes its
	// thread; headless does nothing.
	virtual void _Changed(int32 id) {}
	// Stops and joins the display's own thread; false if it has none.
	virtual bool _StopThread() { return false; }

	bool IsFloating(const WindowRecord& r) const;
	// Front to back: floating and modal windows first.
	std::vector<WindowRecord*> _Stacking();
	WindowRecord* _WindowAt(BPoint screen);
	WindowRecord* _Find(int32 id);
	void _Raise(WindowRecord* r);
	// Activation; collects the messages to post.
	void _SetActive(WindowRecord* r, std::vector<std::pair<BMessenger, BMessage*>>* out);
	void _ActivateFrontmost(std::vector<std::pair<BMessenger, BMessage*>>* out);
	static void _Post(std::vector<std::pair<BMessenger, BMessage*>>* messages);

	BMessage* _MouseMessage(WindowRecord* r, uint32 what, BPoint screen, uint32 buttons,
		uint32 modifiers, int32 clicks, float wheelX, float wheelY, bool exited);
	static BMessage* _KeyMessage(uint32 what, const char* bytes, int32 key, int32 rawChar,
		uint32 modifiers);
	int32 _CountClicks(uint32 buttons, BPoint screen);

	mutable std::mutex fLock;
	int32 fWidth;
	int32 fHeight;
	std::map<int32, std::unique_ptr<WindowRecord>> fWindows;
	std::vector<int32> fOrder;             // front to back
	int32 fNextID = 1;
	std::vector<std::pair<void*, uint32>> fDeadNatives;   // desktop windows to destroy
	std::atomic<uint32> fModifiers{0};
	std::mutex fClipboardLock;
	std::string fClipboard;   // the headless display's clipboard

	// Pointer state (screen coordinates), the window holding the pointer
	// grab while buttons are down, and the last press for click counting.
	BPoint fPointer;
	uint32 fButtons = 0;
	int32 fGrabID = 0;
	int32 fHoverID = 0;
	bigtime_t fLastClickTime = 0;
	BPoint fLastClickWhere;
	uint32 fLastClickButtons = 0;
	int32 fLastClickCount = 0;

private:
	static Display* _Create();
};

Display* CreateHeadlessDisplay(int32 width, int32 height);
// nullptr when SDL's video cannot start.
Display* CreateSdlDisplay();

} // namespace kit_private
