/*
 * Keeps two linear-probing hash tables over the same rows. Add, AddAll and Remove change both
 * together, so they share one capacity and fCount holds for either. A probe runs from a key's home
 * slot to the first empty one, so growth has to come before insertion. Hashes are not stored but
 * read again from the rows: a row must stay alive, its name and node unchanged, while it is
 * entered.
 */
#include "RowIndex.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "HelloColumn.h"

RowIndex::RowIndex()
	:
	fCount(0)
{
}

RowIndex::~RowIndex()
{
	delete[] fByName.slots;
	delete[] fByNode.slots;
}

uint64 RowIndex::_NameHash(const char* name)
{
	uint64 hash = 14695981039346656037ull;   // FNV-1a
	for (const unsigned char* c = (const unsigned char*)name; *c != '\0'; c++)
		hash = (hash ^ *c) * 1099511628211ull;
	return hash ^ (hash >> 29);
}

uint64 RowIndex::_NodeHash(ino_t node)
{
	// _Home takes the slot from the upper part of the low 32 bits. Unmixed, small node numbers
	// would share slot 0: 1000 * 64 >> 32 is 0.
	uint64 x = (uint64)node;
	x ^= x >> 33;
	x *= 0xff51afd7ed558ccdull;
	x ^= x >> 33;
	return x;
}

uint64 RowIndex::_Hash(const DemoItem* row, bool byName)
{
	return byName ? _NameHash(row->columnText[0]) : _NodeHash(row->EntryNode());
}

uint32 RowIndex::_Home(const Table& table, uint64 hash)
{
	// Scales the low 32 bits to 0..capacity - 1: 0x80000000 with 64 slots gives 32.
	return (uint32)(((hash & 0xffffffffu) * table.capacity) >> 32);
}

uint32 RowIndex::_Next(const Table& table, uint32 i)
{
	return i + 1 == table.capacity ? 0 : i + 1;
}

void RowIndex::_Insert(Table& table, DemoItem* row, bool byName)
{
	// Needs a free slot, or the probe would not end. Duplicates are not looked for.
	uint32 i = _Home(table, _Hash(row, byName));
	while (table.slots[i] != nullptr)
		i = _Next(table, i);
	table.slots[i] = row;
}

// Linear probing without markers: the rows after the freed slot move back
// where their probe would now stop short of them.
void RowIndex::_Erase(Table& table, DemoItem* row, bool byName)
{
	if (table.slots == nullptr)
		return;
	uint32 i = _Home(table, _Hash(row, byName));
	while (table.slots[i] != nullptr && table.slots[i] != row)
		i = _Next(table, i);
	if (table.slots[i] == nullptr)
		return;
	table.slots[i] = nullptr;
	for (uint32 j = _Next(table, i); table.slots[j] != nullptr; j = _Next(table, j)) {
		// With the hole at 62 and j at 1 of 64 slots, home 63 stays, but home 62 moves back.
		uint32 home = _Home(table, _Hash(table.slots[j], byName));
		// Move back unless home lies in (i, j], cyclically.
		bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
		if (!stays) {
			table.slots[i] = table.slots[j];
			table.slots[j] = nullptr;
			i = j;
		}
	}
}

void RowIndex::_Resize(uint32 capacity)
{
	for (int which = 0; which < 2; which++) {
		Table& table = which == 0 ? fByName : fByNode;
		Table bigger;
		bigger.slots = new DemoItem*[capacity]();
		bigger.capacity = capacity;
		for (uint32 i = 0; i < table.capacity; i++) {
			if (table.slots[i] != nullptr)
				_Insert(bigger, table.slots[i], which == 0);
		}
		delete[] table.slots;
		table = bigger;
	}
}

// 64 slots take 51 rows; the 52nd (260 > 256) first grows both tables to 97.
void RowIndex::Add(DemoItem* row)
{
	if (row == nullptr)
		return;
	// At most four fifths full; grown by half.
	if ((uint64)(fCount + 1) * 5 > (uint64)fByName.capacity * 4)
		_Resize(std::max<uint32>(64, (uint32)((uint64)(fCount + 1) * 3 / 2 * 5 / 4)));
	_Insert(fByName, row, true);
	_Insert(fByNode, row, false);
	fCount++;
}

void RowIndex::AddAll(DemoItem* const* rows, int32 count)
{
	if (count <= 0)
		return;
	// Room for these rows at three quarters full, in one step.
	uint64 wanted = (uint64)(fCount + count) * 4 / 3 + 1;
	// 300 rows into an empty index get 401 slots, enough that Add does not resize on the way.
	if (wanted > fByName.capacity)
		_Resize(std::max<uint32>(64, (uint32)wanted));
	for (int32 i = 0; i < count; i++)
		Add(rows[i]);
}

void RowIndex::Remove(DemoItem* row)
{
	if (row == nullptr || fCount == 0)
		return;
	// Looks the pointer up first, so that a row not entered leaves the tables and fCount alone.
	uint32 before = 0;
	for (uint32 i = _Home(fByName, _Hash(row, true)); fByName.slots[i] != nullptr;
		i = _Next(fByName, i)) {
		if (fByName.slots[i] == row) {
			before = 1;
			break;
		}
	}
	if (before == 0)
		return;
	_Erase(fByName, row, true);
	_Erase(fByNode, row, false);
	fCount--;
}

void RowIndex::Clear()
{
	delete[] fByName.slots;
	delete[] fByNode.slots;
	fByName = Table();
	fByNode = Table();
	fCount = 0;
}

void RowIndex::Swap(RowIndex& other)
{
	std::swap(fByName, other.fByName);
	std::swap(fByNode, other.fByNode);
	std::swap(fCount, other.fCount);
}

void RowIndex::FindByName(const char* name, std::vector<DemoItem*>* rows) const
{
	if (fByName.slots == nullptr || name == nullptr)
		return;
	for (uint32 i = _Home(fByName, _NameHash(name)); fByName.slots[i] != nullptr;
		i = _Next(fByName, i)) {
		// Different names can lie in one run, so the text itself decides. Matches are appended;
		// what rows already holds stays.
		if (strcmp(fByName.slots[i]->columnText[0], name) == 0)
			rows->push_back(fByName.slots[i]);
	}
}

void RowIndex::FindByNode(ino_t node, std::vector<DemoItem*>* rows) const
{
	if (fByNode.slots == nullptr)
		return;
	for (uint32 i = _Home(fByNode, _NodeHash(node)); fByNode.slots[i] != nullptr;
		i = _Next(fByNode, i)) {
		if (fByNode.slots[i]->EntryNode() == node)
			rows->push_back(fByNode.slots[i]);
	}
}
