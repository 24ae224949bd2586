// An ordered list of untyped pointers that it does not own.
#pragma once

#include <vector>

#include "SupportDefs.h"

class BList {
public:
	explicit BList(int32 count = 20);
	BList(const BList& other);
	~BList();

	BList& operator=(const BList& other);

	bool AddItem(void* item);
	bool AddItem(void* item, int32 index);
	bool AddList(const BList* list);
	bool AddList(const BList* list, int32 index);
	bool RemoveItem(void* item);
	void* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count);
	bool ReplaceItem(int32 index, void* newItem);
	void MakeEmpty();

	void* ItemAt(int32 index) const;        // nullptr when out of range
	void* FirstItem() const;
	void* LastItem() const;
	void* Items() const;                    // the array, valid until the next change
	int32 IndexOf(void* item) const;        // -1 when absent
	bool HasItem(void* item) const;
	int32 CountItems() const;
	bool IsEmpty() const;

	void DoForEach(bool (*func)(void* item));
	void SortItems(int (*compare)(const void*, const void*));

private:
	std::vector<void*> fItems;
};
