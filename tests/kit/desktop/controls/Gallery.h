// A window holding one of each control and a column list, for looking at
// them together.
#pragma once

#include <cstdio>

#include "Button.h"
#include "ColumnListView.h"
#include "List.h"
#include "ListView.h"
#include "Menu.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "Message.h"
#include "ScrollBar.h"
#include "ScrollView.h"
#include "StatusBar.h"
#include "StringView.h"
#include "TextControl.h"
#include "Window.h"

namespace gallery {

// A file-list-like row: a coloured square and three texts.
class Row : public CLVListItem {
public:
	// The texts are kept as pointers and not copied, so they have to outlive the row. The gallery
	// passes string literals.
	Row(rgb_color color, const char* name, const char* size, const char* date)
		: CLVListItem(0, false, false, 20), fColor(color), fTexts{name, size, date}
	{
	}

	// Column 0 gets the coloured square and columns 1 to 3 the texts at index column - 1; another
	// column gets just its background. The whole cell is filled first, so old pixels, such as a
	// former selection, do not show through.
	void DrawItemColumn(BView* owner, BRect cell, int32 column, bool) override
	{
		rgb_color back = IsSelected() ? rgb_color{49, 61, 225, 255} : rgb_color{255, 255, 255, 255};
		owner->SetHighColor(back);
		owner->FillRect(cell);
		if (column == 0) {
			// The rectangle is 16 by 16 pixels, from 2 to 17; the inset by one leaves a 14 pixel
			// square.
			BRect icon(cell.left + 2, cell.top + 2, cell.left + 17, cell.top + 17);
			owner->SetHighColor(fColor);
			owner->FillRoundRect(icon.InsetByCopy(1, 1), 2, 2);
		} else if (column > 0 && column <= 3) {
			owner->SetHighColor(IsSelected() ? 255 : 0, IsSelected() ? 255 : 0,
				IsSelected() ? 255 : 0);
			// B_OP_OVER leaves the background between the glyphs alone. The owner is shared by all
			// cells, so the mode is put back afterwards.
			owner->SetDrawingMode(B_OP_OVER);
			owner->DrawString(fTexts[column - 1], BPoint(cell.left + 2, cell.top + 14));
			owner->SetDrawingMode(B_OP_COPY);
		}
	}

private:
	rgb_color fColor;
	const char* fTexts[3];
};

// The constructor builds the whole window: one grey view fills it and the controls are placed on
// that at fixed coordinates. The screenshot test depends on the layout: it expects bare panel at
// (5, 290), a selected row 2 in the column list and a menu under the first title, so changes here
// have to keep those. The three public members let a test reach into controls owned by the window;
// use them with the window locked.
class Window : public BWindow {
public:
	explicit Window(BRect frame)
		: BWindow(frame, "Controls gallery", B_TITLED_WINDOW, B_NOT_RESIZABLE)
	{
		BRect bounds = Bounds();
		BView* back = new BView(bounds, "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		back->SetViewColor(216, 216, 216);
		// The background is attached before it gets children, so each control added below belongs
		// to a window at once.
		AddChild(back);

		menuBar = new BMenuBar(BRect(0, 0, 1, 1), "bar");
		BMenu* project = new BMenu("Project");
		project->AddItem(new BMenuItem("About", new BMessage('ABOU'), 'A'));
		project->AddSeparatorItem();
		project->AddItem(new BMenuItem("Version", new BMessage('VERS'), 'V'));
		project->AddSeparatorItem();
		project->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
		menuBar->AddItem(project);
		BMenu* edit = new BMenu("Edit");
		edit->AddItem(new BMenuItem("Copy", new BMessage('COPY'), 'C'));
		// The extra shift modifier keeps this shortcut apart from the one of "Version", which also
		// uses V.
		BMenuItem* paste = new BMenuItem("Paste", new BMessage('PAST'), 'V', B_SHIFT_KEY);
		paste->SetEnabled(false);
		edit->AddItem(paste);
		menuBar->AddItem(edit);
		back->AddChild(menuBar);

		BStringView* title = new BStringView(BRect(12, 28, 300, 44), "title", "One of each");
		title->SetFont(be_bold_font);
		title->SetViewColor(216, 216, 216);
		// Text is drawn against the low colour, so it has to match the view colour or the letters
		// would get edges of another shade.
		title->SetLowColor(216, 216, 216);
		back->AddChild(title);

		back->AddChild(new BButton(BRect(12, 52, 92, 76), "b1", "Copy", new BMessage('COPY')));
		BButton* def = new BButton(BRect(100, 52, 180, 76), "b2", "Open", new BMessage('OPEN'));
		back->AddChild(def);
		def->MakeDefault(true);
		BButton* off = new BButton(BRect(188, 52, 268, 76), "b3", "Disabled", new BMessage('OFF '));
		off->SetEnabled(false);
		back->AddChild(off);

		text = new BTextControl(BRect(12, 88, 300, 106), "text", "Path:", "/boot/home/Desktop",
			new BMessage('PATH'));
		back->AddChild(text);

		BStatusBar* status = new BStatusBar(BRect(12, 116, 300, 140), "status", "Copy File: ",
			"of 3");
		status->SetMaxValue(100);
		// 62 of a maximum of 100 fills 62 percent of the bar.
		status->Update(62, "report.pdf", "1");
		back->AddChild(status);

		BListView* list = new BListView(BRect(14, 164, 140, 262), "list",
			B_MULTIPLE_SELECTION_LIST, B_FOLLOW_LEFT | B_FOLLOW_TOP);
		const char* names[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta"};
		for (const char* n : names)
			list->AddItem(new BStringItem(n));
		// The scroll view takes the list as its child, so the list is not added to the background
		// itself.
		back->AddChild(new BScrollView("listScroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false,
			true, B_FANCY_BORDER));
		// Indices start at 0 and both ends count, so this selects "Beta" and "Gamma". A range
		// needs the multiple selection type chosen above.
		list->Select(1, 2);

		BStringView* left = new BStringView(BRect(170, 160, 300, 176), "l", "Left");
		BStringView* centre = new BStringView(BRect(170, 178, 300, 194), "c", "Centred");
		centre->SetAlignment(B_ALIGN_CENTER);
		BStringView* right = new BStringView(BRect(170, 196, 300, 212), "r", "Right");
		right->SetAlignment(B_ALIGN_RIGHT);
		// All three have the same width and a grey lighter than the panel, so that the box shows
		// and the alignment inside it can be judged.
		for (BStringView* s : {left, centre, right}) {
			s->SetViewColor(232, 232, 232);
			s->SetLowColor(232, 232, 232);
			back->AddChild(s);
		}
		BScrollBar* bar = new BScrollBar(BRect(170, 222, 300, 235), "hbar", nullptr, 0, 100,
			B_HORIZONTAL);
		bar->SetValue(30);
		// Without a target nothing sets the thumb's size, so the proportion is given by hand: the
		// thumb takes about 0.3 of the track.
		bar->SetProportion(0.3f);
		back->AddChild(bar);
		BScrollBar* vbar = new BScrollBar(BRect(306, 160, 319, 262), "vbar", nullptr, 0, 100,
			B_VERTICAL);
		vbar->SetValue(60);
		vbar->SetProportion(0.4f);
		back->AddChild(vbar);

		BetterScrollView* container = nullptr;
		// The constructor hands back the scroll view it made around the list through container.
		// That is what gets added to the background further down, not the list itself.
		columns = new ColumnListView(BRect(330, 28, bounds.right - 12, 262), &container, nullptr,
			B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE,
			B_MULTIPLE_SELECTION_LIST, false, true, true, false, B_NO_BORDER, be_plain_font);
		// The order of the columns has to match Row::DrawItemColumn: the square first, then name,
		// size and date.
		columns->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
		columns->AddColumn(new CLVColumn("Name", 120, 0, 50));
		columns->AddColumn(new CLVColumn("Size", 70, 0, 20));
		columns->AddColumn(new CLVColumn("Date", 130, 0, 20));
		// A BList holds bare pointers and does not delete its items, so the rows survive when this
		// local list goes away.
		BList rows;
		rgb_color colors[] = {{240, 200, 60, 255}, {90, 150, 230, 255}, {120, 200, 120, 255},
			{220, 110, 110, 255}};
		const char* files[] = {"/ Parent Directory", "Documents", "notes.txt", "photo.jpg",
			"archive.zip", "Music", "todo.md", "build.log", "vanto", "README"};
		const char* sizes[] = {" ", "Directory", "1234", "2097152", "88412", "Directory", "77",
			"5120", "904816", "2048"};
		// The bound has to equal the length of both files and sizes. The four colours repeat, so
		// row 4 gets the first one again.
		for (int i = 0; i < 10; i++)
			rows.AddItem(new Row(colors[i % 4], files[i], sizes[i], "Tue Dec 22 03:08:00 2026"));
		columns->AddList(&rows);
		back->AddChild(container);
		// Selects "notes.txt" and "photo.jpg". It comes after AddList because the rows have to
		// exist before they can be selected.
		columns->Select(2, 3);
	}

	BMenuBar* menuBar;
	BTextControl* text;
	ColumnListView* columns;
};

} // namespace gallery
