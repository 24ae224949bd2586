#include "RowArena.h"

#include <stdint.h>
#include <string.h>
#include <sys/mman.h>

#include <new>

#include <atomic>
#include <mutex>
#include <vector>

// At the start of every chunk. The arena filling a chunk holds it as one
// more user, so that a chunk whose first rows have already gone is not freed
// while rows are still being put into it.
struct RowArena::Chunk {
	std::atomic<int32> users;
};

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Under the address sanitizer the unused part of a chunk is poisoned and
// every block is followed by a poisoned gap, so that a row writing past its
// block is caught as a heap overflow would be.
#define ARENA_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define ARENA_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
// Rows hold heap pointers (icons, replaced texts): the leak checker looks
// into the chunks as into the heap.
#define ARENA_MAPPED(at, size) __lsan_register_root_region(at, size)
#define ARENA_UNMAPPED(at, size) __lsan_unregister_root_region(at, size)
static const size_t kGap = 16;
#else
#define ARENA_POISON(at, size) ((void)(at), (void)(size))
#define ARENA_UNPOISON(at, size) ((void)(at), (void)(size))
#define ARENA_MAPPED(at, size) ((void)(at), (void)(size))
#define ARENA_UNMAPPED(at, size) ((void)(at), (void)(size))
static const size_t kGap = 0;
#endif

namespace {

const size_t kHeader = (sizeof(std::atomic<int32>) + 15) & ~(size_t)15;

// kChunkSize bytes aligned to kChunkSize, so that a row finds its chunk
// from its own address.
void* map_aligned(size_t size)
{
	void* mapped = mmap(nullptr, size * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (mapped == MAP_FAILED)
		return nullptr;
	uintptr_t start = (uintptr_t)mapped;
	uintptr_t aligned = (start + size - 1) & ~(uintptr_t)(size - 1);
	if (aligned > start)
		munmap(mapped, aligned - start);
	uintptr_t end = start + size * 2;
	if (end > aligned + size)
		munmap((void*)(aligned + size), end - (aligned + size));
	return (void*)aligned;
}

// Chunks whose rows have all gone are kept, up to kKeptChunks, for the
// next listing: a fresh page costs a fault of several microseconds on a
// virtual machine (a tenth of a large listing), and a listing mostly
// follows the freeing of another's rows. Their pages are lazily freed
// (MADV_FREE): the system takes them back when it needs the memory, and
// until then they are written again without a fault. Under the address
// sanitizer a chunk goes back at once, so that a row used after its chunk
// has gone still faults.
#if defined(__SANITIZE_ADDRESS__)
const size_t kKeptChunks = 0;
#else
const size_t kKeptChunks = 64;
#endif

std::mutex sKeptLock;
std::vector<void*>* sKept;   // never freed: rows may leave at exit

bool keep_chunk(void* chunk)
{
	if (kKeptChunks == 0)
		return false;
	std::lock_guard<std::mutex> guard(sKeptLock);
	if (sKept == nullptr)
		sKept = new std::vector<void*>;
	if (sKept->size() >= kKeptChunks)
		return false;
	madvise(chunk, RowArena::kChunkSize, MADV_FREE);
	sKept->push_back(chunk);
	return true;
}

void* kept_chunk()
{
	std::lock_guard<std::mutex> guard(sKeptLock);
	if (sKept == nullptr || sKept->empty())
		return nullptr;
	void* chunk = sKept->back();
	sKept->pop_back();
	return chunk;
}

}  // namespace

RowArena::RowArena()
	:
	fChunk(nullptr),
	fUsed(0)
{
	memset(fTexts, 0, sizeof(fTexts));
}

RowArena::~RowArena()
{
	_Drop();
}

void RowArena::_Drop()
{
	if (fChunk != nullptr)
		Release((char*)fChunk + kHeader);
	fChunk = nullptr;
	fUsed = 0;
	memset(fTexts, 0, sizeof(fTexts));
}

bool RowArena::Reserve(size_t bytes)
{
	bytes = (bytes + 7) & ~(size_t)7;
	if (bytes > kLargest)
		return false;
	if (fChunk != nullptr && fUsed + bytes + kGap <= kChunkSize)
		return true;
	_Drop();
	void* memory = kept_chunk();
	if (memory == nullptr)
		memory = map_aligned(kChunkSize);
	if (memory == nullptr)
		return false;
	fChunk = new (memory) Chunk;
	fChunk->users.store(1);
	fUsed = kHeader;
	ARENA_MAPPED(memory, kChunkSize);
	ARENA_POISON((char*)memory + kHeader, kChunkSize - kHeader);
	return true;
}

void* RowArena::Allocate(size_t bytes)
{
	bytes = (bytes + 7) & ~(size_t)7;
	if (fChunk == nullptr || fUsed + bytes + kGap > kChunkSize)
		return nullptr;
	void* block = (char*)fChunk + fUsed;
	ARENA_UNPOISON(block, bytes);
	fUsed += bytes + kGap;
	fChunk->users.fetch_add(1, std::memory_order_relaxed);
	return block;
}

uint32 RowArena::_Slot(const char* text)
{
	uint32 hash = 2166136261u;
	for (const unsigned char* c = (const unsigned char*)text; *c != '\0'; c++)
		hash = (hash ^ *c) * 16777619u;
	return (hash ^ (hash >> 15)) % kSlots;
}

const char* RowArena::FindText(const char* text) const
{
	const char* kept = fTexts[_Slot(text)];
	return kept != nullptr && strcmp(kept, text) == 0 ? kept : nullptr;
}

void RowArena::KeepText(const char* text)
{
	fTexts[_Slot(text)] = text;
}

void RowArena::Release(void* block)
{
	Chunk* chunk = (Chunk*)((uintptr_t)block & ~(uintptr_t)(kChunkSize - 1));
	if (chunk->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		chunk->~Chunk();
		ARENA_UNPOISON(chunk, kChunkSize);
		ARENA_UNMAPPED(chunk, kChunkSize);
		if (!keep_chunk(chunk))
			munmap(chunk, kChunkSize);
	}
}
