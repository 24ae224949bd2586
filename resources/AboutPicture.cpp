// The about window's picture, 287 x 130: two panes side by side and files
// flying from the left one into the right one, in the yellows of the about
// window's bands. Drawn with cairo at build time and written out as the
// array theImage (3 bytes a pixel, red, green, blue, rows top to bottom).
//
//   AboutPicture OUT.cpp [PREVIEW.png]
//
// The strips along the top and the bottom stay plain: the about window
// writes its maker line over the top one and its platform line over the
// bottom one.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

const int kWidth = 287;
const int kHeight = 130;

struct Colour {
	double r, g, b;
};

Colour rgb(int r, int g, int b)
{
	return Colour {r / 255.0, g / 255.0, b / 255.0};
}

// The bands' colours and what the picture builds from them.
const Colour kLowerBand = rgb(208, 224, 0);
const Colour kLeftBand = rgb(208, 190, 0);
const Colour kPaper = rgb(253, 252, 236);
const Colour kInk = rgb(92, 86, 0);
const Colour kPaneBody = rgb(255, 255, 246);
const Colour kRowLine = rgb(198, 192, 120);
const Colour kSelected = rgb(236, 243, 160);
const Colour kFlight = rgb(170, 150, 0);

void set(cairo_t* cr, Colour c, double alpha = 1.0)
{
	cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void rounded(cairo_t* cr, double x, double y, double w, double h, double r)
{
	cairo_new_sub_path(cr);
	cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
	cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
	cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
	cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
	cairo_close_path(cr);
}

// A page with a folded corner, left-top at (x, y), 9 by 12.
void page(cairo_t* cr, double x, double y, Colour fill, double alpha = 1.0, double angle = 0)
{
	cairo_save(cr);
	cairo_translate(cr, x + 4.5, y + 6);
	cairo_rotate(cr, angle);
	cairo_translate(cr, -4.5, -6);
	cairo_move_to(cr, 0.5, 0.5);
	cairo_line_to(cr, 6, 0.5);
	cairo_line_to(cr, 8.5, 3);
	cairo_line_to(cr, 8.5, 11.5);
	cairo_line_to(cr, 0.5, 11.5);
	cairo_close_path(cr);
	set(cr, fill, alpha);
	cairo_fill_preserve(cr);
	set(cr, kInk, alpha);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
	cairo_move_to(cr, 6, 0.5);
	cairo_line_to(cr, 6, 3);
	cairo_line_to(cr, 8.5, 3);
	cairo_stroke(cr);
	cairo_restore(cr);
}

// A folder, left-top at (x, y), 11 by 9.
void folder(cairo_t* cr, double x, double y)
{
	cairo_move_to(cr, x + 0.5, y + 1.5);
	cairo_line_to(cr, x + 4.5, y + 1.5);
	cairo_line_to(cr, x + 5.5, y + 2.5);
	cairo_line_to(cr, x + 10.5, y + 2.5);
	cairo_line_to(cr, x + 10.5, y + 8.5);
	cairo_line_to(cr, x + 0.5, y + 8.5);
	cairo_close_path(cr);
	set(cr, kLeftBand);
	cairo_fill_preserve(cr);
	set(cr, kInk);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
}

// One pane: a header in its band's colour and five rows, the first
// `selected` of them marked.
void pane(cairo_t* cr, double x, double y, double w, double h, Colour header, int selected,
	int files)
{
	rounded(cr, x + 0.5, y + 0.5, w, h, 3);
	set(cr, kPaneBody);
	cairo_fill_preserve(cr);
	set(cr, kInk);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);

	cairo_save(cr);
	rounded(cr, x + 0.5, y + 0.5, w, h, 3);
	cairo_clip(cr);
	cairo_rectangle(cr, x, y, w + 1, 9);
	set(cr, header);
	cairo_fill(cr);
	cairo_restore(cr);
	cairo_move_to(cr, x + 1, y + 9.5);
	cairo_line_to(cr, x + w, y + 9.5);
	set(cr, kInk);
	cairo_stroke(cr);
	// The header's column marks.
	for (double mark : {w * 0.58, w * 0.78}) {
		cairo_move_to(cr, x + mark + 0.5, y + 2);
		cairo_line_to(cr, x + mark + 0.5, y + 8);
		cairo_stroke(cr);
	}

	for (int row = 0; row < 5; row++) {
		double top = y + 12 + row * 12.5;
		if (row > 0 && row <= selected) {
			cairo_rectangle(cr, x + 2, top - 1, w - 3, 12);
			set(cr, kSelected);
			cairo_fill(cr);
		}
		if (row == 0 || row > files)
			folder(cr, x + 4, top + 1);
		else
			page(cr, x + 5, top - 0.5, kPaneBody);
		// The name and the size, as lines of text.
		double name = (row * 37 % 23) + w * 0.26;
		cairo_rectangle(cr, x + 19, top + 4, name, 3);
		set(cr, kRowLine);
		cairo_fill(cr);
		cairo_rectangle(cr, x + w * 0.62, top + 4, w * 0.12, 3);
		cairo_fill(cr);
	}
}

