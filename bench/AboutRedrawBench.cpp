// A full redraw of the about view (bands, the icon read from the program's
// own resources, the picture converted from theImage, five lines of text),
// on the window's thread as the kit draws it, against two floors measured
// in the same run: a view of the same size that only draws its bands, and
// one that only fills its view colour. The about window must redraw in
// under 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "AppFileInfo.h"
#include "Application.h"
#include "BenchWindow.h"
#include "Bitmap.h"
#include "File.h"
#include "View.h"
#include "VantoAboutView.h"
#include "Window.h"

namespace {

const BRect kFrame(0, 0, 390, 190);
int32 sDraws = 0;     // by every view measured

class CountedAboutView : public VantoAboutView {
public:
	CountedAboutView() : VantoAboutView(kFrame, "About View") {}

	void Draw(BRect updateRect) override
	{
		sDraws++;
		VantoAboutView::Draw(updateRect);
	}
};

class BandsView : public BView {
public:
	BandsView() : BView(kFrame, "bands", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}

	void Draw(BRect) override
	{
		sDraws++;
		SetDrawingMode(B_OP_BLEND);
		SetHighColor(208, 224, 0, 200);
		FillRect(BRect(0, 150, 400, 200));
		SetHighColor(208, 190, 0, 200);
		FillRect(BRect(0, 0, 50, 200));
	}
};

// Only its view colour.
class PlainView : public BView {
public:
	PlainView() : BView(kFrame, "plain", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}

	void Draw(BRect) override { sDraws++; }
};

// Without the program's large icon the view draws only its bands: the
// figure would be the floor's.
bool IconReadable()
{
	app_info info;
	if (be_app->GetAppInfo(&info) != B_OK)
		return false;
	BFile file(&info.ref, B_READ_ONLY);
	BAppFileInfo appFileInfo(&file);
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	return appFileInfo.GetIcon(&icon, B_LARGE_ICON) == B_OK;
}

BWindow* sWindow = nullptr;
BView* sViews[3];

// Only the view measured is shown; each round redraws all of it.
void Redraw(benchmark::State& state, int32 which)
{
	BView* view = sViews[which];
	view->Show();
	sWindow->UpdateIfNeeded();
	int32 before = sDraws;
	for (auto _ : state) {
		view->Invalidate();
		sWindow->UpdateIfNeeded();
	}
	if (sDraws - before != (int32)state.iterations())
		state.SkipWithError("the view was not drawn at every round");
	view->Hide();
}

void BM_AboutView(benchmark::State& state) { Redraw(state, 0); }
void BM_FloorBandsOnly(benchmark::State& state) { Redraw(state, 1); }
void BM_FloorViewColour(benchmark::State& state) { Redraw(state, 2); }

BENCHMARK(BM_AboutView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorBandsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorViewColour)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
	kit_test::UseHeadless(1024, 768);
	benchmark::Initialize(&argc, argv);
	// The view reads the icon through the application's information.
	BApplication app("application/x-vnd.Vanto-bench");
	if (!IconReadable()) {
		fprintf(stderr, "AboutRedrawBench: no large icon in this program's resources\n");
		return 1;
	}
	BenchWindow* window = new BenchWindow("About redraw bench");
	sWindow = window;
	sViews[0] = new CountedAboutView;
	sViews[1] = new BandsView;
	sViews[2] = new PlainView;
	for (BView* view : sViews) {
		window->AddChild(view);
		view->Hide();
	}
	window->RunBenchmarks();
	benchmark::Shutdown();
	return 0;
}
