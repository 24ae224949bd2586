// The resource container appended to a file, and what an application file
// says about itself in it. The container parser gets the bytes as they are;
// the file readers get them as a container with a valid trailer (the
// checksum would stop nearly every mutation otherwise), or, when the first
// byte is odd, as a whole file, trailer and all.
#include <string>
#include <vector>

#include "AppFileInfo.h"
#include "Bitmap.h"
#include "File.h"
#include "FuzzFile.h"
#include "Message.h"
#include "ResourceFormat.h"
#include "Resources.h"

namespace {

volatile int sSink;

void ReadApplicationFile(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		abort();
	BResources resources(&file);
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &size); i++) {
		size_t loadedSize;
		const void* data = resources.LoadResource(type, id, &loadedSize);
		if (data != nullptr && loadedSize > 0)
			sSink = sSink + static_cast<const char*>(data)[loadedSize - 1];
		if (name != nullptr)
			resources.LoadResource(type, name, &loadedSize);
	}

	BAppFileInfo info(&file);
	char text[256];   // a MIME type's room
	info.GetType(text);
	info.GetSignature(text);
	uint32 flags;
	info.GetAppFlags(&flags);
	version_info version;
	info.GetVersionInfo(&version, B_APP_VERSION_KIND);
	info.GetVersionInfo(&version, B_SYSTEM_VERSION_KIND);
	BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8);
	info.GetIcon(&mini, B_MINI_ICON);
	BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
	info.GetIcon(&large, B_LARGE_ICON);
	BMessage types;
	info.GetSupportedTypes(&types);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* bytes = reinterpret_cast<const char*>(data);
	std::vector<kit_private::ResourceEntry> entries;
	if (kit_private::parse_resources(bytes, size, &entries) == B_OK) {
		// What parses must write back to the same bytes.
		std::string written = kit_private::write_resources(entries);
		if (written.compare(0, size, bytes, size) != 0)
			abort();
	}

	std::string contents;
	if (size > 0 && (data[0] & 1) != 0) {
		contents.assign(bytes, size);
	} else {
		contents.assign(bytes, size);
		std::string trailer;
		kit_private::resource_put32(&trailer, (uint32)size);
		kit_private::resource_put32(&trailer, kit_private::resource_crc32(bytes, size));
		trailer.append(kit_private::kResourceTrailerMagic, 8);
		contents += trailer;
	}
	ReadApplicationFile(write_fuzz_file("application", contents.data(), contents.size()));
	return 0;
}
