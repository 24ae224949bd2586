#include "OperationDecoration.h"

#include <AppFileInfo.h>
#include <Application.h>
#include <Bitmap.h>
#include <File.h>
#include <Font.h>
#include <View.h>

void DrawOperationDecoration(BView* view, const char* notice)
{
	view->SetDrawingMode(B_OP_BLEND);
	view->SetHighColor(200, 200, 200, 200);
	view->FillRect(BRect(0, 75, 400, 200));
	view->SetHighColor(100, 100, 100, 100);
	view->FillRect(BRect(0, 0, 50, 200));

	app_info info;
	if (be_app == NULL || be_app->GetAppInfo(&info) != B_OK)
		return;
	BFile file(&info.ref, B_READ_ONLY);
	BAppFileInfo appInfo(&file);
	BBitmap* icon = new BBitmap(BRect(0, 0, 31, 31), B_CMAP8);
	if (appInfo.GetIcon(icon, B_LARGE_ICON) == B_OK) {
		view->SetDrawingMode(B_OP_OVER);
		view->DrawBitmap(icon, BPoint(35, 15));
		view->SetHighColor(0, 0, 0);
		view->SetFontSize(12);
		view->MovePenTo(100, 88);
		view->DrawString(notice);
	}
	delete icon;
}
