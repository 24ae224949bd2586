// Kit-internal: what one pass over a directory has yielded (BDirectory).
#pragma once

#include <sys/types.h>

#include <memory>
#include <vector>

#include "SupportDefs.h"

namespace kit_private {

// The entries a pass has yielded, by node and name. A directory read may
// give an entry again: tmpfs (Linux 6.18) starts over from its newest entry
// when every entry from the read's position on was removed meanwhile, so a
// listing racing another program's removals would show the rest twice.
//
// Cheap while no node comes twice: a bit per node (a directory's nodes lie
// close together, so a few words hold them) and the names in a row. The
// first node seen twice (a repeat, or a hard link's other name) sets up a
// table of the names yielded so far; from then on every entry is looked up
// by node and name, so that only a true repeat is dropped.
class YieldedEntries {
public:
	// Blanks the name of each entry of a getdents64 buffer just read that
	// was yielded before, and remembers the others.
	void Screen(char* buffer, size_t length);

private:
	struct Word {
		uint64 key;    // node / 64, plus one
		uint64 bits;   // the nodes of that word seen
	};
	static const size_t kChunk = 1 << 20;

	bool _Add(ino_t node, const char* name);
	bool _SeenNode(ino_t node);
	void _GrowWords();
	bool _Keep(ino_t node, const char* name, size_t length, uint32* where = nullptr);
	const char* _At(uint32 at) const { return fNames[at / kChunk].get() + at % kChunk; }
	void _MakeTable();
	static uint32 _Tag(ino_t node, const char* name, size_t length);
	bool _Same(uint32 at, ino_t node, const char* name, size_t length) const;
	void _Place(uint64 slot);
	void _Grow();

	std::vector<Word> fWords;
	size_t fWordCount = 0;
	// Node, name, NUL, one entry after the other, in chunks (fUsed: of the
	// last one; fChunkUsed: of the others).
	std::vector<std::unique_ptr<char[]>> fNames;
	std::vector<size_t> fChunkUsed;
	size_t fUsed = 0;
	std::vector<uint64> fSlots;   // tag << 32 | where in fNames
	size_t fCount = 0;
};

}  // namespace kit_private
