// Kit-internal: how a message keeps its fields, shared by the message, its
// flattened form and its printing.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <sys/types.h>

#include "Message.h"

namespace kit_private {

// The values of one field. Values of a fixed size lie back to back in one
// buffer, so that a field of many small values (a list's selection of
// 100,000 rows) is one allocation to build and to copy; the others keep a
// string each.
class ValueList {
public:
	explicit ValueList(bool fixed = false) : fFixed(fixed) {}

	void SetFixed(bool fixed) { fFixed = fixed; }
	size_t size() const { return fCount; }
	bool empty() const { return fCount == 0; }
	void reserve(size_t count)
	{
		if (fFixed)
			return;   // the value size is not known yet
		fStrings.reserve(count);
	}

	size_t SizeAt(size_t index) const { return fFixed ? fSize : fStrings[index].size(); }
	const char* DataAt(size_t index) const
	{
		return fFixed ? fPacked.data() + index * fSize : fStrings[index].data();
	}

	// A fixed-size list takes values of the size of its first one only.
	void Add(const char* bytes, size_t size)
	{
		if (fFixed) {
			if (fCount == 0)
				fSize = size;
			fPacked.append(bytes, size);
		} else {
			fStrings.emplace_back(bytes, size);
		}
		fCount++;
	}
	void Replace(size_t index, const char* bytes, size_t size)
	{
		if (fFixed)
			memcpy(fPacked.data() + index * fSize, bytes, fSize);
		else
			fStrings[index].assign(bytes, size);
	}
	void Erase(size_t index)
	{
		if (fFixed)
			fPacked.erase(index * fSize, fSize);
		else
			fStrings.erase(fStrings.begin() + index);
		fCount--;
	}

private:
	bool fFixed;
	size_t fCount = 0;
	size_t fSize = 0;           // of each value, when fixed
	std::string fPacked;        // fixed: the values back to back
	std::vector<std::string> fStrings;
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
