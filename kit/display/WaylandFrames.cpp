// Shared-memory frames for Wayland surfaces (WaylandFrames.h).
#include "WaylandFrames.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <wayland-client.h>

namespace kit_private {

struct WaylandShmListener {
	static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
		uint32_t version)
	{
		WaylandShm* shm = (WaylandShm*)data;
		// Binds the first wl_shm announced and ignores later ones; a second bind would overwrite
		// the pointer and leak the first proxy.
		if (shm->fShm == nullptr && strcmp(interface, wl_shm_interface.name) == 0)
			shm->fShm = (wl_shm*)wl_registry_bind(registry, name, &wl_shm_interface, 1);
	}
	static void GlobalRemove(void*, wl_registry*, uint32_t) {}
};

namespace {

const wl_registry_listener kRegistryListener = {
	&WaylandShmListener::Global,
	&WaylandShmListener::GlobalRemove,
};

} // namespace

WaylandShm::WaylandShm(wl_display* display) : fDisplay(display) {}

// Returns null on failure at any step. The unique_ptr then destroys the half-built object, which
// is why the destructor tests each member.
std::unique_ptr<WaylandShm> WaylandShm::Connect(wl_display* display)
{
	std::unique_ptr<WaylandShm> shm(new WaylandShm(display));
	shm->fQueue = wl_display_create_queue(display);
	if (shm->fQueue == nullptr)
		return nullptr;
	// The registry, and so wl_shm and every buffer made from it, on our queue.
	wl_display* wrapper = (wl_display*)wl_proxy_create_wrapper(display);
	if (wrapper == nullptr)
		return nullptr;
	// The queue is set on the wrapper, so the display itself keeps its default queue. New proxies
	// inherit the queue of the object that creates them, so no registry event can slip onto the
	// default queue first.
	wl_proxy_set_queue((wl_proxy*)wrapper, shm->fQueue);
	shm->fRegistry = wl_display_get_registry(wrapper);
	wl_proxy_wrapper_destroy(wrapper);
	if (shm->fRegistry == nullptr)
		return nullptr;
	wl_registry_add_listener(shm->fRegistry, &kRegistryListener, shm.get());
	// The round trip runs Global for the announced interfaces before it returns, so fShm is set by
	// now if the compositor offers wl_shm.
	if (wl_display_roundtrip_queue(display, shm->fQueue) < 0 || shm->fShm == nullptr)
		return nullptr;
	return shm;
}

// The proxies go before the queue they are attached to.
WaylandShm::~WaylandShm()
{
	if (fShm != nullptr)
		wl_shm_destroy(fShm);
	if (fRegistry != nullptr)
		wl_registry_destroy(fRegistry);
	if (fQueue != nullptr)
		wl_event_queue_destroy(fQueue);
}

// Runs what is already queued, without reading or blocking. Buffer releases arrive through here,
// so a busy buffer stays busy until this is called.
void WaylandShm::Dispatch()
{
	// SDL reads the connection; what it read for this queue waits here.
	wl_display_dispatch_queue_pending(fDisplay, fQueue);
}

struct WaylandBufferListener {
	static const wl_buffer_listener kListener;
};

const wl_buffer_listener WaylandBufferListener::kListener = {
	&WaylandSurfaceFrames::_Released,
};

WaylandSurfaceFrames::WaylandSurfaceFrames(WaylandShm* shm, wl_surface* surface)
	: fShm(shm), fSurface(surface)
{
}

WaylandSurfaceFrames::~WaylandSurfaceFrames()
{
	_Free();
}

void WaylandSurfaceFrames::_Released(void* data, wl_buffer*)
{
	((Buffer*)data)->busy = false;
}

void WaylandSurfaceFrames::_Free()
{
	// A buffer the compositor still holds may go: it keeps its own reference.
	for (auto& b : fBuffers) {
		if (b->buffer != nullptr)
			wl_buffer_destroy(b->buffer);
		if (b->data != nullptr)
			munmap(b->data, b->size);
	}
	fBuffers.clear();
	// A zero size no longer matches a real frame, so the next Present allocates again.
	fWidth = fHeight = 0;
}

