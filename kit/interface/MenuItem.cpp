/*
 * Holds one entry of a menu: its label, state, shortcut and optional submenu, and the message it
 * sends when chosen. Setters that affect the display report to the menu through _ItemsChanged, and
 * a shortcut change also goes to the bar at the top. Invoke sends a stamped copy of the message,
 * by default meant for the window that holds the topmost menu.
 */
#include "MenuItem.h"

#include <cctype>

#include "InterfaceDefs.h"
#include "Menu.h"
#include "MenuBar.h"
#include "Message.h"
#include "OS.h"
#include "Window.h"

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	: BInvoker(message, nullptr, nullptr),
	  fLabel(label ? label : ""),
	  fSubmenu(nullptr),
	  fSuper(nullptr),
	  fShortcut(shortcut),
	  fModifiers(modifiers),
	  fEnabled(true),
	  fMarked(false)
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
	: BInvoker(message, nullptr, nullptr),
	  fLabel(submenu && submenu->Name() ? submenu->Name() : ""),
	  fSubmenu(submenu),
	  fSuper(nullptr),
	  fShortcut(0),
	  fModifiers(0),
	  fEnabled(true),
	  fMarked(false)
{
	if (fSubmenu != nullptr)
		fSubmenu->fSuperitem = this;
}

// Leaves its menu first, then deletes its submenu and with it the items below.
BMenuItem::~BMenuItem()
{
	if (fSuper != nullptr) {
		BMenu* menu = fSuper;
		fSuper = nullptr;
		menu->RemoveItem(this);
	}
	delete fSubmenu;
}

void BMenuItem::SetLabel(const char* label)
{
	fLabel = label ? label : "";
	if (fSuper != nullptr)
		fSuper->_ItemsChanged();
}

const char* BMenuItem::Label() const
{
	return fLabel.c_str();
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (fSuper != nullptr)
		fSuper->_ItemsChanged();
}

// An item counts as enabled only if the menus above it are enabled too.
bool BMenuItem::IsEnabled() const
{
	for (BMenu* menu = fSuper; menu != nullptr; menu = menu->Supermenu()) {
		if (!menu->IsEnabled())
			return false;
	}
	return fEnabled;
}

void BMenuItem::SetMarked(bool marked)
{
	fMarked = marked;
	if (fSuper != nullptr)
		fSuper->_ItemsChanged();
}

bool BMenuItem::IsMarked() const
{
	return fMarked;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	BMenuBar* root = fSuper ? fSuper->_Root() : nullptr;
	// The old registration is found by key and modifiers, so it must go before the fields change.
	if (root != nullptr)
		root->_RegisterShortcut(this, false);
	fShortcut = shortcut;
	fModifiers = modifiers;
	if (root != nullptr)
		root->_RegisterShortcut(this, true);
	if (fSuper != nullptr)
		fSuper->_ItemsChanged();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers)
		*modifiers = fShortcut ? (fModifiers | B_COMMAND_KEY) : 0;
	return fShortcut;
}

BMenu* BMenuItem::Submenu() const
{
	return fSubmenu;
}

BMenu* BMenuItem::Menu() const
{
	return fSuper;
}

BRect BMenuItem::Frame() const
{
	return fFrame;
}

std::string BMenuItem::_ShortcutText() const
{
	if (fShortcut == 0)
		return std::string();
	std::string text;
	// An 's' with Shift gives "Shift+Alt+S"; Alt is part of each shortcut.
	if (fModifiers & B_CONTROL_KEY)
		text += "Ctrl+";
	if (fModifiers & B_SHIFT_KEY)
		text += "Shift+";
	if (fModifiers & B_OPTION_KEY)
		text += "Win+";
	text += "Alt+";
	text += (char)std::toupper((unsigned char)fShortcut);
	return text;
}

BMessenger BMenuItem::_DefaultTarget() const
{
	// A column menu is in no window itself, so the window is taken from the topmost menu.
	BMenu* menu = fSuper;
	while (menu != nullptr && menu->Supermenu() != nullptr)
		menu = menu->Supermenu();
	BWindow* window = menu ? menu->Window() : nullptr;
	return window ? BMessenger(window) : BMessenger();
}

status_t BMenuItem::Invoke(BMessage* message)
{
	BMessage* source = message ? message : Message();
	if (source == nullptr)
		return B_BAD_VALUE;
	if (!IsEnabled())
		return B_NOT_ALLOWED;
	BMessage copy(*source);
	// Working on a copy leaves the stored message alone; old values are removed so that each name
	// holds just one.
	copy.RemoveName("when");
	copy.RemoveName("source");
	copy.RemoveName("index");
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("index", fSuper ? fSuper->IndexOf(this) : -1);
	return _Send(&copy);
}

BSeparatorItem::BSeparatorItem()
	: BMenuItem("", nullptr)
{
	// Qualified, because this class's own SetEnabled does nothing.
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem()
{
}

void BSeparatorItem::SetEnabled(bool)
{
}