void draw(cairo_t* cr)
{
	set(cr, kPaper);
	cairo_paint(cr);

	// A soft ground under the panes, in the lower band's colour.
	rounded(cr, 3, 27, kWidth - 6, 80, 6);
	set(cr, kLowerBand, 0.22);
	cairo_fill(cr);

	const double top = 31, height = 72, width = 104;
	pane(cr, 8, top, width, height, kLowerBand, 3, 4);
	pane(cr, kWidth - 9 - width, top, width, height, kLeftBand, 0, 2);

	// Three pages on their way along an arc from the left pane's selection
	// to the right pane, fading behind, and the arrow's head at the end.
	double x0 = 8 + width + 3, x1 = kWidth - 9 - width - 4;
	double yStart = top + 34, yEnd = top + 40, lift = 30;
	double cx0 = x0 + 16, cy0 = yStart - lift, cx1 = x1 - 22, cy1 = yEnd - 10;
	cairo_set_line_width(cr, 2);
	set(cr, kFlight);
	const double dash[] = {4, 3};
	cairo_set_dash(cr, dash, 2, 0);
	cairo_move_to(cr, x0, yStart);
	cairo_curve_to(cr, cx0, cy0, cx1, cy1, x1 - 6, yEnd - 2);
	cairo_stroke(cr);
	cairo_set_dash(cr, nullptr, 0, 0);

	cairo_save(cr);
	cairo_translate(cr, x1 + 2, yEnd + 1);
	cairo_rotate(cr, atan2(yEnd - cy1, x1 - cx1));
	cairo_move_to(cr, 0, 0);
	cairo_line_to(cr, -10, -6);
	cairo_line_to(cr, -10, 6);
	cairo_close_path(cr);
	set(cr, kFlight);
	cairo_fill_preserve(cr);
	set(cr, kInk);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
	cairo_restore(cr);

	for (int i = 0; i < 3; i++) {
		double t = 0.22 + i * 0.28;
		double s = 1 - t;
		// A cubic Bezier through the arc's control points.
		double px = s * s * s * x0 + 3 * s * s * t * cx0 + 3 * s * t * t * cx1 + t * t * t * x1;
		double py = s * s * s * yStart + 3 * s * s * t * cy0 + 3 * s * t * t * cy1
			+ t * t * t * yEnd;
		page(cr, px - 4.5, py - 14, i == 2 ? kLowerBand : kPaneBody, 0.4 + i * 0.3,
			(i - 1) * 0.35);
	}

	// A thin frame round the whole picture, the last row included.
	cairo_rectangle(cr, 0.5, 0.5, kWidth - 1, kHeight - 1);
	set(cr, kLeftBand);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2 || argc > 3) {
		fprintf(stderr, "usage: %s OUT.cpp [PREVIEW.png]\n", argv[0]);
		return 2;
	}
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
	cairo_t* cr = cairo_create(surface);
	draw(cr);
	cairo_destroy(cr);
	cairo_surface_flush(surface);
	if (argc == 3 && cairo_surface_write_to_png(surface, argv[2]) != CAIRO_STATUS_SUCCESS) {
		fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
		return 1;
	}

	FILE* out = fopen(argv[1], "w");
	if (out == nullptr) {
		perror(argv[1]);
		return 1;
	}
	fprintf(out, "// Made by resources/AboutPicture.cpp at build time.\n"
		"#include \"theImage.h\"\n\n"
		"const unsigned char theImage[%d] = {\n", kWidth * kHeight * 3);
	const unsigned char* data = cairo_image_surface_get_data(surface);
	int stride = cairo_image_surface_get_stride(surface);
	int column = 0;
	for (int y = 0; y < kHeight; y++) {
		const uint32_t* row = (const uint32_t*)(data + y * stride);
		for (int x = 0; x < kWidth; x++) {
			unsigned r = (row[x] >> 16) & 0xff, g = (row[x] >> 8) & 0xff, b = row[x] & 0xff;
			// The kit's transparent colour would be skipped when drawn over.
			if (r == 0x77 && g == 0x74 && b == 0x77)
				g = 0x75;
			column += fprintf(out, "%u,%u,%u,", r, g, b);
			if (column > 90) {
				fputc('\n', out);
				column = 0;
			}
		}
	}
	fprintf(out, "\n};\n");
	cairo_surface_destroy(surface);
	if (fclose(out) != 0) {
		perror(argv[1]);
		return 1;
	}
	return 0;
}
