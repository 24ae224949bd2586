// Frames shown on a Wayland compositor through shared memory (wl_shm), the
// way the X server is given images: SDL 2.26's Wayland driver has no window
// surface of its own and would draw through a GL renderer, whose libraries
// more than quadruple the program's resident memory. Used on the desktop
// display's thread only, beside SDL on the same connection; the buffers'
// events come on a queue of their own, so SDL's dispatching never runs them.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Region.h"
#include "SupportDefs.h"

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace kit_private {

class WaylandShm {
public:
	// nullptr when the compositor offers no shared memory.
	static std::unique_ptr<WaylandShm> Connect(wl_display* display);
	~WaylandShm();

	wl_display* Connection() const { return fDisplay; }
	wl_shm* Shm() const { return fShm; }
	wl_event_queue* Queue() const { return fQueue; }
	// Runs what came for the buffers (the compositor giving them back).
	void Dispatch();

private:
	explicit WaylandShm(wl_display* display);

	wl_display* fDisplay;
	wl_event_queue* fQueue = nullptr;
	wl_registry* fRegistry = nullptr;
	wl_shm* fShm = nullptr;

	friend struct WaylandShmListener;
};

// The buffers of one surface: a frame is copied into one the compositor
// does not hold, only what changed since that buffer was last filled.
class WaylandSurfaceFrames {
public:
	WaylandSurfaceFrames(WaylandShm* shm, wl_surface* surface);
	~WaylandSurfaceFrames();

	// pixels: 0x00RRGGBB words, width by height; changed: what differs
	// from the last frame given. scale: pixels to a surface unit. False
	// while the compositor holds every buffer: the change is kept, and the
	// next call (after WaylandShm::Dispatch) shows it.
	bool Present(const uint32* pixels, int32 width, int32 height, const BRegion& changed,
		int32 scale = 1);
	// Shows the last frame again on a surface that lost it (hidden, shown).
	void Reattach(int32 width, int32 height);

private:
	struct Buffer {
		WaylandSurfaceFrames* owner = nullptr;
		wl_buffer* buffer = nullptr;
		uint32* data = nullptr;
		size_t size = 0;
		bool busy = false;
		BRegion stale;   // changed since it was last filled
	};

	bool _Allocate(int32 width, int32 height);
	void _Free();
	static void _Released(void* data, wl_buffer* buffer);

	WaylandShm* fShm;
	wl_surface* fSurface;
	int32 fWidth = 0;
	int32 fHeight = 0;
	std::vector<std::unique_ptr<Buffer>> fBuffers;
	BRegion fDamage;   // changed since the last commit

	friend struct WaylandBufferListener;
};

} // namespace kit_private
