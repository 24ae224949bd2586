// The pane's index of rows by name and by node: every look-up gives exactly
// the rows of that key that were entered and not taken out, through growth,
// long runs of rows sharing a key, removals from the middle of such runs and
// renames, checked against a plain multimap after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <Entry.h>
#include <Node.h>

#include "HelloColumn.h"
#include "RowIndex.h"

namespace {

const dev_t kDevice = 3;
const ino_t kDirectory = 77;

// Rows, owned here: the index never owns them.
class Rows {
public:
	// A row of the entry name with that node; for a link, the row shows its
	// target (another name and node), and is still known by its own.
	DemoItem* Make(const std::string& name, ino_t node, bool link = false)
	{
		entry_ref ref(kDevice, kDirectory, name.c_str());
		std::string target = "target-of-" + name;
		entry_ref shown(kDevice, kDirectory + 1, target.c_str());
		if (link) {
			fRows.emplace_back(new DemoItem(0, true, true, nullptr, name.c_str(), "Symbolic Link",
				"Tue Dec 22 03:08:53 2026", shown, node_ref(kDevice, node + 100000), ref, node));
		} else {
			fRows.emplace_back(new DemoItem(0, true, true, nullptr, name.c_str(), "0",
				"Tue Dec 22 03:08:53 2026", ref, node_ref(kDevice, node), ref));
		}
		EXPECT_EQ(fRows.back()->EntryNode(), node);
		return fRows.back().get();
	}

private:
	std::vector<std::unique_ptr<DemoItem>> fRows;
};

// What the index holds, kept the plain way.
class Model {
public:
	void Add(DemoItem* row)
	{
		if (fRows.insert(row).second) {
			fByName.emplace(row->columnText[0], row);
			fByNode.emplace(row->EntryNode(), row);
		}
	}
	void Remove(DemoItem* row)
	{
		if (fRows.erase(row) == 0)
			return;
		_Erase(fByName, std::string(row->columnText[0]), row);
		_Erase(fByNode, row->EntryNode(), row);
	}
	void Clear()
	{
		fRows.clear();
		fByName.clear();
		fByNode.clear();
	}
	int32 Count() const { return (int32)fRows.size(); }
	const std::set<DemoItem*>& All() const { return fRows; }

	std::vector<DemoItem*> ByName(const std::string& name) const { return _Find(fByName, name); }
	std::vector<DemoItem*> ByNode(ino_t node) const { return _Find(fByNode, node); }

private:
	template <class Map, class Key>
	static void _Erase(Map& map, const Key& key, DemoItem* row)
	{
		auto [from, to] = map.equal_range(key);
		for (auto it = from; it != to; ++it) {
			if (it->second == row) {
				map.erase(it);
				return;
			}
		}
	}
	template <class Map, class Key>
	static std::vector<DemoItem*> _Find(const Map& map, const Key& key)
	{
		std::vector<DemoItem*> found;
		auto [from, to] = map.equal_range(key);
		for (auto it = from; it != to; ++it)
			found.push_back(it->second);
		return found;
	}

