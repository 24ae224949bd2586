// The type and the icon of a node.
//
// The type is the node's "BEOS:TYPE" attribute; without one it is made up:
// B_DIRECTORY_MIME_TYPE, B_SYMLINK_MIME_TYPE, the shared MIME database's type
// for the name, B_APP_MIME_TYPE for an executable file, else
// B_FILE_MIME_TYPE. The icon is the kit's own for the node's kind: directory,
// symbolic link, text, image, audio, video, archive, executable, plain file.
#pragma once

#include "Mime.h"
#include "SupportDefs.h"

class BBitmap;
class BNode;
struct entry_ref;

class BNodeInfo {
public:
	BNodeInfo();
	explicit BNodeInfo(BNode* node);
	virtual ~BNodeInfo();

	// The node must stay alive while this object uses it.
	status_t SetTo(BNode* node);
	status_t InitCheck() const;

	// type holds 256 bytes (B_MIME_TYPE_LENGTH).
	virtual status_t GetType(char* type) const;
	virtual status_t SetType(const char* type);

	// icon: which by which pixels, B_CMAP8 (or B_RGB32).
	status_t GetTrackerIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;
	static status_t GetTrackerIcon(const entry_ref* ref, BBitmap* icon,
		icon_size which = B_LARGE_ICON);

protected:
	BNode* fNode;
	status_t fInit;
};
