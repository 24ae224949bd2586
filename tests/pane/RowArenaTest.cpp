// Rows made in a listing's arena: each keeps its own texts and references
// whether its texts are shared with its neighbours or not, across many
// chunks, and rows leave in any order, before or after their arena is gone
// (under the address sanitizer a row that writes past its block, or a
// chunk freed under a living row, fails here).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <Entry.h>
#include <Node.h>

#include "HelloColumn.h"
#include "RowArena.h"

namespace {

struct Expected {
	std::string name, size, date;
	entry_ref ref;        // what the row shows (a link's target)
	entry_ref entryRef;   // the entry itself
	ino_t node;
	ino_t entryNode;
	dev_t device;         // of node
};

const dev_t kDevice = 7;
const ino_t kDirectory = 1000;

// Rows of every kind: plain entries, links to a neighbour and to another
// directory, entries on another device (mount points), names up to 255
// bytes; Size and Date texts drawn from few values and from many, so that
// some are shared in a chunk and some not, and the table of shared texts
// keeps overwriting itself.
std::vector<Expected> make_cases(int count, const std::string& prefix = "entry-")
{
	std::mt19937 random(12);
	std::vector<Expected> cases;
	for (int i = 0; i < count; i++) {
		Expected c;
		c.name = prefix + std::to_string(i) + std::string(random() % 40 == 0 ? 230 : i % 13, 'x');
		int kind = i % 10;
		c.size = kind == 0 ? "Directory" : kind == 1 ? "Symbolic Link"
			: std::to_string(i % 3 == 0 ? random() : random() % 8);
		c.date = "Tue Dec 22 0" + std::to_string(i % 2 == 0 ? 8 : random() % 10) + ":"
			+ std::to_string(10 + (i % 2 == 0 ? i / 100 % 50 : random() % 50)) + ":00 2026";
		c.entryRef = entry_ref(kDevice, kDirectory, c.name.c_str());
		c.entryNode = 5000 + i;
		c.device = kDevice;
		if (kind == 1) {
			// A link: it shows its target, in this directory or elsewhere.
			std::string target = i % 4 == 1 ? prefix + std::to_string(i - 1) : "far-" + c.name;
			c.ref = entry_ref(kDevice, i % 4 == 1 ? kDirectory : kDirectory + 1, target.c_str());
			c.node = 9000 + i;
		} else {
			c.ref = c.entryRef;
			c.node = c.entryNode;
			if (i % 97 == 0)
				c.device = kDevice + 1;   // a mount point: its node lies elsewhere
		}
		cases.push_back(c);
	}
	return cases;
}

DemoItem* make_row(RowArena& arena, const Expected& c)
{
	DemoItem* row = DemoItem::InArena(arena, nullptr, c.name.c_str(), c.size.c_str(), c.date.c_str(),
		c.ref, node_ref(c.device, c.node), c.entryRef, c.entryNode);
	EXPECT_NE(row, nullptr);
	return row;
}

// The rows of cases, made in an arena that is gone by the time they return.
std::vector<DemoItem*> rows_of_gone_arena(const std::vector<Expected>& cases)
{
	std::vector<DemoItem*> rows;
	RowArena arena;
	for (const Expected& c : cases)
		rows.push_back(make_row(arena, c));
	return rows;
}

void expect_row(const DemoItem* row, const Expected& c)
{
	EXPECT_STREQ(row->columnText[0], c.name.c_str());
	EXPECT_STREQ(row->columnText[1], c.size.c_str());
	EXPECT_STREQ(row->columnText[2], c.date.c_str());
	EXPECT_TRUE(row->ref == c.ref);
	EXPECT_TRUE(row->EntryRef() == c.entryRef);
	EXPECT_EQ(row->node, c.node);
	EXPECT_EQ(row->EntryNode(), c.entryNode);
	EXPECT_TRUE(row->NodeRef() == node_ref(c.device, c.node));
}

TEST(RowArena, RowsKeepTheirOwnTextsAndRefsAcrossChunks)
{
	// Enough rows for several chunks.
	std::vector<Expected> cases = make_cases(12000);
	std::vector<DemoItem*> rows = rows_of_gone_arena(cases);
	for (size_t i = 0; i < rows.size(); i++) {
		SCOPED_TRACE(cases[i].name);
		ASSERT_NE(rows[i], nullptr);
		expect_row(rows[i], cases[i]);
	}

	// Replaced Size texts and icons belong to the row.
	for (size_t i = 0; i < rows.size(); i += 7) {
		rows[i]->SetSizeText(("now " + cases[i].size).c_str());
		cases[i].size = "now " + cases[i].size;
	}
	for (size_t i = 0; i < rows.size(); i += 7)
		EXPECT_EQ(std::string(rows[i]->columnText[1]), cases[i].size);

	// Leaving in any order frees each chunk with its last row only: the rows
	// left over still read whole.
	std::vector<size_t> order(rows.size());
	for (size_t i = 0; i < order.size(); i++)
		order[i] = i;
	std::shuffle(order.begin(), order.end(), std::mt19937(3));
	for (size_t k = 0; k < order.size(); k++) {
		size_t i = order[k];
		if (k % 500 == 0) {
			for (size_t j = k; j < order.size(); j += 97)
				expect_row(rows[order[j]], cases[order[j]]);
		}
		delete rows[i];
		rows[i] = nullptr;
	}
}

TEST(RowArena, RowsLeaveWhileTheirArenaStillFillsItsChunk)
{
	std::vector<Expected> cases = make_cases(300);
	RowArena arena;
	DemoItem* first = make_row(arena, cases[0]);
	delete first;   // the chunk's only row so far: the chunk stays for the next
	std::vector<DemoItem*> rows;
	for (size_t i = 1; i < cases.size(); i++) {
		rows.push_back(make_row(arena, cases[i]));
		if (i % 3 == 0) {
			delete rows.back();
			rows.back() = nullptr;
		}
	}
	for (size_t i = 0; i < rows.size(); i++) {
		if (rows[i] != nullptr) {
			expect_row(rows[i], cases[i + 1]);
			delete rows[i];
		}
	}
}

// A chunk whose rows have all gone may come back for a later listing's
// rows, with whatever the earlier rows left in it: rows made there read
// whole, also while rows of the earlier arena still live in other chunks.
TEST(RowArena, RowsMadeWhereEarlierRowsWereReadWhole)
{
	std::vector<Expected> earlier = make_cases(12000);
	std::vector<DemoItem*> rows = rows_of_gone_arena(earlier);
	// All but the rows of the last chunk go.
	for (size_t i = 0; i + 100 < rows.size(); i++)
		delete rows[i];
	std::vector<Expected> later = make_cases(15000, "later-");
	std::vector<DemoItem*> laterRows = rows_of_gone_arena(later);
	for (size_t i = 0; i < laterRows.size(); i++) {
		SCOPED_TRACE(later[i].name);
		expect_row(laterRows[i], later[i]);
	}
	for (size_t i = rows.size() - 100; i < rows.size(); i++) {
		expect_row(rows[i], earlier[i]);
		delete rows[i];
	}
	for (DemoItem* row : laterRows)
		delete row;
}

}  // namespace
