#include "RowIndex.h"

#include <string.h>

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

void RowIndex::_Insert(Table& table, DemoItem* row, bool byName)
{
	uint32 i = (uint32)_Hash(row, byName) & table.mask;
	while (table.slots[i] != nullptr)
		i = (i + 1) & table.mask;
	table.slots[i] = row;
}

// Linear probing without markers: the rows after the freed slot move back
// where their probe would now stop short of them.
void RowIndex::_Erase(Table& table, DemoItem* row, bool byName)
{
	if (table.slots == nullptr)
		return;
	uint32 i = (uint32)_Hash(row, byName) & table.mask;
	while (table.slots[i] != nullptr && table.slots[i] != row)
		i = (i + 1) & table.mask;
	if (table.slots[i] == nullptr)
		return;
	table.slots[i] = nullptr;
	for (uint32 j = (i + 1) & table.mask; table.slots[j] != nullptr; j = (j + 1) & table.mask) {
		uint32 home = (uint32)_Hash(table.slots[j], byName) & table.mask;
		// Move back unless home lies in (i, j], cyclically.
		bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
		if (!stays) {
			table.slots[i] = table.slots[j];
			table.slots[j] = nullptr;
			i = j;
		}
	}
}

void RowIndex::_Grow()
{
	uint32 capacity = fByName.slots == nullptr ? 64 : (fByName.mask + 1) * 2;
	for (int which = 0; which < 2; which++) {
		Table& table = which == 0 ? fByName : fByNode;
		Table bigger;
		bigger.slots = new DemoItem*[capacity]();
		bigger.mask = capacity - 1;
		if (table.slots != nullptr) {
			for (uint32 i = 0; i <= table.mask; i++) {
				if (table.slots[i] != nullptr)
					_Insert(bigger, table.slots[i], which == 0);
			}
		}
		delete[] table.slots;
		table = bigger;
	}
}

void RowIndex::Add(DemoItem* row)
{
	if (row == nullptr)
		return;
	// At most three quarters full.
	if (fByName.slots == nullptr || (uint64)(fCount + 1) * 4 > (uint64)(fByName.mask + 1) * 3)
		_Grow();
	_Insert(fByName, row, true);
	_Insert(fByNode, row, false);
	fCount++;
}

void RowIndex::Remove(DemoItem* row)
{
	if (row == nullptr || fCount == 0)
		return;
	uint32 before = 0;
	for (uint32 i = (uint32)_Hash(row, true) & fByName.mask; fByName.slots[i] != nullptr;
		i = (i + 1) & fByName.mask) {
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
	for (uint32 i = (uint32)_NameHash(name) & fByName.mask; fByName.slots[i] != nullptr;
		i = (i + 1) & fByName.mask) {
		if (strcmp(fByName.slots[i]->columnText[0], name) == 0)
			rows->push_back(fByName.slots[i]);
	}
}

void RowIndex::FindByNode(ino_t node, std::vector<DemoItem*>* rows) const
{
	if (fByNode.slots == nullptr)
		return;
	for (uint32 i = (uint32)_NodeHash(node) & fByNode.mask; fByNode.slots[i] != nullptr;
		i = (i + 1) & fByNode.mask) {
		if (fByNode.slots[i]->EntryNode() == node)
			rows->push_back(fByNode.slots[i]);
	}
}