// On failure the first buffer may already be in the list; Present calls _Free to drop it.
bool WaylandSurfaceFrames::_Allocate(int32 width, int32 height)
{
	_Free();
	// Two: one the compositor shows while the next is filled.
	for (int i = 0; i < 2; i++) {
		auto b = std::make_unique<Buffer>();
		b->owner = this;
		// Four bytes a pixel with no row padding: 640x480 takes 1228800 bytes in rows of 2560.
		b->size = (size_t)width * height * 4;
		int fd = memfd_create("kit-frame", MFD_CLOEXEC);
		if (fd < 0)
			return false;
		if (ftruncate(fd, (off_t)b->size) != 0) {
			close(fd);
			return false;
		}
		void* data = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
		if (data == MAP_FAILED) {
			close(fd);
			return false;
		}
		b->data = (uint32*)data;
		wl_shm_pool* pool = wl_shm_create_pool(fShm->Shm(), fd, (int32_t)b->size);
		// The mapping and the pool request hold their own references to the memory, so the
		// descriptor can go.
		close(fd);
		b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4,
			WL_SHM_FORMAT_XRGB8888);
		wl_shm_pool_destroy(pool);
		// The listener keeps the Buffer's heap address, which stays the same when the unique_ptr
		// moves into the list.
		wl_buffer_add_listener(b->buffer, &WaylandBufferListener::kListener, b.get());
		b->stale.Set(clipping_rect{0, 0, width - 1, height - 1});
		fBuffers.push_back(std::move(b));
	}
	fWidth = width;
	fHeight = height;
	return true;
}

// False means both buffers are busy. The change is already recorded by then, so a later call, even
// with an empty region, still shows it. pixels must hold the whole frame, since the buffer filled
// may lack areas outside changed.
bool WaylandSurfaceFrames::Present(const uint32* pixels, int32 width, int32 height,
	const BRegion& changed, int32 scale)
{
	clipping_rect all{0, 0, width - 1, height - 1};
	if (width != fWidth || height != fHeight) {
		if (!_Allocate(width, height)) {
			fprintf(stderr, "display: cannot make a shared-memory buffer of %dx%d\n", width,
				height);
			_Free();
			return true;   // nothing to wait for
		}
		fDamage.Set(all);
	}
	BRegion region(changed);
	region.IntersectWith(all);
	// fDamage is what the surface has not shown yet; stale is what each buffer lacks. If frame 1
	// changes A in one buffer and frame 2 changes B in the other, the second copies A and B but
	// damages only B.
	for (auto& b : fBuffers)
		b->stale.Include(&region);
	fDamage.Include(&region);
	if (fDamage.IsEmpty())
		return true;
	Buffer* free = nullptr;
	for (auto& b : fBuffers) {
		if (!b->busy) {
			free = b.get();
			break;
		}
	}
	if (free == nullptr)
		return false;
	for (int32 i = 0; i < free->stale.CountRects(); i++) {
		clipping_rect c = free->stale.RectAtInt(i);
		// Rectangles include their right and bottom edges, hence the + 1 and the <= below.
		size_t bytes = (size_t)(c.right - c.left + 1) * 4;
		for (int32 y = c.top; y <= c.bottom; y++)
			memcpy(free->data + (size_t)y * width + c.left, pixels + (size_t)y * width + c.left, bytes);
	}
	free->stale.MakeEmpty();
	wl_surface_set_buffer_scale(fSurface, scale);
	wl_surface_attach(fSurface, free->buffer, 0, 0);
	for (int32 i = 0; i < fDamage.CountRects(); i++) {
		clipping_rect c = fDamage.RectAtInt(i);
		// In the surface's units; a pixel more on each side where they do not divide.
		int32 left = c.left / scale, top = c.top / scale;
		// Rounds the exclusive edge up. At scale 2, pixels 3 to 5 give left 1 and right (5 + 2) /
		// 2 = 3, a width of 2 units that covers pixels 2 to 5.
		int32 right = (c.right + scale) / scale, bottom = (c.bottom + scale) / scale;
		wl_surface_damage(fSurface, left, top, right - left, bottom - top);
	}
	fDamage.MakeEmpty();
	// Scale, buffer and damage are pending state until the commit applies them together.
	wl_surface_commit(fSurface);
	free->busy = true;
	wl_display_flush(fShm->Connection());
	return true;
}

// Marks only the surface as damaged, not the buffers as stale, so no extra pixels are copied. With
// another size nothing is needed, as Present reallocates and damages everything.
void WaylandSurfaceFrames::Reattach(int32 width, int32 height)
{
	// The buffers keep the last frame: the next Present commits one whole.
	if (width == fWidth && height == fHeight)
		fDamage.Set(clipping_rect{0, 0, width - 1, height - 1});
}

} // namespace kit_private
