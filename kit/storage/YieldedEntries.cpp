// What one pass over a directory has yielded (see YieldedEntries.h).
#include "YieldedEntries.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kit_private {

namespace {

const uint64 kGolden = 0x9e3779b97f4a7c15ull;

size_t word_home(uint64 key, size_t mask)
{
	return (key * kGolden) >> 40 & mask;
}

}  // namespace

void YieldedEntries::Screen(char* buffer, size_t length)
{
	for (size_t at = 0; at < length;) {
		struct dirent64* d = (struct dirent64*)(buffer + at);
		at += d->d_reclen;
		if (!_Add((ino_t)d->d_ino, d->d_name))
			d->d_name[0] = '\0';
	}
}

// False when node and name were yielded already.
bool YieldedEntries::_Add(ino_t node, const char* name)
{
	size_t length = strlen(name);
	if (fSlots.empty() && !_SeenNode(node)) {
		_Keep(node, name, length);
		return true;
	}
	if (fSlots.empty())
		_MakeTable();
	uint32 tag = _Tag(node, name, length);
	if ((fCount + 1) * 2 > fSlots.size())
		_Grow();
	size_t mask = fSlots.size() - 1;
	size_t i = tag & mask;
	for (; fSlots[i] != 0; i = (i + 1) & mask) {
		uint64 slot = fSlots[i];
		if ((uint32)(slot >> 32) == tag && _Same((uint32)slot, node, name, length))
			return false;
	}
	uint32 at;
	if (!_Keep(node, name, length, &at))
		return true;   // past 4 GB of names nothing more is remembered
	fSlots[i] = (uint64)tag << 32 | at;
	fCount++;
	return true;
}

// Sets the node's bit; whether it was set already.
bool YieldedEntries::_SeenNode(ino_t node)
{
	if ((fWordCount + 1) * 2 > fWords.size())
		_GrowWords();
	uint64 key = ((uint64)node >> 6) + 1;   // never 0 (an empty word)
	uint64 bit = 1ull << ((uint64)node & 63);
	size_t mask = fWords.size() - 1;
	for (size_t i = word_home(key, mask);; i = (i + 1) & mask) {
		Word& word = fWords[i];
		if (word.key == key) {
			bool seen = (word.bits & bit) != 0;
			word.bits |= bit;
			return seen;
		}
		if (word.key == 0) {
			word = Word{key, bit};
			fWordCount++;
			return false;
		}
	}
}

void YieldedEntries::_GrowWords()
{
	std::vector<Word> old;
	old.swap(fWords);
	fWords.assign(std::max<size_t>(64, old.size() * 2), Word{0, 0});
	size_t mask = fWords.size() - 1;
	for (const Word& word : old) {
		if (word.key == 0)
			continue;
		size_t i = word_home(word.key, mask);
		while (fWords[i].key != 0)
			i = (i + 1) & mask;
		fWords[i] = word;
	}
}

// Appends node, name and NUL to the names kept; false past 4 GB.
bool YieldedEntries::_Keep(ino_t node, const char* name, size_t length, uint32* where)
{
	size_t size = sizeof(ino_t) + length + 1;
	if (fNames.empty() || fUsed + size > kChunk) {
		if ((fNames.size() + 1) * kChunk > UINT32_MAX)
			return false;
		if (!fNames.empty())
			fChunkUsed.push_back(fUsed);
		// Not cleared: only what is written is read.
		fNames.emplace_back(new char[kChunk]);
		fUsed = 0;
	}
	char* to = fNames.back().get() + fUsed;
	if (where != nullptr)
		*where = (uint32)((fNames.size() - 1) * kChunk + fUsed);
	memcpy(to, &node, sizeof(ino_t));
	memcpy(to + sizeof(ino_t), name, length + 1);
	fUsed += size;
	return true;
}

// The table of every name kept so far.
void YieldedEntries::_MakeTable()
{
	for (size_t c = 0; c < fNames.size(); c++) {
		const char* chunk = fNames[c].get();
		size_t used = c + 1 < fNames.size() ? fChunkUsed[c] : fUsed;
		for (size_t at = 0; at < used;) {
			ino_t node;
			memcpy(&node, chunk + at, sizeof(ino_t));
			const char* name = chunk + at + sizeof(ino_t);
			size_t length = strlen(name);
			if ((fCount + 1) * 2 > fSlots.size())
				_Grow();
			_Place((uint64)_Tag(node, name, length) << 32 | (uint32)(c * kChunk + at));
			fCount++;
			at += sizeof(ino_t) + length + 1;
		}
	}
	if (fSlots.empty())
		_Grow();
}

// Places a name in the table and, as a first check, tells most names apart
// without reading them; never 0 (an empty slot).
uint32 YieldedEntries::_Tag(ino_t node, const char* name, size_t length)
{
	uint64 hash = 14695981039346656037ull;   // FNV-1a, then the node mixed in
	for (size_t i = 0; i < length; i++)
		hash = (hash ^ (unsigned char)name[i]) * 1099511628211ull;
	hash = (hash ^ (uint64)node) * kGolden;
	return (uint32)(hash >> 32) | 1;
}

bool YieldedEntries::_Same(uint32 at, ino_t node, const char* name, size_t length) const
{
	ino_t known;
	memcpy(&known, _At(at), sizeof(ino_t));
	return known == node && memcmp(_At(at) + sizeof(ino_t), name, length + 1) == 0;
}

void YieldedEntries::_Place(uint64 slot)
{
	size_t mask = fSlots.size() - 1;
	size_t i = (slot >> 32) & mask;
	while (fSlots[i] != 0)
		i = (i + 1) & mask;
	fSlots[i] = slot;
}

void YieldedEntries::_Grow()
{
	std::vector<uint64> old;
	old.swap(fSlots);
	fSlots.assign(std::max<size_t>(1024, old.size() * 2), 0);
	for (uint64 slot : old) {
		if (slot != 0)
			_Place(slot);
	}
}

}  // namespace kit_private
