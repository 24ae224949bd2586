#include "OperationDecoration.h"

#include <AppFileInfo.h>
#include <Application.h>
#include <Bitmap.h>
#include <File.h>
#include <Font.h>
#include <View.h>

#include <mutex>

namespace {

// The application's large icon, read from its file once: a window redraws
// its decoration often (the progress window while a batch runs), and a
// window's thread should not read files to draw. nullptr when there is none.
const BBitmap* application_icon()
{
	static std::mutex lock;
	static BBitmap* icon = nullptr;
	static bool read = false;
	std::lock_guard<std::mutex> guard(lock);
	if (read)
		return icon;
	app_info info;
	if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK)
		return nullptr;   // no application yet: try again at the next draw
	read = true;
	BFile file(&info.ref, B_READ_ONLY);
	BAppFileInfo appInfo(&file);
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 31, 31), B_CMAP8);
	if (appInfo.GetIcon(bitmap, B_LARGE_ICON) == B_OK)
		icon = bitmap;
	else
		delete bitmap;
	return icon;
}

}  // namespace

void DrawOperationDecoration(BView* view, const char* notice)
{
	view->SetDrawingMode(B_OP_BLEND);
	view->SetHighColor(200, 200, 200, 200);
	view->FillRect(BRect(0, 75, 400, 200));
	view->SetHighColor(100, 100, 100, 100);
	view->FillRect(BRect(0, 0, 50, 200));

	const BBitmap* icon = application_icon();
	if (icon == nullptr)
		return;
	view->SetDrawingMode(B_OP_OVER);
	view->DrawBitmap(icon, BPoint(35, 15));
	view->SetHighColor(0, 0, 0);
	view->SetFontSize(12);
	view->MovePenTo(100, 88);
	view->DrawString(notice);
}
