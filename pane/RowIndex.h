// RowIndex: a pane's rows by name and by the node of their entry, so that a
// removal or stat notice finds its rows without scanning the list. Two open
// tables of row pointers (a slot is one pointer; the keys are read from the
// rows), sized to the rows rather than to a power of two and at most four
// fifths full, so the index costs about three pointers per row. Several rows
// may share a key. Rows are entered and taken out by the pane, under the
// lock that guards its list; the index never owns them.
#pragma once

#include <vector>

#include <SupportDefs.h>

class DemoItem;

class RowIndex {
public:
	RowIndex();
	~RowIndex();
	RowIndex(const RowIndex&) = delete;
	RowIndex& operator=(const RowIndex&) = delete;

	void Add(DemoItem* row);
	// Adds many rows at once, sized for them in one step.
	void AddAll(DemoItem* const* rows, int32 count);
	void Remove(DemoItem* row);
	void Clear();
	void Swap(RowIndex& other);
	int32 Count() const { return fCount; }

	// The rows with that name / whose entry is that node, in no order.
	void FindByName(const char* name, std::vector<DemoItem*>* rows) const;
	void FindByNode(ino_t node, std::vector<DemoItem*>* rows) const;

private:
	struct Table {
		DemoItem** slots = nullptr;
		uint32 capacity = 0;   // any size: a hash is scaled to it, not masked
	};

	static uint64 _NameHash(const char* name);
	static uint64 _NodeHash(ino_t node);
	static uint64 _Hash(const DemoItem* row, bool byName);
	void _Resize(uint32 capacity);
	static uint32 _Home(const Table& table, uint64 hash);
	static uint32 _Next(const Table& table, uint32 i);
	static void _Insert(Table& table, DemoItem* row, bool byName);
	static void _Erase(Table& table, DemoItem* row, bool byName);

	Table fByName;
	Table fByNode;
	int32 fCount;
};