	std::set<DemoItem*> fRows;
	std::multimap<std::string, DemoItem*> fByName;
	std::multimap<ino_t, DemoItem*> fByNode;
};

std::vector<DemoItem*> sorted(std::vector<DemoItem*> rows)
{
	std::sort(rows.begin(), rows.end());
	return rows;
}

// The index answers as the model for every name and node it holds, and for
// the absent keys given.
void expect_same(const RowIndex& index, const Model& model,
	const std::vector<std::string>& absentNames = {}, const std::vector<ino_t>& absentNodes = {})
{
	ASSERT_EQ(index.Count(), model.Count());
	std::set<std::string> names(absentNames.begin(), absentNames.end());
	std::set<ino_t> nodes(absentNodes.begin(), absentNodes.end());
	for (DemoItem* row : model.All()) {
		names.insert(row->columnText[0]);
		nodes.insert(row->EntryNode());
	}
	for (const std::string& name : names) {
		std::vector<DemoItem*> found;
		index.FindByName(name.c_str(), &found);
		ASSERT_EQ(sorted(found), sorted(model.ByName(name))) << "name " << name;
	}
	for (ino_t node : nodes) {
		std::vector<DemoItem*> found;
		index.FindByNode(node, &found);
		ASSERT_EQ(sorted(found), sorted(model.ByNode(node))) << "node " << node;
	}
}

TEST(RowIndex, AnEmptyIndexFindsNothingAndIgnoresRowsItNeverHeld)
{
	Rows rows;
	RowIndex index;
	Model model;
	DemoItem* stranger = rows.Make("stranger", 5);
	index.Remove(stranger);
	index.Remove(nullptr);
	index.Add(nullptr);
	index.AddAll(nullptr, 0);
	expect_same(index, model, {"stranger", ""}, {5, 0, (ino_t)-1});

	// Held rows stay when one it never held, even of the same name and node,
	// is taken out.
	DemoItem* held = rows.Make("stranger", 5);
	index.Add(held);
	model.Add(held);
	index.Remove(stranger);
	expect_same(index, model);
}

// Rows entered one at a time and in batches, past many growths; at each
// growth (and between) every key still leads to its rows.
TEST(RowIndex, LookUpsHoldThroughGrowth)
{
	Rows rows;
	RowIndex index;
	Model model;
	int32 made = 0;
	auto make = [&] {
		made++;
		return rows.Make("row-" + std::to_string(made), 1000 + made);
	};
	for (int32 target : {1, 2, 50, 51, 52, 64, 65, 100, 1000, 5000}) {
		while (model.Count() < target) {
			DemoItem* row = make();
			index.Add(row);
			model.Add(row);
			// The newest row and an absent key, at every fill.
			std::vector<DemoItem*> found;
			index.FindByName(row->columnText[0], &found);
			index.FindByName("absent", &found);
			index.FindByNode(row->EntryNode(), &found);
			index.FindByNode(1, &found);
			ASSERT_EQ(found, (std::vector<DemoItem*>{row, row}));
		}
		SCOPED_TRACE(target);
		expect_same(index, model, {"row-0", "row-" + std::to_string(made + 1)}, {1000, 999});
	}
	// Batches on top of what is held, of every size.
	for (int32 count : {1, 3, 700, 20000}) {
		std::vector<DemoItem*> batch;
		for (int32 i = 0; i < count; i++)
			batch.push_back(make());
		index.AddAll(batch.data(), count);
		for (DemoItem* row : batch)
			model.Add(row);
		SCOPED_TRACE(count);
		expect_same(index, model);
	}
	// Into an empty index in one step.
	RowIndex fresh;
	std::vector<DemoItem*> all(model.All().begin(), model.All().end());
	fresh.AddAll(all.data(), (int32)all.size());
	expect_same(fresh, model);
}

// Runs of rows that share a name or a node (as after renames, or hard links,
// or a link and its neighbour) fill stretches of the tables; rows leave from
// the front, the middle and the end of the runs, and each key still finds
// all its rows that are left, and no other.
TEST(RowIndex, RowsSharingKeysAreFoundAllAndOnlyThem)
{
	Rows rows;
	RowIndex index;
	Model model;
	std::vector<DemoItem*> same;
	for (int32 i = 0; i < 300; i++) {
		// 300 rows named alike, each node of its own; 300 of one node, each
		// name of its own; and rows of neither between them.
		same.push_back(rows.Make("same", 10 + i));
		same.push_back(rows.Make("node-" + std::to_string(i), 7));
		same.push_back(rows.Make("other-" + std::to_string(i), 5000 + i));
	}
	for (DemoItem* row : same) {
		index.Add(row);
		model.Add(row);
	}
	expect_same(index, model, {"sam", "same2"}, {8, 6});

	std::vector<size_t> order;
	for (size_t i = 0; i < same.size(); i++)
		order.push_back(i);
	std::mt19937 random(25);
	std::shuffle(order.begin(), order.end(), random);
	for (size_t step = 0; step < order.size(); step++) {
		DemoItem* row = same[order[step]];
		index.Remove(row);
		model.Remove(row);
		// The same row again changes nothing.
		index.Remove(row);
		if (step % 37 == 0 || step + 1 == order.size()) {
			SCOPED_TRACE(step);
			expect_same(index, model, {"same"}, {7});
		}
	}
}

// Many rounds of the pane's own changes, at random: entries created (one
// row, or a batch as a listing hands over), removed, renamed (the row of the
// old name leaves, one of the new name and the same node comes), the list
// emptied; names drawn from a small set so that keys are shared often, and
// the index's fill runs from nearly empty to nearly full; some rows are links,
// known by their own name and node, not their target's. After every step
// the index answers as the model does.
TEST(RowIndex, AnyMixOfChangesLeavesEveryKeyWithItsRows)
{
	for (unsigned stream : {1u, 2u, 3u, 4u}) {
		SCOPED_TRACE(stream);
		std::mt19937 random(stream);
		Rows rows;
		RowIndex index;
		Model model;
		std::vector<DemoItem*> held;
		auto name = [&] { return "n" + std::to_string(random() % 180); };
		auto node = [&] { return (ino_t)(random() % 150); };
		auto link = [&] { return random() % 5 == 0; };
		auto take = [&](size_t at) {
			DemoItem* row = held[at];
			held[at] = held.back();
			held.pop_back();
			index.Remove(row);
			model.Remove(row);
			return row;
		};
		for (int32 step = 0; step < 3000; step++) {
			uint32 what = random() % 100;
			if (what < 40 || held.empty()) {
				DemoItem* row = rows.Make(name(), node(), link());
				index.Add(row);
				model.Add(row);
				held.push_back(row);
			} else if (what < 45) {
				std::vector<DemoItem*> batch;
				for (uint32 i = random() % 200; i > 0; i--)
					batch.push_back(rows.Make(name(), node(), link()));
				index.AddAll(batch.data(), (int32)batch.size());
				for (DemoItem* row : batch) {
					model.Add(row);
					held.push_back(row);
				}
			} else if (what < 80) {
				take(random() % held.size());
			} else if (what < 99) {
				DemoItem* old = take(random() % held.size());
				DemoItem* renamed = rows.Make(name(), old->EntryNode(), link());
				index.Add(renamed);
				model.Add(renamed);
				held.push_back(renamed);
			} else {
				index.Clear();
				model.Clear();
				held.clear();
			}
			expect_same(index, model, {"n180", "n", "target-of-n1"}, {150, 100001, (ino_t)-1});
			if (testing::Test::HasFatalFailure())
				return;
		}
	}
}

TEST(RowIndex, SwapTradesTheRowsOfTwoIndexes)
{
	Rows rows;
	RowIndex a, b;
	Model ma, mb;
	for (int32 i = 0; i < 500; i++) {
		DemoItem* row = rows.Make("a-" + std::to_string(i % 50), i);
		a.Add(row);
		ma.Add(row);
	}
	for (int32 i = 0; i < 70; i++) {
		DemoItem* row = rows.Make("b-" + std::to_string(i), 1000 + i);
		b.Add(row);
		mb.Add(row);
	}
	a.Swap(b);
	expect_same(a, mb, {"a-1"}, {1});
	expect_same(b, ma, {"b-1"}, {1001});
	// Both go on growing and shrinking as any index.
	DemoItem* row = rows.Make("a-1", 1001);
	a.Add(row);
	mb.Add(row);
	b.Remove(*ma.All().begin());
	ma.Remove(*ma.All().begin());
	expect_same(a, mb);
	expect_same(b, ma);
	RowIndex empty;
	a.Swap(empty);
	expect_same(a, Model(), {"a-1", "b-1"}, {1001});
	expect_same(empty, mb);
}

}   // namespace
