// BList: positions, bounds and sorting.
#include <gtest/gtest.h>

#include "List.h"

namespace {

// Only the addresses of these matter: they give the tests four distinct, non-null pointers to
// store.
int a, b, c, d;
void* A = &a;
void* B = &b;
void* C = &c;
void* D = &d;

}

TEST(List, AddsRemovesAndFindsByPosition)
{
	BList list;
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(list.FirstItem(), nullptr);
	EXPECT_EQ(list.LastItem(), nullptr);
	EXPECT_TRUE(list.AddItem(A));
	EXPECT_TRUE(list.AddItem(C));
	// Inserting at 1 pushes C back, so the order becomes A, B, C.
	EXPECT_TRUE(list.AddItem(B, 1));
	EXPECT_TRUE(list.AddItem(D, 3));   // at the end
	// An index equal to the count appends, as with 3 above. With four items 5 is past that point,
	// and the list stays as it was.
	EXPECT_FALSE(list.AddItem(D, 5));
	EXPECT_FALSE(list.AddItem(D, -1));
	ASSERT_EQ(list.CountItems(), 4);
	void** items = static_cast<void**>(list.Items());
	EXPECT_EQ(items[0], A);
	EXPECT_EQ(items[1], B);
	EXPECT_EQ(items[2], C);
	EXPECT_EQ(items[3], D);
	EXPECT_EQ(list.IndexOf(C), 2);
	EXPECT_EQ(list.IndexOf(nullptr), -1);
	EXPECT_TRUE(list.HasItem(D));
	EXPECT_EQ(list.ItemAt(4), nullptr);
	EXPECT_EQ(list.ItemAt(-1), nullptr);

	// Removing by index returns the item, or null when out of range. Removing by pointer returns
	// whether it was found.
	EXPECT_EQ(list.RemoveItem(1), B);
	EXPECT_EQ(list.RemoveItem(7), nullptr);
	EXPECT_TRUE(list.RemoveItem(D));
	EXPECT_FALSE(list.RemoveItem(D));
	EXPECT_TRUE(list.ReplaceItem(0, D));
	// A and C were left, so 1 is the last valid index. Replacing never appends, unlike adding at
	// the count.
	EXPECT_FALSE(list.ReplaceItem(2, D));
	EXPECT_EQ(list.FirstItem(), D);
	EXPECT_EQ(list.LastItem(), C);
	list.MakeEmpty();
	EXPECT_EQ(list.CountItems(), 0);
}

TEST(List, RangesAndWholeLists)
{
	BList list;
	for (void* item : {A, B, C, D})
		list.AddItem(item);
	BList copy(list);
	// Takes out B and C, leaving A and D. The copy was made before, so it still has all four.
	EXPECT_TRUE(list.RemoveItems(1, 2));
	ASSERT_EQ(list.CountItems(), 2);
	EXPECT_EQ(list.ItemAt(1), D);
	EXPECT_TRUE(list.RemoveItems(1, 100)) << "a count past the end stops at the end";
	EXPECT_EQ(list.CountItems(), 1);
	// One item is left, so the start index itself is out of range. Only the count is cut to fit,
	// not the start.
	EXPECT_FALSE(list.RemoveItems(1, 1));
	EXPECT_FALSE(list.RemoveItems(0, -1));

	EXPECT_EQ(copy.CountItems(), 4) << "copies are independent";
	EXPECT_TRUE(list.AddList(&copy, 0));
	EXPECT_EQ(list.CountItems(), 5);
	// The four copied items went in front, giving A, B, C, D, A, so the old item is now last.
	EXPECT_EQ(list.ItemAt(4), A);
	EXPECT_TRUE(list.AddList(&list)) << "a list appended to itself doubles";
	EXPECT_EQ(list.CountItems(), 10);
	EXPECT_FALSE(list.AddList(nullptr));
	// The list holds ten items by now, so 10 would be the last valid place to insert.
	EXPECT_FALSE(list.AddList(&copy, 11));
	BList assigned;
	assigned = copy;
	EXPECT_EQ(assigned.ItemAt(3), D);
}

TEST(List, SortsStablyAndVisitsUntilAsked)
{
	int values[] = {3, 1, 2, 1};
	BList list;
	for (int& v : values)
		list.AddItem(&v);
	// The comparison gets pointers to the list's slots, not the items, hence the double
	// dereference.
	list.SortItems([](const void* x, const void* y) {
		int vx = **static_cast<int* const*>(x);
		int vy = **static_cast<int* const*>(y);
		return vx - vy;
	});
	// The values 3, 1, 2, 1 sort to 1, 1, 2, 3. Comparing addresses instead of numbers tells the
	// two ones apart.
	EXPECT_EQ(list.ItemAt(0), &values[1]);
	EXPECT_EQ(list.ItemAt(1), &values[3]) << "equal items keep their order";
	EXPECT_EQ(list.ItemAt(2), &values[2]);
	EXPECT_EQ(list.ItemAt(3), &values[0]);

	// Static, so that the lambda can reach it without a capture and still convert to a plain
	// function pointer.
	static int visited;
	visited = 0;
	list.DoForEach([](void* item) {
		visited++;
		return *static_cast<int*>(item) == 2;   // stop at the 2
	});
	// The sorted order is 1, 1, 2, 3, and returning true at the 2 ends the walk before the last
	// item.
	EXPECT_EQ(visited, 3);
}
