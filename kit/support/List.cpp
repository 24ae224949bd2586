// BList over a vector of pointers.
#include "List.h"

#include <algorithm>

BList::BList(int32 count)
{
	if (count > 0)
		fItems.reserve(static_cast<size_t>(count));
}

BList::BList(const BList& other) : fItems(other.fItems) {}

BList::~BList() {}

BList& BList::operator=(const BList& other)
{
	if (this != &other)
		fItems = other.fItems;
	return *this;
}

bool BList::AddItem(void* item)
{
	fItems.push_back(item);
	return true;
}

bool BList::AddItem(void* item, int32 index)
{
	if (index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	return true;
}

bool BList::AddList(const BList* list)
{
	if (list == nullptr)
		return false;
	return AddList(list, CountItems());
}

bool BList::AddList(const BList* list, int32 index)
{
	if (list == nullptr || index < 0 || index > CountItems())
		return false;
	// Copy first: the list may be this one.
	std::vector<void*> items = list->fItems;
	fItems.insert(fItems.begin() + index, items.begin(), items.end());
	return true;
}

bool BList::RemoveItem(void* item)
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	if (it == fItems.end())
		return false;
	fItems.erase(it);
	return true;
}

void* BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	void* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	return item;
}

// A count running past the end removes up to the end.
bool BList::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || index >= CountItems() || count < 0)
		return false;
	int32 last = index + std::min(count, CountItems() - index);
	fItems.erase(fItems.begin() + index, fItems.begin() + last);
	return true;
}

bool BList::ReplaceItem(int32 index, void* newItem)
{
	if (index < 0 || index >= CountItems())
		return false;
	fItems[index] = newItem;
	return true;
}

void BList::MakeEmpty()
{
	fItems.clear();
}

void* BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index];
}

void* BList::FirstItem() const
{
	return fItems.empty() ? nullptr : fItems.front();
}

void* BList::LastItem() const
{
	return fItems.empty() ? nullptr : fItems.back();
}

void* BList::Items() const
{
	return const_cast<void**>(fItems.data());
}

int32 BList::IndexOf(void* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : static_cast<int32>(it - fItems.begin());
}

bool BList::HasItem(void* item) const
{
	return IndexOf(item) >= 0;
}

int32 BList::CountItems() const
{
	return static_cast<int32>(fItems.size());
}

bool BList::IsEmpty() const
{
	return fItems.empty();
}

// Stops at the first item for which func returns true.
void BList::DoForEach(bool (*func)(void* item))
{
	if (func == nullptr)
		return;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (func(fItems[i]))
			break;
	}
}

// As with qsort, compare gets pointers to two slots of the list. The sort is
// stable, so equal items keep their order.
void BList::SortItems(int (*compare)(const void*, const void*))
{
	if (compare == nullptr)
		return;
	std::stable_sort(fItems.begin(), fItems.end(),
		[compare](void* const& a, void* const& b) { return compare(&a, &b) < 0; });
}
