// Directory reads made up by a test: the bytes getdents64 would give for a
// list of entries, for the code that screens what a read repeats.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

struct MadeUpEntry {
	ino_t node;
	std::string name;
	unsigned char type = DT_REG;
};

// One read's buffer: each record 8-byte aligned, as the kernel lays them out.
inline std::vector<char> DirentBuffer(const std::vector<MadeUpEntry>& entries)
{
	std::vector<char> buffer;
	for (const MadeUpEntry& e : entries) {
		size_t length = offsetof(struct dirent64, d_name) + e.name.size() + 1;
		size_t record = (length + 7) & ~size_t(7);
		size_t at = buffer.size();
		buffer.resize(at + record, '\0');
		struct dirent64 d = {};
		d.d_ino = e.node;
		d.d_off = (off_t)(at + record);
		d.d_reclen = (unsigned short)record;
		d.d_type = e.type;
		memcpy(buffer.data() + at, &d, offsetof(struct dirent64, d_name));
		memcpy(buffer.data() + at + offsetof(struct dirent64, d_name), e.name.c_str(),
			e.name.size() + 1);
	}
	return buffer;
}

// The names left in a buffer after screening blanked the repeated ones.
inline std::vector<std::string> NamesIn(const std::vector<char>& buffer)
{
	std::vector<std::string> names;
	for (size_t at = 0; at < buffer.size();) {
		const char* record = buffer.data() + at;
		unsigned short length;
		memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof(length));
		const char* name = record + offsetof(struct dirent64, d_name);
		if (name[0] != '\0')
			names.push_back(name);
		at += length;
	}
	return names;
}

// The reads of one pass over a directory that repeats entries, and the
// names the pass is to yield from each read.
struct RepeatingReads {
	std::string what;
	std::vector<std::vector<MadeUpEntry>> reads;
	std::vector<std::vector<std::string>> yielded;
};

inline std::vector<RepeatingReads> RepeatingReadCases()
{
	std::vector<RepeatingReads> cases = {
		// tmpfs, once every entry from the read's position on was removed.
		{"a read that starts over from the newest entry",
			{{{3, "c"}, {2, "b"}}, {{3, "c"}, {2, "b"}, {1, "a"}}}, {{"c", "b"}, {"a"}}},
		{"an entry twice in one read", {{{1, "a"}, {2, "b"}, {1, "a"}}}, {{"a", "b"}}},
		// The second name of a node makes names decide from then on.
		{"a hard link's two names, then both again",
			{{{5, "x"}, {1, "a"}}, {{5, "y"}}, {{5, "x"}, {5, "y"}, {1, "a"}, {6, "z"}}},
			{{"x", "a"}, {"y"}, {"z"}}},
		{"a hard link's second name in the read that repeats the first",
			{{{5, "x"}, {1, "a"}}, {{1, "a"}, {5, "y"}, {5, "x"}}}, {{"x", "a"}, {"y"}}},
	};
	// Enough names for those kept to fill more than one block and for the
	// tables to grow many times; then some of the first and the last again
	// and another name of the first.
	RepeatingReads many{"100,000 entries, then the first and last again", {}, {}};
	const int kEntries = 100000, kPerRead = 1000;
	for (int r = 0; r < kEntries / kPerRead; r++) {
		many.reads.emplace_back();
		many.yielded.emplace_back();
		for (int i = r * kPerRead; i < (r + 1) * kPerRead; i++) {
			std::string name = "entry-";
			name += std::to_string(i);
			many.reads.back().push_back({(ino_t)(1000 + i), name});
			many.yielded.back().push_back(name);
		}
	}
	// Each read fits 32 KB, as the smallest buffer of a reader.
	std::vector<MadeUpEntry> again(many.reads.front().begin(), many.reads.front().begin() + 400);
	again.insert(again.end(), many.reads.back().end() - 400, many.reads.back().end());
	again.push_back({1000, "other name"});
	many.reads.push_back(again);
	many.yielded.push_back({"other name"});
	many.reads.push_back({{1000, "other name"}, {1000, "entry-0"}, {1000 + kEntries - 1, "entry-99999"}});
	many.yielded.push_back({});
	cases.push_back(std::move(many));
	return cases;
}
