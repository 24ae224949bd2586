/*
 * Lays out a modal alert, draws it, and hands its one answer to whoever waits for it. The
 * constructor measures the buttons, fixes the window width, wraps the text to it and derives the
 * height, then passes the finished lines to a background view. A button message, shortcut key or
 * close request ends in _Record, which notifies any invoker and stores the index in a shared
 * answer under its lock. The blocking Go() holds its own reference to that answer, because the
 * window may be deleted while it waits. The destructor supplies -1 if nothing was recorded.
 */
#include "Alert.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "Button.h"
#include "ControlLook.h"
#include "Invoker.h"
#include "Message.h"
#include "OS.h"
#include "Screen.h"
#include "UTF8.h"
#include "View.h"

using namespace kit_private;

namespace kit_private {

// Held through a shared_ptr by both the alert and a thread blocked in Go(), so it outlives
// whichever lets go first. The lock guards both answered and which; which means something only
// once answered is true.
struct AlertAnswer {
	std::mutex lock;
	std::condition_variable done;
	bool answered = false;
	int32 which = -1;
};

} // namespace kit_private

namespace {

enum : uint32 { kAlertButton = '_ALB' };

const float kStripe = 30;           // the darker band along the left edge
const float kIconLeft = 18;
const float kIconTop = 10;
const float kMargin = 10;
const float kButtonSpacing = 8;
const float kMinWidth = 310;
const rgb_color kStripeColor = {184, 184, 184, 255};

// Splits the text at line breaks, then fills each line with as many words as fit. Empty paragraphs
// are kept: "a\n\nb" gives "a", "" and "b", and null text gives one empty line, so the result has
// at least one entry.
std::vector<std::string> WrapText(const char* text, const BFont& font, float width)
{
	std::vector<std::string> lines;
	std::string all = text ? text : "";
	size_t start = 0;
	do {
		size_t end = all.find('\n', start);
		std::string paragraph = all.substr(start, end == std::string::npos ? std::string::npos
																		   : end - start);
		start = end == std::string::npos ? std::string::npos : end + 1;
		// Words are kept whole unless one alone is wider than the line.
		std::string line;
		size_t i = 0;
		// The <= lets an empty paragraph run once and a trailing space yield an empty last word;
		// substr accepts a start equal to the size.
		while (i <= paragraph.size()) {
			size_t space = paragraph.find(' ', i);
			std::string word = paragraph.substr(i, space == std::string::npos ? std::string::npos
																			  : space - i);
			// Leading spaces vanish because an empty line takes the next word without a separator,
			// while double spaces inside a line survive as empty words.
			std::string candidate = line.empty() ? word : line + " " + word;
			if (!line.empty() && font.StringWidth(candidate.c_str()) > width) {
				lines.push_back(line);
				line = word;
			} else {
				line = candidate;
			}
			// A first word is accepted above without a width check, so an overlong one is cut
			// here. The remainder stays in line, and the following words can still join it.
			while (font.StringWidth(line.c_str()) > width && line.size() > 1) {
				// Break a long word where it stops fitting.
				size_t cut = line.size() - 1;
				while (cut > 1 && font.StringWidth(line.c_str(), (int32)cut) > width)
					cut--;
				cut = utf8_cut(line.c_str(), cut, 1);
				lines.push_back(line.substr(0, cut));
				line = line.substr(cut);
			}
			if (space == std::string::npos)
				break;
			i = space + 1;
		}
		lines.push_back(line);
	} while (start != std::string::npos);
	return lines;
}

// Paints from back to front: the inset of 1.5 leaves the rim visible as a ring, and the
// translucent white ellipse gives the shine. It ends in B_OP_COPY because the callers go on with
// opaque fills.
void DrawGlossyDisc(BView* view, BRect r, rgb_color rim, rgb_color face)
{
	view->SetHighColor(rim);
	view->FillEllipse(r);
	view->SetHighColor(face);
	view->FillEllipse(r.InsetByCopy(1.5f, 1.5f));
	view->SetDrawingMode(B_OP_ALPHA);
	view->SetHighColor(255, 255, 255, 70);
	view->FillEllipse(BRect(r.left + 5, r.top + 3, r.right - 5, r.top + r.Height() * 0.55f));
	view->SetDrawingMode(B_OP_COPY);
}

void DrawInfoIcon(BView* view, BRect r)
{
	DrawGlossyDisc(view, r, make_color(24, 32, 150), make_color(58, 82, 226));
	float cx = (r.left + r.right) / 2;
	view->SetHighColor(255, 255, 255);
	view->FillEllipse(BPoint(cx, r.top + 8.5f), 2.6f, 2.6f);
	view->FillRoundRect(BRect(cx - 2.5f, r.top + 13, cx + 2.5f, r.bottom - 6), 1.5f, 1.5f);
	view->FillRect(BRect(cx - 5, r.top + 13, cx + 1, r.top + 15));
	view->FillRect(BRect(cx - 5, r.bottom - 8, cx + 5, r.bottom - 6));
}

// The fixed offsets of this icon, like those of the others, suit the box that AlertView::Draw
// passes, whose edges lie 31 apart.
void DrawWarningIcon(BView* view, BRect r)
{
	BPoint top((r.left + r.right) / 2, r.top + 1);
	BPoint left(r.left, r.bottom - 1), right(r.right, r.bottom - 1);
	view->SetHighColor(150, 104, 0);
	view->FillTriangle(top, left, right);
	view->SetHighColor(255, 206, 24);
	view->FillTriangle(top + BPoint(0, 3), left + BPoint(2.6f, -1.2f), right + BPoint(-2.6f, -1.2f));
	view->SetDrawingMode(B_OP_ALPHA);
	view->SetHighColor(255, 255, 255, 80);
	view->FillTriangle(top + BPoint(0, 5), BPoint(r.left + 9, r.top + 19), BPoint(r.right - 9, r.top + 19));
	view->SetDrawingMode(B_OP_COPY);
	float cx = top.x;
	view->SetHighColor(30, 24, 0);
	BPoint stem[4] = {BPoint(cx - 2.4f, r.top + 10), BPoint(cx + 2.4f, r.top + 10),
		BPoint(cx + 1.3f, r.top + 22), BPoint(cx - 1.3f, r.top + 22)};
	view->FillPolygon(stem, 4);
	view->FillEllipse(BPoint(cx, r.top + 26), 2.2f, 2.2f);
}

void DrawStopIcon(BView* view, BRect r)
{
	// An octagon.
	float w = r.Width(), c = std::round(w * 0.29f);
	// For a width of 31, c is round(8.99) = 9, which leaves straight sides of 13 against diagonals
	// of about 12.7, so the octagon looks regular.
	BPoint outer[8] = {BPoint(r.left + c, r.top), BPoint(r.right - c, r.top),
		BPoint(r.right, r.top + c), BPoint(r.right, r.bottom - c), BPoint(r.right - c, r.bottom),
		BPoint(r.left + c, r.bottom), BPoint(r.left, r.bottom - c), BPoint(r.left, r.top + c)};
	view->SetHighColor(120, 10, 10);
	view->FillPolygon(outer, 8);
	BRect in = r.InsetByCopy(1.5f, 1.5f);
	// A slightly smaller corner cut keeps the rim even: with c = 9 the diagonal rim is (3 + 8.4 -
	// 9) / 1.41, about 1.7 wide, near the 1.5 of the straight sides.
	float ci = c - 0.6f;
	BPoint inner[8] = {BPoint(in.left + ci, in.top), BPoint(in.right - ci, in.top),
		BPoint(in.right, in.top + ci), BPoint(in.right, in.bottom - ci),
		BPoint(in.right - ci, in.bottom), BPoint(in.left + ci, in.bottom),
		BPoint(in.left, in.bottom - ci), BPoint(in.left, in.top + ci)};
	view->SetHighColor(214, 38, 38);
	view->FillPolygon(inner, 8);
	view->SetHighColor(255, 255, 255);
	float cy = (r.top + r.bottom) / 2;
	view->FillRoundRect(BRect(r.left + 6, cy - 3, r.right - 6, cy + 3), 1.5f, 1.5f);
}

void DrawIdeaIcon(BView* view, BRect r)
{
	float cx = (r.left + r.right) / 2;
	BRect bulb(r.left + 5, r.top, r.right - 5, r.top + 22);
	DrawGlossyDisc(view, bulb, make_color(150, 110, 0), make_color(255, 222, 64));
	view->SetHighColor(150, 110, 0);
	// The neck starts at 19, above the disc's lower end at 22, so the two shapes overlap without a
	// gap.
	BPoint neck[4] = {BPoint(cx - 6, r.top + 19), BPoint(cx + 6, r.top + 19),
		BPoint(cx + 4.5f, r.top + 24), BPoint(cx - 4.5f, r.top + 24)};
	view->FillPolygon(neck, 4);
	view->SetHighColor(120, 120, 120);
	view->FillRoundRect(BRect(cx - 5, r.top + 24, cx + 5, r.top + 30), 2, 2);
	view->SetHighColor(200, 200, 200);
	view->StrokeLine(BPoint(cx - 4, r.top + 26), BPoint(cx + 4, r.top + 26));
	view->StrokeLine(BPoint(cx - 4, r.top + 28), BPoint(cx + 4, r.top + 28));
}

// The alert's background: the band, the icon and the text.
class AlertView : public BView {
public:
	// Expects lines already wrapped to the space right of textLeft; Draw neither wraps nor clips
	// them itself.
	AlertView(BRect frame, alert_type type, std::vector<std::string> lines, float textLeft,
		float lineHeight)
		: BView(frame, "_alert_view_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
		  fType(type), fLines(std::move(lines)), fTextLeft(textLeft), fLineHeight(lineHeight)
	{
		SetViewColor(look::kPanel);
		SetLowColor(look::kPanel);
	}

	void Draw(BRect) override
	{
		BRect bounds = Bounds();
		if (fType != B_EMPTY_ALERT) {
			SetHighColor(kStripeColor);
			// Rectangle edges are inclusive, hence the -1: the band fills columns 0 to 29 and the
			// shadow line takes column 30. The icon spans 18 to 49 and so straddles both.
			FillRect(BRect(bounds.left, bounds.top, bounds.left + kStripe - 1, bounds.bottom));
			SetHighColor(look::kShadow);
			StrokeLine(BPoint(bounds.left + kStripe, bounds.top),
				BPoint(bounds.left + kStripe, bounds.bottom));
			BRect icon(kIconLeft, kIconTop, kIconLeft + 31, kIconTop + 31);
			switch (fType) {
				case B_INFO_ALERT:
					DrawInfoIcon(this, icon);
					break;
				case B_IDEA_ALERT:
					DrawIdeaIcon(this, icon);
					break;
				case B_WARNING_ALERT:
					DrawWarningIcon(this, icon);
					break;
				case B_STOP_ALERT:
					DrawStopIcon(this, icon);
					break;
				default:
					break;
			}
		}
		font_height fh;
		GetFontHeight(&fh);
		// DrawString places text by its baseline, so the first line starts one ascent below the
		// margin.
		float y = kMargin + std::ceil(fh.ascent);
		SetHighColor(look::kText);
		// B_OP_OVER leaves the background between the glyphs untouched; the copy mode is restored
		// after the loop.
		SetDrawingMode(B_OP_OVER);
		for (const std::string& line : fLines) {
			DrawString(line.c_str(), BPoint(fTextLeft, y));
			y += fLineHeight;
		}
		SetDrawingMode(B_OP_COPY);
	}

private:
	alert_type fType;
	std::vector<std::string> fLines;
	float fTextLeft;
	float fLineHeight;
};

} // namespace

// The window opens with a provisional size, because the real one depends on the fonts, the labels
// and the wrapped text measured below.
BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type type)
	: BWindow(BRect(0, 0, kMinWidth - 1, 99), title ? title : "", B_MODAL_WINDOW_LOOK,
		B_MODAL_ALL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
	  fType(type),
	  fText(text ? text : ""),
	  fInvoker(nullptr),
	  fAnswer(std::make_shared<AlertAnswer>())
{
	const char* labels[3] = {button0 ? button0 : "OK", button1, button2};
	// The third button counts only if the second is given, so the indices have no gaps.
	int32 count = 1;
	if (button1 != nullptr)
		count = 2;
	if (button1 != nullptr && button2 != nullptr)
		count = 3;

	// Buttons: bold labels, 24 pixels high.
	const BFont& bold = *be_bold_font;
	font_height bh;
	bold.GetHeight(&bh);
	float buttonHeight = std::ceil(bh.ascent + bh.descent) + 10;
	std::vector<float> widths(count);
	float widest = 0;
	for (int32 i = 0; i < count; i++) {
		widths[i] = std::ceil(bold.StringWidth(labels[i])) + 20;
		widest = std::max(widest, widths[i]);
	}
	for (int32 i = 0; i < count; i++) {
		// Labels measuring 30 and 70 are padded to 50 and 90. From the widest, both become 90;
		// from the label, they stay 50 and 90; otherwise they become 75 and 90.
		switch (width) {
			case B_WIDTH_FROM_WIDEST:
				widths[i] = std::max(widest, 60.0f);
				break;
			case B_WIDTH_FROM_LABEL:
				widths[i] = std::max(widths[i], 40.0f);
				break;
			default:
				widths[i] = std::max(widths[i], 75.0f);
				break;
		}
	}
	float buttonsWidth = kButtonSpacing * (count - 1);
	for (float w : widths)
		buttonsWidth += w;

	float textLeft = type == B_EMPTY_ALERT ? kMargin : 55;
	// Three buttons of 75 need 3 * 75 + 2 * 8 = 241, and 55 + 241 + 10 = 306 is below the minimum,
	// so the window is 310 wide and the text gets 245. The width must be final before the text is
	// wrapped.
	float windowWidth = std::max(kMinWidth, textLeft + buttonsWidth + kMargin);
	float textWidth = windowWidth - textLeft - kMargin;
	const BFont& plain = *be_plain_font;
	font_height ph;
	plain.GetHeight(&ph);
	float lineHeight = std::ceil(ph.ascent + ph.descent + ph.leading) + 2;
	std::vector<std::string> lines = WrapText(text, plain, textWidth);
	// The text may be shorter than the icon, whose last row is 41; the maximum below then puts the
	// buttons at 54 or lower.
	float textBottom = kMargin + lines.size() * lineHeight;
	if (type != B_EMPTY_ALERT)
		textBottom = std::max(textBottom, kIconTop + 32);
	float buttonTop = std::ceil(textBottom + 12);
	float windowHeight = buttonTop + buttonHeight + kMargin;

	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	// Width() is one less than the number of pixels, hence the + 1: on a screen from 0 to 1919, a
	// 310 wide alert starts at (1920 - 310) / 2 = 805.
	float left = std::floor(screen.left + (screen.Width() + 1 - windowWidth) / 2);
	float top = std::floor(screen.top + (screen.Height() + 1 - windowHeight) / 2);
	MoveTo(left, top);
	ResizeTo(windowWidth - 1, windowHeight - 1);

	AlertView* background = new AlertView(Bounds(), type, lines, textLeft, lineHeight);
	AddChild(background);
	float right = windowWidth - kMargin;
	std::vector<BButton*> buttons(count);
	// Places the buttons from the right edge leftwards, so the last index ends up rightmost. In a
	// 310 wide window with buttons of 75, the last covers 225 to 299 and the one before it 142 to
	// 216.
	for (int32 i = count - 1; i >= 0; i--) {
		BMessage* message = new BMessage(kAlertButton);
		message->AddInt32("which", i);
		BRect frame(right - widths[i], buttonTop, right - 1, buttonTop + buttonHeight - 1);
		buttons[i] = new BButton(frame, labels[i], labels[i], message,
			B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		right = frame.left - kButtonSpacing;
	}
	// A second loop adds them in index order, so positions in fButtons and fKeys match the "which"
	// in each message. A key of 0 means no shortcut.
	for (int32 i = 0; i < count; i++) {
		background->AddChild(buttons[i]);
		fButtons.push_back(buttons[i]);
		fKeys.push_back(0);
	}
	buttons[count - 1]->MakeDefault(true);
}

BAlert::~BAlert()
{
	// Closed without a button (the application quitting): Go() and the
	// invoker alike hear -1, and the invoker goes with the alert.
	if (fInvoker != nullptr) {
		// An invoker still present here means that _Record did not run to its end, since that
		// deletes it and clears the pointer.
		BMessage* source = fInvoker->Message();
		if (source != nullptr) {
			BMessage copy(*source);
			copy.AddInt32("which", -1);
			fInvoker->Invoke(&copy);
		}
		delete fInvoker;
		fInvoker = nullptr;
	}
	// Wakes a thread still blocked in Go(); after a recorded answer this changes nothing.
	std::lock_guard<std::mutex> guard(fAnswer->lock);
	if (!fAnswer->answered) {
		fAnswer->answered = true;
		fAnswer->which = -1;
		fAnswer->done.notify_all();
	}
}

void BAlert::SetShortcut(int32 index, char key)
{
	// An index out of range is ignored.
	if (index >= 0 && index < (int32)fKeys.size())
		fKeys[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	return index >= 0 && index < (int32)fKeys.size() ? fKeys[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
	return index >= 0 && index < (int32)fButtons.size() ? fButtons[index] : nullptr;
}

int32 BAlert::CountButtons() const
{
	return (int32)fButtons.size();
}

alert_type BAlert::Type() const
{
	return fType;
}

const char* BAlert::Text() const
{
	return fText.c_str();
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Only keys addressed to the alert itself are matched; keys for another handler take the
	// normal route.
	if (message != nullptr && message->what == B_KEY_DOWN && handler == this) {
		const char* bytes = message->GetString("bytes", "");
		uint32 mods = (uint32)message->GetInt32("modifiers", 0);
		// Accepts exactly one byte, so characters of several bytes cannot match, and leaves
		// Command and Control combinations to the window.
		if (bytes[0] != '\0' && bytes[1] == '\0' && !(mods & (B_COMMAND_KEY | B_CONTROL_KEY))) {
			for (size_t i = 0; i < fKeys.size(); i++) {
				// Letters match in either case, so a shortcut of 'Y' also takes 'y'. The lowest
				// matching index wins. The uint8 casts keep negative chars out of the ctype
				// functions.
				char key = fKeys[i];
				if (key != 0 && (key == bytes[0] || (std::isalpha((uint8)key)
						&& std::tolower((uint8)key) == std::tolower((uint8)bytes[0])))) {
					// The alert may be gone after this call, so return without touching any
					// member.
					_Answer((int32)i);
					return;
				}
			}
		}
	}
	BWindow::DispatchMessage(message, handler);
}

void BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kAlertButton) {
		_Answer(message->GetInt32("which", -1));
		return;
	}
	BWindow::MessageReceived(message);
}

// The close box: the answer Escape gives, and the window quits.
bool BAlert::QuitRequested()
{
	int32 which = -1;
	// If several buttons have Escape as their shortcut, the last one counts here.
	for (size_t i = 0; i < fKeys.size(); i++) {
		if (fKeys[i] == B_ESCAPE)
			which = (int32)i;
	}
	// Records without calling Quit(), since returning true already lets the window close.
	_Record(which);
	return true;
}

void BAlert::_Answer(int32 which)
{
	// Only the first answer quits the window; a later one finds the answer recorded and does
	// nothing.
	if (_Record(which))
		Quit();
}

// Tells the answer once; false when it was told already.
bool BAlert::_Record(int32 which)
{
	{
		std::lock_guard<std::mutex> guard(fAnswer->lock);
		if (fAnswer->answered)
			return false;
	}
	// The lock is not held while the invoker sends. The message is copied so that the invoker's
	// own stays without "which", and the invoker is deleted even if it has no message.
	if (fInvoker != nullptr) {
		BMessage* source = fInvoker->Message();
		if (source != nullptr) {
			BMessage copy(*source);
			copy.AddInt32("which", which);
			fInvoker->Invoke(&copy);
		}
		delete fInvoker;
		fInvoker = nullptr;
	}
	{
		std::lock_guard<std::mutex> guard(fAnswer->lock);
		fAnswer->answered = true;
		fAnswer->which = which;
	}
	fAnswer->done.notify_all();
	return true;
}

int32 BAlert::Go()
{
	// Taken before Show(), while the alert is certain to exist.
	std::shared_ptr<AlertAnswer> answer = fAnswer;
	// Null when the calling thread does not run a window; the wait below then needs no repainting.
	BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
	Show();
	// From here on the alert may be gone at any moment: only answer is used.
	std::unique_lock<std::mutex> lock(answer->lock);
	// Testing the flag in a loop covers an answer given before the wait begins as well as spurious
	// wakeups.
	while (!answer->answered) {
		if (caller != nullptr) {
			// Keep the caller's window painted while it cannot run.
			lock.unlock();
			caller->UpdateIfNeeded();
			lock.lock();
			// The timeout brings the loop back to repaint. It also bounds the delay if the answer
			// arrives while the lock is released above: that notification is missed, but the flag
			// is seen after about 40 ms.
			answer->done.wait_for(lock, std::chrono::milliseconds(40));
		} else {
			answer->done.wait(lock);
		}
	}
	return answer->which;
}

status_t BAlert::Go(BInvoker* invoker)
{
	// Takes ownership: the invoker must come from new, and the caller must not use it once the
	// alert has answered. It is set before Show() so that an early answer finds it.
	fInvoker = invoker;
	Show();
	return B_OK;
}
