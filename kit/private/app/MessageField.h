// Kit-internal: how a message keeps its fields, shared by the message, its
// flattened form and its printing.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <sys/types.h>

#include "Message.h"

namespace kit_private {

// The values of one field, back to back in one buffer, so that a field of
// many values (a list's selection of 100,000 rows) is one allocation to build
// and to copy, and a field of one short value none at all. Values of varying
// size also keep where each ends, once there are two of them.
class ValueList {
public:
	explicit ValueList(bool fixed = false) : fFixed(fixed) {}

	void SetFixed(bool fixed) { fFixed = fixed; }
	size_t size() const { return fCount; }
	bool empty() const { return fCount == 0; }
	void reserve(size_t count)
	{
		if (!fFixed && count > 1)
			fEnds.reserve(count);   // fixed: the value size is not known yet
	}

	size_t SizeAt(size_t index) const { return fFixed ? fSize : _End(index) - _Begin(index); }
	const char* DataAt(size_t index) const
	{
		return fPacked.data() + (fFixed ? index * fSize : _Begin(index));
	}

	// A fixed-size list takes values of the size of its first one only.
	void Add(const char* bytes, size_t size)
	{
		if (fFixed) {
			if (fCount == 0)
				fSize = size;
		} else if (fCount == 1 && fEnds.empty()) {
			fEnds.reserve(2);
			fEnds.push_back(fPacked.size());
		}
		fPacked.append(bytes, size);
		if (!fFixed && !fEnds.empty())
			fEnds.push_back(fPacked.size());
		fCount++;
	}
	void Replace(size_t index, const char* bytes, size_t size)
	{
		if (fFixed) {
			memmove(fPacked.data() + index * fSize, bytes, fSize);
			return;
		}
		size_t begin = _Begin(index), old = _End(index) - begin;
		fPacked.replace(begin, old, bytes, size);
		for (size_t i = index; i < fEnds.size(); i++)
			fEnds[i] = fEnds[i] - old + size;
	}
	void Erase(size_t index)
	{
		size_t begin = fFixed ? index * fSize : _Begin(index);
		size_t length = SizeAt(index);
		fPacked.erase(begin, length);
		if (!fEnds.empty()) {
			fEnds.erase(fEnds.begin() + static_cast<ptrdiff_t>(index));
			for (size_t i = index; i < fEnds.size(); i++)
				fEnds[i] -= length;
		}
		fCount--;
	}

private:
	// Varying sizes: with one value, it is the whole buffer.
	size_t _Begin(size_t index) const { return index == 0 ? 0 : fEnds[index - 1]; }
	size_t _End(size_t index) const { return fEnds.empty() ? fPacked.size() : fEnds[index]; }

	bool fFixed;
	size_t fCount = 0;
	size_t fSize = 0;           // of each value, when fixed
	std::string fPacked;        // the values back to back
	std::vector<size_t> fEnds;  // varying sizes, two values or more: where each ends
};

}  // namespace kit_private

struct BMessage::Field {
	std::string name;
	type_code type;
	bool fixedSize;
	kit_private::ValueList values;
};

namespace kit_private {

// The size every value of a type must have, or -1 when it varies.
ssize_t value_size_for(type_code type);

// Is this byte string a well-formed value of the type? Nested messages are
// checked to a bounded depth.
bool valid_value(type_code type, const char* data, size_t size, int depth);

}  // namespace kit_private
