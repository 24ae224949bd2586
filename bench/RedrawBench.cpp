// A full redraw of a 1024x768 window holding 60 button-like views (fill,
// frame, label), on the window's thread as the kit draws it, against two
// floors measured in the same run: the same views without their labels
// (the share of the time spent in text) and one plain fill of the window.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchWindow.h"
#include "Message.h"
#include "TestDisplay.h"
#include "View.h"
#include "Window.h"

namespace {

enum Mode { kFull, kNoText, kFloor };
Mode sMode = kFull;

class ButtonView : public BView {
public:
	ButtonView(BRect frame, const std::string& label)
		: BView(frame, "button", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLabel(label)
	{
		SetViewColor(B_TRANSPARENT_COLOR);
	}

	void AttachedToWindow() override { SetFont(be_bold_font); }

	void Draw(BRect) override
	{
		BRect bounds = Bounds();
		SetHighColor(232, 232, 232);
		FillRect(bounds.InsetByCopy(1, 1));
		SetHighColor(96, 96, 96);
		StrokeRect(bounds);
		if (sMode == kFull) {
			SetHighColor(0, 0, 0);
			SetLowColor(232, 232, 232);
			float width = StringWidth(fLabel.c_str());
			DrawString(fLabel.c_str(), BPoint((bounds.Width() - width) / 2, bounds.Height() / 2 + 4));
		}
	}

private:
	std::string fLabel;
};

BWindow* sWindow = nullptr;
BView* sPanel = nullptr;

void Redraw(benchmark::State& state, Mode mode)
{
	sMode = mode;
	if (mode == kFloor)
		sPanel->Hide();
	for (auto _ : state) {
		sWindow->_TopView()->Invalidate();
		sWindow->UpdateIfNeeded();
	}
	if (mode == kFloor)
		sPanel->Show();
}

void BM_FullFrame(benchmark::State& state) { Redraw(state, kFull); }
void BM_FullFrameWithoutText(benchmark::State& state) { Redraw(state, kNoText); }
void BM_FloorOneFill(benchmark::State& state) { Redraw(state, kFloor); }

BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameWithoutText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorOneFill)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
	kit_test::UseHeadless(1024, 768);
	benchmark::Initialize(&argc, argv);
	BenchWindow* window = new BenchWindow("Redraw bench");
	sWindow = window;
	sPanel = new BView(window->Bounds(), "panel", B_FOLLOW_ALL_SIDES, 0);
	sPanel->SetViewColor(216, 216, 216);
	window->AddChild(sPanel);
	const char* words[] = {"Copy", "Move", "MakeDir", "Launch", "Rename", "DELETE", "Parent",
		"Root", "All", "None", "About Vanto", "Quit"};
	float w = 1024 / 10.0f, h = 768 / 6.0f;
	for (int i = 0; i < 60; i++) {
		int col = i % 10, row = i / 10;
		BRect frame(col * w + 4, row * h + 40, (col + 1) * w - 4, row * h + 66);
		sPanel->AddChild(new ButtonView(frame, std::string(words[i % 12]) + " " + std::to_string(i)));
	}
	window->RunBenchmarks();
	benchmark::Shutdown();
	return 0;
}
