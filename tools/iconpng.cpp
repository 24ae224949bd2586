// iconpng: writes Vanto's icon for the desktop's hicolor icon theme, from
// the icons in a resource container (Vanto.rsrc, or an executable with one
// appended).
//
//   iconpng RESOURCES OUTDIR NAME
//
// writes OUTDIR/SIZExSIZE/apps/NAME.png for each size: 16 and 32 are the mini
// and the large icon pixel for pixel; 48 is the mini icon and 64, 128 and
// 256 the large one, each pixel made a square of pixels, so that the art
// stays as sharp as it was drawn.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <cairo.h>

#include "AppFileInfo.h"
#include "Bitmap.h"
#include "File.h"
#include "GraphicsDefs.h"

namespace {

struct Rendering {
	int size;
	icon_size source;
};

const Rendering kRenderings[] = {
	{16, B_MINI_ICON}, {32, B_LARGE_ICON}, {48, B_MINI_ICON},
	{64, B_LARGE_ICON}, {128, B_LARGE_ICON}, {256, B_LARGE_ICON},
};

bool make_dirs(const std::string& path)
{
	for (size_t at = 1; at <= path.size(); at++) {
		if (at != path.size() && path[at] != '/')
			continue;
		std::string part = path.substr(0, at);
		if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
			fprintf(stderr, "iconpng: cannot create %s: %s\n", part.c_str(), strerror(errno));
			return false;
		}
	}
	return true;
}

// The icon's palette indices as premultiplied ARGB, each pixel scale x scale.
bool write_png(const BBitmap& icon, int side, int scale, const std::string& path)
{
	int size = side * scale;
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
		return false;
	cairo_surface_flush(surface);
	unsigned char* data = cairo_image_surface_get_data(surface);
	int stride = cairo_image_surface_get_stride(surface);
	const uint8* bits = (const uint8*)icon.Bits();
	const rgb_color* palette = system_colors();
	for (int y = 0; y < size; y++) {
		uint32_t* row = (uint32_t*)(data + y * stride);
		for (int x = 0; x < size; x++) {
			uint8 index = bits[(y / scale) * icon.BytesPerRow() + x / scale];
			if (index == B_TRANSPARENT_MAGIC_CMAP8) {
				row[x] = 0;
				continue;
			}
			rgb_color c = palette[index];
			row[x] = 0xff000000u | (uint32_t)c.red << 16 | (uint32_t)c.green << 8 | c.blue;
		}
	}
	cairo_surface_mark_dirty(surface);
	cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
	cairo_surface_destroy(surface);
	if (status != CAIRO_STATUS_SUCCESS) {
		fprintf(stderr, "iconpng: cannot write %s: %s\n", path.c_str(),
			cairo_status_to_string(status));
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: iconpng RESOURCES OUTDIR NAME\n");
		return 2;
	}
	BFile file(argv[1], B_READ_ONLY);
	BAppFileInfo info(&file);
	if (file.InitCheck() != B_OK || info.InitCheck() != B_OK) {
		fprintf(stderr, "iconpng: cannot read %s\n", argv[1]);
		return 1;
	}
	for (const Rendering& r : kRenderings) {
		int side = r.source == B_MINI_ICON ? 16 : 32;
		BBitmap icon(BRect(0, 0, side - 1, side - 1), B_CMAP8);
		status_t status = info.GetIcon(&icon, r.source);
		if (status != B_OK) {
			fprintf(stderr, "iconpng: %s has no %d-pixel icon (status %d)\n", argv[1], side,
				(int)status);
			return 1;
		}
		std::string dir = std::string(argv[2]) + "/" + std::to_string(r.size) + "x"
			+ std::to_string(r.size) + "/apps";
		if (!make_dirs(dir) || !write_png(icon, side, r.size / side, dir + "/" + argv[3] + ".png"))
			return 1;
	}
	return 0;
}
