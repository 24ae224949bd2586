// What an application file says about itself, read from the resources
// appended to it (Resources.h): signature, type, launch flags, version and
// icons.
//
// SetTo succeeds for any open file; a file without resources, or with a
// damaged container, makes every getter fail with B_ENTRY_NOT_FOUND or
// B_BAD_DATA (never a crash).
#pragma once

#include "NodeInfo.h"
#include "Resources.h"
#include "SupportDefs.h"

class BBitmap;
class BFile;
class BMessage;

enum version_kind {
	B_APP_VERSION_KIND = 0,
	B_SYSTEM_VERSION_KIND = 1,
};

enum {
	B_APPV_DEVELOPMENT = 0,
	B_APPV_ALPHA = 1,
	B_APPV_BETA = 2,
	B_APPV_GAMMA = 3,
	B_APPV_GOLDEN_MASTER = 4,
	B_APPV_FINAL = 5,
};

struct version_info {
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];
	char long_info[256];
};

// The byte form of one version_info in an APPV resource (which holds the
// application's and then the system's): five little-endian uint32, then the
// two texts in their fixed sizes.
const size_t kVersionInfoSize = 5 * 4 + 64 + 256;

class BAppFileInfo : public BNodeInfo {
public:
	BAppFileInfo();
	explicit BAppFileInfo(BFile* file);
	~BAppFileInfo() override;

	// The file must stay alive while this object uses it.
	status_t SetTo(BFile* file);

	// The "BEOS:TYPE" resource; the node's type otherwise.
	status_t GetType(char* type) const override;
	// signature holds 256 bytes (B_MIME_TYPE_LENGTH).
	status_t GetSignature(char* signature) const;
	status_t GetAppFlags(uint32* flags) const;
	status_t GetVersionInfo(version_info* info, version_kind kind) const;
	// B_MINI_ICON from "BEOS:M:STD_ICON", B_LARGE_ICON from "BEOS:L:STD_ICON";
	// icon is which by which pixels, B_CMAP8 (or B_RGB32).
	status_t GetIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;
	status_t GetSupportedTypes(BMessage* types) const;

	// The status of the file's resources.
	status_t ResourcesStatus() const { return fResources.InitCheck(); }

private:
	status_t _Find(type_code type, const char* name, const void** data, size_t* size) const;

	BResources fResources;
};
