// node_ref names a node by (device, node number); BNode is an open node with
// its attributes.
//
// Attributes are Linux extended attributes in the user namespace. The value
// of attribute NAME is stored byte for byte in "user.NAME"; its type code,
// unless it is B_RAW_TYPE, in a companion "user.vanto.type.NAME" (4 bytes,
// big-endian). An xattr another program set has no companion and reads as
// B_RAW_TYPE with its bytes unchanged; written back as B_RAW_TYPE it stays
// exactly what it was. Names starting with "vanto.type." are reserved.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "NodeRef.h"
#include "Statable.h"
#include "StorageDefs.h"
#include "SupportDefs.h"
#include "fs_attr.h"

struct entry_ref;
class BEntry;
class BDirectory;

class BNode : public BStatable {
public:
	BNode();
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	BNode(const char* path);
	BNode(const BDirectory* dir, const char* path);
	BNode(const BNode& other);
	~BNode() override;

	BNode& operator=(const BNode& other);
	bool operator==(const BNode& other) const;   // the same node
	bool operator!=(const BNode& other) const { return !(*this == other); }

	// A final symbolic link is not followed: the node is the link itself.
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const char* path);
	status_t SetTo(const BDirectory* dir, const char* path);
	void Unset();
	status_t InitCheck() const;

	status_t Sync();

	// offset 0 replaces the whole value; a larger offset writes into the
	// existing value (zero-filled up to offset). Returns the bytes written.
	ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
		size_t length);
	// The type is not checked (as on the platform). Returns the bytes read,
	// B_ENTRY_NOT_FOUND when there is no such attribute.
	ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
		size_t length) const;
	status_t RemoveAttr(const char* name);
	status_t RenameAttr(const char* oldName, const char* newName);
	status_t GetAttrInfo(const char* name, attr_info* info) const;
	// Names come from a snapshot taken by RewindAttrs (or the first call);
	// B_ENTRY_NOT_FOUND after the last. buffer holds B_ATTR_NAME_LENGTH bytes.
	status_t GetNextAttrName(char* buffer);
	status_t RewindAttrs();

	// Kit-internal: the leaf name the node was opened under ("" if unknown).
	const char* _Name() const { return fName.c_str(); }

protected:
	status_t _Address(kit_private::NodeAddress* address) const override;
	// Takes ownership of fd (an O_PATH one when isPath).
	void _Adopt(int fd, bool isPath, const kit_private::DirHandlePtr& parent, const std::string& name);
	status_t _OpenPath(const kit_private::DirHandlePtr& parent, const std::string& name);
	void _Close();

	int fFd;
	bool fFdIsPath;
	kit_private::DirHandlePtr fParent;
	std::string fName;
	status_t fInit;

private:
	std::vector<std::string> fAttrNames;
	size_t fAttrIndex;
	bool fAttrsLoaded;
};
