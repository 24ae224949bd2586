// Attributes as another program may have left them: any names, any values,
// and type companions ("user.vanto.type.NAME") of any length. The input is
// a list of records, each a name length byte, the name, a two-byte value
// length and the value, written raw as extended attributes of a fresh file;
// the storage kit then lists, inspects and reads them, and types the file.
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "Bitmap.h"
#include "FuzzFile.h"
#include "Node.h"
#include "NodeInfo.h"
#include "fs_attr.h"

namespace {

volatile int sSink;

// Names without the "user." prefix the kernel requires; a few fixed ones
// are more likely to meet the kit's own.
std::string NameFor(const std::string& raw)
{
	if (raw == "T")
		return "user.BEOS:TYPE";
	if (raw == "C")
		return "user.vanto.type.BEOS:TYPE";
	if (raw.compare(0, 1, "c") == 0)
		return "user.vanto.type." + raw.substr(1);
	return "user." + raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string path = write_fuzz_file("node", "", 0);
	size_t pos = 0;
	while (pos < size) {
		size_t nameLength = data[pos++] % 64;
		if (size - pos < nameLength + 2)
			break;
		std::string raw(reinterpret_cast<const char*>(data) + pos, nameLength);
		pos += nameLength;
		size_t valueLength = data[pos] | (size_t)data[pos + 1] << 8;
		pos += 2;
		if (valueLength > size - pos)
			valueLength = size - pos;
		std::string name = NameFor(raw);
		if (name.find('\0') == std::string::npos)
			setxattr(path.c_str(), name.c_str(), data + pos, valueLength, 0);
		pos += valueLength;
	}

	BNode node(path.c_str());
	if (node.InitCheck() != B_OK)
		abort();
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK) {
		attr_info info;
		if (node.GetAttrInfo(name, &info) != B_OK)
			continue;
		char buffer[512];
		ssize_t got = node.ReadAttr(name, info.type, 0, buffer, sizeof(buffer));
		if (got > (ssize_t)sizeof(buffer))
			abort();
		if (got > 0)
			sSink = sSink + buffer[got - 1];
		node.ReadAttr(name, info.type, info.size / 2, buffer, sizeof(buffer));
	}

	BNodeInfo nodeInfo(&node);
	char type[256];
	nodeInfo.GetType(type);
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	nodeInfo.GetTrackerIcon(&icon, B_MINI_ICON);
	unlink(path.c_str());
	return 0;
}
