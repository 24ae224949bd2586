// RowArena: the memory of one listing's rows. A listing makes its rows by
// the hundred thousand, each a row object with its texts; here they lie one
// after another in large aligned chunks instead of one heap block each, and
// identical short texts (dates, sizes) are kept once per chunk. A chunk
// counts the rows in it and goes with its last row, so rows may leave in
// any order and on any thread: back to the system, or, up to 64 of them,
// kept lazily freed for the next listing's rows. One thread fills an arena;
// the chunks outlive it.
#pragma once

#include <stddef.h>

#include <SupportDefs.h>

class RowArena {
public:
	RowArena();
	~RowArena();
	RowArena(const RowArena&) = delete;
	RowArena& operator=(const RowArena&) = delete;

	// Makes sure the next bytes (at most kLargest) fit in the current chunk,
	// starting a new one if not; nullptr when no chunk can be had. A new chunk
	// forgets the shared texts of the last.
	bool Reserve(size_t bytes);
	// bytes (8-aligned) of the current chunk, after a Reserve of at least as
	// many; the block is counted as one row of that chunk.
	void* Allocate(size_t bytes);
	// A copy of text already in the current chunk, or nullptr.
	const char* FindText(const char* text) const;
	// Remembers text (in the current chunk) for FindText.
	void KeepText(const char* text);

	// The row at block leaves: its chunk is freed with its last row.
	static void Release(void* block);

	static const size_t kChunkSize = 256 * 1024;
	static const size_t kLargest = 4096;

private:
	struct Chunk;
	static uint32 _Slot(const char* text);
	void _Drop();

	static const uint32 kSlots = 64;
	Chunk* fChunk;
	size_t fUsed;
	const char* fTexts[kSlots];
};
