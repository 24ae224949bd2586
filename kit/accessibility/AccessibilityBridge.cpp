// The kit's views on the desktop's accessibility bus (AT-SPI), through ATK
// and its AT-SPI bridge, as toolkits that draw their own controls do.
//
// Threads: ATK and the bridge run on one thread of their own, in GLib's
// main loop; every ATK object below is touched there only. What an object
// says of its view it reads with the view's window locked, briefly
// (LockTargetWithTimeout: a busy window answers nothing rather than stall
// the bridge), and it reaches the view through a messenger, so a view or a
// window that has gone is just not there any more. Changes come from the
// views' threads as events (AccessibilityHooks.h), queued and handed over
// to the loop; requests go back to a view as messages, handled on its
// window's thread.
//
// Start: only where an accessibility bus runs (AT_SPI_BUS_ADDRESS, the
// session bus, or the AT_SPI_BUS property of the X screen); no bus is ever
// started for it, and without one nothing is done or printed.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AccessibilityHooks.h"
#include "AccessibleBus.h"
#include "Alert.h"
#include "KitThreads.h"
#include "Looper.h"
#include "Message.h"
#include "View.h"
#include "Window.h"

namespace kit_private {

namespace {

// Microseconds, the longest a single WithView or WithWindow call waits. A callback that makes two
// such calls, as SelectionIsChildSelected does, can wait twice.
constexpr bigtime_t kLockWait = 100000;   // 0.1 s

enum NodeKind { kRootNode, kWindowNode, kViewNode, kCellNode, kItemNode };

// One Node hangs off each ATK object and carries what the callbacks need between calls. The object
// owns it and Finalize deletes it. The kind decides which of the fields below mean anything.
struct Node {
	NodeKind kind = kViewNode;
	// Set for views, cells and items too, not just for windows: WindowHidden finds a window's
	// views by it.
	BMessenger window;
	BMessenger view;              // a view's; a cell's table view
	// The owner's map holds a reference on the cell or item and this holds one back, so the two
	// keep each other alive. MakeDefunct breaks the circle by emptying the owner's maps; until
	// then neither can be finalized.
	AtkObject* table = nullptr;   // a cell's or an item's owner (referenced)
	// One index for each level, so {2, 0} is the first item under the view's third item.
	std::vector<int32> path;      // an item's, from its view
	// Not fixed: RowsAdded and RowsRemoved renumber it, so that a cell a client holds goes on
	// standing for the same row when rows come or go above it.
	int32 row = -1;
	int32 column = -1;
	accessible_role role = B_ACCESSIBLE_PANEL;
	// It also is the storage behind the pointer GetName returns, so it must live as long as the
	// object. The two strings below serve TableColumnDescription and ActionKeybinding in the same
	// way.
	std::string name;   // what get_name last returned
	std::string columnTitle;
	std::string keybinding;
	std::string shownText;   // a text view's text as last told
	// A byte offset as the views give it, not ATK's count of characters; -1 when there is no
	// caret.
	int32 shownCaret = -1;
	// False until a first text is recorded. EmitTextChange then stores the text without telling
	// anyone, because there is nothing to compare it with.
	bool textKnown = false;
	// Keyed by {row, column}. Each entry holds the one reference its object was created with.
	std::map<std::pair<int32, int32>, AtkObject*> cells;   // a table's, asked for
	std::map<std::vector<int32>, AtkObject*> items;        // a view's, asked for
	// The row last told as the active one, or -1. UpdateCursor stays quiet while the view's cursor
	// row equals it.
	int32 cursorRow = -1;
	// Set once by MakeDefunct and never cleared. WithView refuses such a node, so every later read
	// through it finds nothing.
	bool defunct = false;
};

// The AtkObject must stay the first member: GObject and NodeOf cast between the two pointers.
// GObject fills new instances with zeros, so node is null until NewObject sets it.
struct KitAccessible {
	AtkObject parent;
	Node* node;
};

struct KitAccessibleClass {
	AtkObjectClass parent;
};

// Filled by RegisterTypes before the first object is made. sBaseType is the parent of all the
// others.
GType sBaseType, sRootType, sWindowType, sPanelType, sButtonType, sFieldType, sLabelType,
	sTableType, sValueType, sCellType, sItemType;

AtkObject* sRoot = nullptr;
// The order is parents before children, because ObjectForView makes a view's ancestors first.
// FindObject searches it from the front.
std::vector<AtkObject*> sObjects;   // windows and views, each referenced once
// Holds no reference. MakeDefunct clears it when the focused object goes, so it does not outlive
// the object.
AtkObject* sFocus = nullptr;
std::string sAppName;

Node* NodeOf(AtkObject* object)
{
	return object != nullptr ? reinterpret_cast<KitAccessible*>(object)->node : nullptr;
}

// Interface pointers such as AtkText* or AtkAction* land here. In GObject they point at the
// instance itself, so the plain cast gives back the same AtkObject.
Node* NodeOf(gpointer object) { return NodeOf(static_cast<AtkObject*>(object)); }

// ---- reading under the window's lock ----

// Calls read(view) with the view's window locked; false when the view has
// gone or the window stays busy.
template <typename Read>
bool WithView(const Node* node, Read read)
{
	// On false, read has not run and whatever it would have set keeps the caller's starting value.
	// Callers therefore choose that value as their answer for a view that is gone or busy: 0 for
	// counts, -1 for offsets and indexes.
	if (node == nullptr || node->defunct || node->view.LockTargetWithTimeout(kLockWait) != B_OK)
		return false;
	BLooper* looper = nullptr;
	BView* view = dynamic_cast<BView*>(node->view.Target(&looper));
	// The lock proves that the looper is there, not that the handler is a view still attached to a
	// window, so both are checked before read may use view->Window().
	bool found = view != nullptr && view->Window() != nullptr;
	if (found)
		read(view);
	// The lock was taken whether or not a view was found, so it is given back on both paths.
	if (looper != nullptr)
		looper->Unlock();
	return found;
}

template <typename Read>
bool WithWindow(const BMessenger& messenger, Read read)
{
	if (messenger.LockTargetWithTimeout(kLockWait) != B_OK)
		return false;
	BLooper* looper = nullptr;
	// Takes a messenger rather than a Node, because the root's children and the events name
	// windows that may have no object yet. For a window the looper is itself the target.
	messenger.Target(&looper);
	BWindow* window = dynamic_cast<BWindow*>(looper);
	if (window != nullptr)
		read(window);
	if (looper != nullptr)
		looper->Unlock();
	return window != nullptr;
}

// The zero timeout keeps the bridge's thread from waiting for room in the window's queue. The view
// acts later on its own thread, so a TRUE from a caller such as DoAction means asked, not done.
void Post(const Node* node, BMessage* request) { node->view.SendMessage(request, nullptr, 0); }

// UTF-8 offsets: ATK counts characters, the views bytes.
int32 CharsOf(const std::string& text, int32 bytes)
{
	// Offsets outside the text are pulled to its ends. In "aéb" the é takes two bytes, so 3 bytes
	// give 2 characters.
	bytes = std::clamp(bytes, 0, (int32)text.size());
	return (int32)g_utf8_strlen(text.c_str(), bytes);
}

int32 BytesOf(const std::string& text, int32 chars)
{
	int32 total = (int32)g_utf8_strlen(text.c_str(), (gssize)text.size());
	// A negative or too large offset means the end of the text. In "aéb" 2 characters give byte 3,
	// and -1 gives byte 4.
	if (chars < 0 || chars > total)
		chars = total;
	return (int32)(g_utf8_offset_to_pointer(text.c_str(), chars) - text.c_str());
}

// ---- objects ----

GType TypeFor(accessible_role role)
{
	// The type fixes which ATK interfaces the object offers and cannot change afterwards, so the
	// role a view has when its object is made decides it for good.
	switch (role) {
		case B_ACCESSIBLE_PUSH_BUTTON: return sButtonType;
		case B_ACCESSIBLE_TEXT_FIELD: return sFieldType;
		case B_ACCESSIBLE_LABEL: return sLabelType;
		case B_ACCESSIBLE_TABLE: return sTableType;
		case B_ACCESSIBLE_MENU_BAR: return sPanelType;
		case B_ACCESSIBLE_PROGRESS_BAR:
		case B_ACCESSIBLE_SCROLL_BAR: return sValueType;
		default: return sPanelType;
	}
}

// What is announced, as opposed to what is offered: an image or a filler has its own role here but
// shares the panel type in TypeFor.
AtkRole AtkRoleFor(accessible_role role)
{
	switch (role) {
		case B_ACCESSIBLE_FILLER: return ATK_ROLE_FILLER;
		case B_ACCESSIBLE_PUSH_BUTTON: return ATK_ROLE_PUSH_BUTTON;
		case B_ACCESSIBLE_LABEL: return ATK_ROLE_LABEL;
		case B_ACCESSIBLE_TEXT_FIELD: return ATK_ROLE_ENTRY;
		case B_ACCESSIBLE_TABLE: return ATK_ROLE_TABLE;
		case B_ACCESSIBLE_PROGRESS_BAR: return ATK_ROLE_PROGRESS_BAR;
		case B_ACCESSIBLE_SCROLL_BAR: return ATK_ROLE_SCROLL_BAR;
		case B_ACCESSIBLE_MENU_BAR: return ATK_ROLE_MENU_BAR;
		case B_ACCESSIBLE_IMAGE: return ATK_ROLE_IMAGE;
		default: return ATK_ROLE_PANEL;
	}
}

// The object takes over the node, and the caller gets the only reference to the object, to keep in
// sObjects or in an owner's map. ATK adds a reference of its own on the parent.
AtkObject* NewObject(GType type, Node* node, AtkRole role, AtkObject* parent)
{
	AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
	reinterpret_cast<KitAccessible*>(object)->node = node;
	object->role = role;
	if (parent != nullptr)
		atk_object_set_parent(object, parent);
	return object;
}

AtkObject* FindObject(const BMessenger& messenger)
{
	for (AtkObject* object : sObjects) {
		Node* node = NodeOf(object);
		// A view's node also holds its window's messenger, so the kind decides which one is
		// compared. Otherwise a search for a window could return one of its views.
		if ((node->kind == kViewNode ? node->view : node->window) == messenger)
			return object;
	}
	return nullptr;
}

// With the window locked.
AtkObject* ObjectForWindow(BWindow* window)
{
	BMessenger messenger(window);
	if (AtkObject* found = FindObject(messenger))
		return found;
	Node* node = new Node;
	node->kind = kWindowNode;
	node->window = messenger;
	AtkRole role = ATK_ROLE_FRAME;
	// Asked first, because an alert may also pass the dialog test that follows and would lose its
	// more exact role.
	if (dynamic_cast<BAlert*>(window) != nullptr)
		role = ATK_ROLE_ALERT;
	else if (window->IsModal() || window->Look() == B_MODAL_WINDOW_LOOK
		|| window->Feel() != B_NORMAL_WINDOW_FEEL)
		role = ATK_ROLE_DIALOG;
	AtkObject* object = NewObject(sWindowType, node, role, sRoot);
	sObjects.push_back(object);
	return object;
}

// With the view's window locked.
AtkObject* ObjectForView(BView* view)
{
	BMessenger messenger(view);
	if (AtkObject* found = FindObject(messenger))
		return found;
	// Climbs to the window before making this view's object, so a client that meets a deep view
	// first still gets a whole chain of parents. For a view V in P in window W the order made is
	// W, P, V.
	AtkObject* parent = view->Parent() != nullptr ? ObjectForView(view->Parent())
												  : ObjectForWindow(view->Window());
	Node* node = new Node;
	node->kind = kViewNode;
	node->window = BMessenger(view->Window());
	node->view = messenger;
	node->role = view->AccessibleRole();
	GType type = TypeFor(node->role);
	// These three types offer AtkText. Without a recorded text the first change after this would
	// only be stored by EmitTextChange and not told.
	if (type == sFieldType || type == sLabelType || type == sPanelType) {
		// Changes from now on are told against this.
		node->shownText = view->AccessibleText();
		int32 start;
		view->GetAccessibleSelection(&start, &node->shownCaret);
		node->textKnown = true;
	}
	AtkObject* object = NewObject(type, node, AtkRoleFor(node->role), parent);
	sObjects.push_back(object);
	return object;
}

// Cells are made when asked for and then reused, so a client sees one object for each cell.
// Neither the view nor the range is checked here: callers check row and column first. The pointer
// returned is borrowed from the map, and callers that hand it out add a reference.
AtkObject* CellObject(AtkObject* table, int32 row, int32 column)
{
	Node* tableNode = NodeOf(table);
	auto key = std::make_pair(row, column);
	auto found = tableNode->cells.find(key);
	if (found != tableNode->cells.end())
		return found->second;
	Node* node = new Node;
	node->kind = kCellNode;
	node->window = tableNode->window;
	node->view = tableNode->view;
	node->table = table;
	g_object_ref(table);
	node->row = row;
	node->column = column;
	AtkObject* cell = NewObject(sCellType, node, ATK_ROLE_TABLE_CELL, table);
	tableNode->cells[key] = cell;
	return cell;
}

AtkRole AtkRoleForItem(accessible_role role)
{
	switch (role) {
		case B_ACCESSIBLE_MENU: return ATK_ROLE_MENU;
		case B_ACCESSIBLE_SEPARATOR: return ATK_ROLE_SEPARATOR;
		default: return ATK_ROLE_MENU_ITEM;
	}
}

// With the window locked. owner: the view's object; parent: the item's.
AtkObject* ItemObject(AtkObject* owner, AtkObject* parent, const std::vector<int32>& path,
	BView* view)
{
	// Items of every depth sit in the view object's map under their full path, while their ATK
	// parent follows the menu. For {1, 0} the owner is the view's object and the parent is the
	// item {1}.
	Node* ownerNode = NodeOf(owner);
	auto found = ownerNode->items.find(path);
	if (found != ownerNode->items.end())
		return found->second;
	accessible_item item;
	// No object is made for a path the view does not know, so callers must expect null.
	if (!view->GetAccessibleItem(path, &item))
		return nullptr;
	Node* node = new Node;
	node->kind = kItemNode;
	node->window = ownerNode->window;
	node->view = ownerNode->view;
	node->table = owner;
	g_object_ref(owner);
	node->path = path;
	node->role = item.role;
	AtkObject* object = NewObject(sItemType, node, AtkRoleForItem(item.role), parent);
	ownerNode->items[path] = object;
	return object;
}

void MakeDefunct(AtkObject* object)
{
	Node* node = NodeOf(object);
	// A second call does nothing, so the state change is told once however the object is reached.
	if (node->defunct)
		return;
	// Set before anything is emitted: a listener that reads the object back during the signals
	// below already finds it gone.
	node->defunct = true;
	// Cells and items go before their owner. The map's reference is dropped after the notice, so
	// each object is still alive while it is being told of.
	for (auto& [key, cell] : node->cells) {
		MakeDefunct(cell);
		g_object_unref(cell);
	}
	node->cells.clear();
	for (auto& [key, item] : node->items) {
		MakeDefunct(item);
		g_object_unref(item);
	}
	node->items.clear();
	if (sFocus == object)
		sFocus = nullptr;
	atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

// The view's children as the bridge shows them: the shown ones.
std::vector<BView*> ShownChildren(BView* view)
{
	// Child numbers count shown views only. With children A, B (hidden) and C, C has index 1.
	// GetNChildren, ViewChild and GetIndexInParent must all count through here, or a client would
	// get one child's number and another child's object.
	std::vector<BView*> children;
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (!child->IsHidden())
			children.push_back(child);
	}
	return children;
}

std::vector<BView*> ShownChildren(BWindow* window)
{
	std::vector<BView*> children;
	for (int32 i = 0; i < window->CountChildren(); i++) {
		BView* child = window->ChildAt(i);
		if (!child->IsHidden())
			children.push_back(child);
	}
	return children;
}

// ---- AtkObject ----

const gchar* GetName(AtkObject* object)
{
	Node* node = NodeOf(object);
	if (node == nullptr)
		return nullptr;
	// The string returned stays valid until the next call for the same object. If the window is
	// busy the node's name is left alone, so the client gets the last known one instead of an
	// empty one.
	switch (node->kind) {
		case kRootNode: node->name = sAppName; break;
		case kWindowNode:
			WithWindow(node->window, [&](BWindow* window) { node->name = window->Title(); });
			break;
		case kViewNode:
			WithView(node, [&](BView* view) {
				node->name = view->AccessibleName();
				// A plain view that draws text (the about window's) is
				// named by it.
				if (node->name.empty() && node->role == B_ACCESSIBLE_PANEL)
					node->name = view->AccessibleText();
			});
			break;
		case kCellNode:
			WithView(node, [&](BView* view) {
				node->name = view->AccessibleCellText(node->row, node->column);
			});
			break;
		case kItemNode:
			WithView(node, [&](BView* view) {
				accessible_item item;
				if (view->GetAccessibleItem(node->path, &item))
					node->name = item.name;
			});
			break;
	}
	return node->name.c_str();
}

gint GetNChildren(AtkObject* object)
{
	Node* node = NodeOf(object);
	gint count = 0;
	switch (node->kind) {
		case kRootNode: count = (gint)AccessibleWindows().size(); break;
		case kWindowNode:
			WithWindow(node->window,
				[&](BWindow* window) { count = (gint)ShownChildren(window).size(); });
			break;
		case kViewNode:
			WithView(node, [&](BView* view) {
				// A table's children are its cells and nothing else: 3 rows of 4 columns make 12.
				// Other views count their items and their shown child views together.
				if (node->role == B_ACCESSIBLE_TABLE)
					count = view->CountAccessibleRows() * view->CountAccessibleColumns();
				else
					count = view->CountAccessibleItems({}) + (gint)ShownChildren(view).size();
			});
			break;
		case kItemNode:
			WithView(node, [&](BView* view) { count = view->CountAccessibleItems(node->path); });
			break;
		case kCellNode: break;
	}
	return count;
}

// With the window locked: a table's cells, else the view's items, then its
// shown children.
AtkObject* ViewChild(AtkObject* object, BView* view, gint index)
{
	if (NodeOf(object)->role == B_ACCESSIBLE_TABLE) {
		int32 columns = view->CountAccessibleColumns();
		// Cells are numbered row by row. With 3 columns, index 7 is row 2, column 1. The test for
		// columns comes first because the division needs it.
		if (columns > 0 && index >= 0 && index < view->CountAccessibleRows() * columns)
			return CellObject(object, index / columns, index % columns);
		return nullptr;
	}
	int32 items = view->CountAccessibleItems({});
	if (index >= 0 && index < items)
		return ItemObject(object, object, {index}, view);
	std::vector<BView*> children = ShownChildren(view);
	// Child views are numbered after the items: with 5 items, index 6 is the second shown child.
	if (index >= items && index - items < (gint)children.size())
		return ObjectForView(children[index - items]);
	return nullptr;
}

AtkObject* RefChild(AtkObject* object, gint index)
{
	Node* node = NodeOf(object);
	AtkObject* child = nullptr;
	switch (node->kind) {
		case kRootNode: {
			// A list of messengers, taken with no window locked. A window that closes meanwhile
			// fails in WithWindow and the answer is null.
			std::vector<BMessenger> windows = AccessibleWindows();
			if (index >= 0 && index < (gint)windows.size())
				WithWindow(windows[index],
					[&](BWindow* window) { child = ObjectForWindow(window); });
			break;
		}
		case kWindowNode:
			WithWindow(node->window, [&](BWindow* window) {
				std::vector<BView*> children = ShownChildren(window);
				if (index >= 0 && index < (gint)children.size())
					child = ObjectForView(children[index]);
			});
			break;
		case kViewNode:
			WithView(node, [&](BView* view) { child = ViewChild(object, view, index); });
			break;
		case kItemNode:
			WithView(node, [&](BView* view) {
				if (index < 0 || index >= view->CountAccessibleItems(node->path))
					return;
				// The child's path is this item's path with the index added. The object is made in
				// the owner view's map, with this item as its parent.
				std::vector<int32> path = node->path;
				path.push_back(index);
				child = ItemObject(node->table, object, path, view);
			});
			break;
		case kCellNode: break;
	}
	// ATK expects a reference of the caller's own, while the pointers gathered above belong to
	// sObjects or to an owner's map.
	return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint GetIndexInParent(AtkObject* object)
{
	// Must stay the reverse of RefChild, numbering included. The answer is -1 for the root, for a
	// hidden view and when the window cannot be read.
	Node* node = NodeOf(object);
	gint index = -1;
	switch (node->kind) {
		case kRootNode: break;
		case kWindowNode: {
			std::vector<BMessenger> windows = AccessibleWindows();
			auto found = std::find(windows.begin(), windows.end(), node->window);
			if (found != windows.end())
				index = (gint)(found - windows.begin());
			break;
		}
		case kViewNode:
			WithView(node, [&](BView* view) {
				std::vector<BView*> siblings = view->Parent() != nullptr
					? ShownChildren(view->Parent())
					: ShownChildren(view->Window());
				auto found = std::find(siblings.begin(), siblings.end(), view);
				// The parent's items come before its child views, as in ViewChild, so with 5 items
				// the second shown child gets 6.
				int32 items = view->Parent() != nullptr ? view->Parent()->CountAccessibleItems({})
														: 0;
				if (found != siblings.end())
					index = items + (gint)(found - siblings.begin());
			});
			break;
		case kItemNode: index = node->path.back(); break;
		case kCellNode:
			WithView(node, [&](BView* view) {
				// The same row by row count as in ViewChild: row 2, column 1 of 3 columns gives 7.
				index = node->row * view->CountAccessibleColumns() + node->column;
			});
			break;
	}
	return index;
}

void AddWindowStates(AtkStateSet* set, BWindow* window)
{
	atk_state_set_add_state(set, ATK_STATE_ENABLED);
	atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
	if (!window->IsHidden()) {
		atk_state_set_add_state(set, ATK_STATE_VISIBLE);
		atk_state_set_add_state(set, ATK_STATE_SHOWING);
	}
	if (window->IsActive())
		atk_state_set_add_state(set, ATK_STATE_ACTIVE);
	if (window->IsModal())
		atk_state_set_add_state(set, ATK_STATE_MODAL);
}

void AddViewStates(AtkStateSet* set, const Node* node, BView* view)
{
	uint32 states = view->AccessibleStates();
	auto add = [set](bool on, AtkStateType state) {
		if (on)
			atk_state_set_add_state(set, state);
	};
	// Both ATK states follow this one flag, and ViewChanged notifies both together when it
	// changes.
	bool enabled = (states & B_ACCESSIBLE_ENABLED) != 0;
	add(enabled, ATK_STATE_ENABLED);
	add(enabled, ATK_STATE_SENSITIVE);
	add(!view->IsHidden(), ATK_STATE_VISIBLE);
	// A view that is not hidden itself can still sit in a hidden window. It is then visible in
	// ATK's sense but not showing.
	add(!view->IsHidden() && !view->Window()->IsHidden(), ATK_STATE_SHOWING);
	add((states & B_ACCESSIBLE_FOCUSABLE) != 0, ATK_STATE_FOCUSABLE);
	add(view->IsFocus(), ATK_STATE_FOCUSED);
	add((states & B_ACCESSIBLE_EDITABLE) != 0, ATK_STATE_EDITABLE);
	add(node->role == B_ACCESSIBLE_TEXT_FIELD, ATK_STATE_SINGLE_LINE);
	add((states & B_ACCESSIBLE_DEFAULT) != 0, ATK_STATE_DEFAULT);
	add((states & B_ACCESSIBLE_MULTISELECTABLE) != 0, ATK_STATE_MULTISELECTABLE);
	// Tells clients not to walk or cache the children, which matters for long lists. The current
	// cell is announced through "active-descendant-changed" instead.
	add(node->role == B_ACCESSIBLE_TABLE, ATK_STATE_MANAGES_DESCENDANTS);
}

void AddCellStates(AtkStateSet* set, const Node* node, BView* view)
{
	for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE,
			 ATK_STATE_SHOWING, ATK_STATE_SELECTABLE, ATK_STATE_FOCUSABLE, ATK_STATE_TRANSIENT})
		atk_state_set_add_state(set, state);
	if (view->IsAccessibleRowSelected(node->row))
		atk_state_set_add_state(set, ATK_STATE_SELECTED);
	// Every cell of the cursor row answers as focused, though the events name just the one in
	// column 0.
	if (view->IsFocus() && view->AccessibleCursorRow() == node->row)
		atk_state_set_add_state(set, ATK_STATE_FOCUSED);
}

void AddItemStates(AtkStateSet* set, const Node* node, BView* view)
{
	accessible_item item;
	if (!view->GetAccessibleItem(node->path, &item))
		return;
	if (item.enabled) {
		atk_state_set_add_state(set, ATK_STATE_ENABLED);
		atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
	}
	atk_state_set_add_state(set, ATK_STATE_VISIBLE);
	// A path of one step lies in the view itself. Deeper items are visible but are not reported as
	// showing.
	if (node->path.size() == 1)
		atk_state_set_add_state(set, ATK_STATE_SHOWING);
	if (item.marked)
		atk_state_set_add_state(set, ATK_STATE_CHECKED);
	atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
}

AtkStateSet* RefStateSet(AtkObject* object)
{
	AtkStateSet* set = atk_state_set_new();
	Node* node = NodeOf(object);
	// Stays true for the root, which has no view to read and so returns an empty set rather than a
	// defunct one.
	bool found = true;
	if (node == nullptr || node->defunct)
		found = false;
	else if (node->kind == kWindowNode)
		found = WithWindow(node->window, [&](BWindow* window) { AddWindowStates(set, window); });
	else if (node->kind == kViewNode)
		found = WithView(node, [&](BView* view) { AddViewStates(set, node, view); });
	else if (node->kind == kCellNode)
		found = WithView(node, [&](BView* view) { AddCellStates(set, node, view); });
	else if (node->kind == kItemNode)
		found = WithView(node, [&](BView* view) { AddItemStates(set, node, view); });
	// A window that stays busy past the wait ends up here as well, so this state can be passing.
	// It does not set the node's own defunct flag.
	if (!found)
		atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
	return set;
}

AtkAttributeSet* GetAttributes(AtkObject* object)
{
	// The list, the entries and both strings come from GLib's allocator, because the caller frees
	// them all with atk_attribute_set_free.
	AtkAttributeSet* attributes = nullptr;
	auto add = [&](const char* name, const char* value) {
		auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
		attribute->name = g_strdup(name);
		attribute->value = g_strdup(value);
		attributes = g_slist_append(attributes, attribute);
	};
	Node* node = NodeOf(object);
	if (node != nullptr && node->kind == kViewNode) {
		WithView(node, [&](BView* view) {
			// Marks the view as a live region: screen readers may speak its changes without the
			// focus being there, and "polite" lets them finish what they are saying first.
			if ((view->AccessibleStates() & B_ACCESSIBLE_LIVE) != 0) {
				add("live", "polite");
				add("container-live", "polite");
			}
		});
	}
	add("toolkit", "kit");
	return attributes;
}

void Finalize(GObject* object)
{
	Node* node = NodeOf(object);
	if (node != nullptr) {
		for (auto& [key, cell] : node->cells)
			g_object_unref(cell);
		for (auto& [key, item] : node->items)
			g_object_unref(item);
		// Gives back the reference on the owner that CellObject or ItemObject took.
		if (node->table != nullptr)
			g_object_unref(node->table);
		delete node;
		reinterpret_cast<KitAccessible*>(object)->node = nullptr;
	}
	// Names ATK's own class instead of asking for the object's parent class. For a button the
	// parent is KitAccessible, whose finalize is this very function, and the call would never end.
	G_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->finalize(object);
}

// Runs for sBaseType alone. GObject copies the parent's class structure into each derived type, so
// all the kinds share these methods and tell themselves apart by node->kind.
void BaseClassInit(gpointer klass, gpointer)
{
	AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
	atk->get_name = GetName;
	atk->get_n_children = GetNChildren;
	atk->ref_child = RefChild;
	atk->get_index_in_parent = GetIndexInParent;
	atk->ref_state_set = RefStateSet;
	atk->get_attributes = GetAttributes;
	G_OBJECT_CLASS(klass)->finalize = Finalize;
}

// ---- AtkAction (buttons; fields: "activate" sends as Enter does) ----

gint ActionCount(AtkAction* action)
{
	Node* node = NodeOf(action);
	gint count = 0;
	// Answered from the role recorded when the item was made, without locking the window. Submenus
	// and separators have no action.
	if (node->kind == kItemNode)
		return node->role == B_ACCESSIBLE_MENU_ITEM ? 1 : 0;
	WithView(node, [&](BView* view) { count = view->CountAccessibleActions(); });
	return count;
}

gboolean DoAction(AtkAction* action, gint index)
{
	Node* node = NodeOf(action);
	// Checks the index against what the view offers now, so a button whose window is busy counts 0
	// actions and nothing is posted.
	gint count = ActionCount(action);
	if (index < 0 || index >= count)
		return FALSE;
	BMessage request(_KIT_ACCESSIBLE_REQUEST_);
	if (node->kind == kItemNode) {
		request.AddInt32("kit:request", kAccessibleItemAction);
		// Values added under one name form an array in the order they were added, so {2, 0}
		// arrives as two "path" entries, outermost first.
		for (int32 step : node->path)
			request.AddInt32("path", step);
	} else {
		request.AddInt32("kit:request", kAccessibleDoAction);
		request.AddInt32("index", index);
	}
	Post(node, &request);
	return TRUE;
}

const gchar* ActionName(AtkAction* action, gint index)
{
	if (NodeOf(action)->kind == kItemNode)
		return index == 0 ? "click" : nullptr;
	const char* name = nullptr;
	WithView(NodeOf(action), [&](BView* view) { name = view->AccessibleActionName(index); });
	// The views' action names are literals.
	return name;
}

// ATK's form: "mnemonic;sequence;shortcut", the shortcut as "<Alt>q".
const gchar* ActionKeybinding(AtkAction* action, gint index)
{
	Node* node = NodeOf(action);
	if (node->kind != kItemNode || index != 0)
		return nullptr;
	accessible_item item;
	WithView(node, [&](BView* view) { view->GetAccessibleItem(node->path, &item); });
	if (item.shortcut.empty())
		return nullptr;
	std::string& binding = node->keybinding;
	// The mnemonic and the sequence stay empty, and the shortcut is the third field.
	binding.assign(";;");
	size_t start = 0, plus;
	// Each part before a '+' becomes a modifier: "Ctrl+Shift+S" gives ";;<Ctrl><Shift>s". A '+'
	// that ends the string is the key itself and is not split on, so "Ctrl++" gives ";;<Ctrl>+".
	while ((plus = item.shortcut.find('+', start)) != std::string::npos
		&& plus + 1 < item.shortcut.size()) {
		binding.append(1, '<').append(item.shortcut, start, plus - start).append(1, '>');
		start = plus + 1;
	}
	gchar* key = g_ascii_strdown(item.shortcut.c_str() + start, -1);
	binding.append(key);
	g_free(key);
	return binding.c_str();
}

void ActionInit(gpointer iface, gpointer)
{
	auto* action = static_cast<AtkActionIface*>(iface);
	action->get_n_actions = ActionCount;
	action->do_action = DoAction;
	action->get_name = ActionName;
	action->get_keybinding = ActionKeybinding;
}

// ---- AtkText (labels, fields, cells) ----

std::string TextOf(Node* node)
{
	// Stays empty when the view cannot be read. Callers take one copy and work out all their
	// offsets on it, so a change in the view between two steps cannot mix two texts.
	std::string text;
	WithView(node, [&](BView* view) {
		text = node->kind == kCellNode ? view->AccessibleCellText(node->row, node->column)
									   : view->AccessibleText();
	});
	return text;
}

gchar* GetText(AtkText* object, gint start, gint end)
{
	std::string text = TextOf(NodeOf(object));
	int32 from = BytesOf(text, start);
	// A negative end means the rest of the text, and a range that runs backwards gives an empty
	// string. From "aéb", 1 to 2 covers bytes 1 to 3, the é.
	int32 to = end < 0 ? (int32)text.size() : BytesOf(text, end);
	if (to < from)
		to = from;
	return g_strndup(text.c_str() + from, to - from);
}

gint GetCharacterCount(AtkText* object)
{
	std::string text = TextOf(NodeOf(object));
	return (gint)g_utf8_strlen(text.c_str(), (gssize)text.size());
}

gunichar GetCharacterAtOffset(AtkText* object, gint offset)
{
	std::string text = TextOf(NodeOf(object));
	int32 at = BytesOf(text, offset);
	return at < (int32)text.size() ? g_utf8_get_char(text.c_str() + at) : 0;
}

gint GetCaretOffset(AtkText* object)
{
	Node* node = NodeOf(object);
	gint caret = -1;
	WithView(node, [&](BView* view) {
		int32 start, end;
		view->GetAccessibleSelection(&start, &end);
		// The end of the selection serves as the caret. The offset is converted while the window
		// is still locked, so it belongs to the text it is counted in.
		if (end >= 0)
			caret = CharsOf(view->AccessibleText(), end);
	});
	return caret;
}

gint GetNSelections(AtkText* object)
{
	gint count = 0;
	WithView(NodeOf(object), [&](BView* view) {
		int32 start, end;
		view->GetAccessibleSelection(&start, &end);
		// There is one selection at most. A bare caret, where start equals end, counts as none.
		count = start >= 0 && end > start ? 1 : 0;
	});
	return count;
}

gchar* GetSelection(AtkText* object, gint index, gint* startOffset, gint* endOffset)
{
	*startOffset = *endOffset = 0;
	std::string selected;
	WithView(NodeOf(object), [&](BView* view) {
		int32 start, end;
		view->GetAccessibleSelection(&start, &end);
		if (index != 0 || start < 0 || end <= start)
			return;
		std::string text = view->AccessibleText();
		*startOffset = CharsOf(text, start);
		*endOffset = CharsOf(text, end);
		// The views' offsets are bytes and cut the text directly, while the two handed out above
		// are characters.
		selected = text.substr(start, end - start);
	});
	return g_strdup(selected.c_str());
}

gchar* GetStringAtOffset(AtkText* object, gint offset, AtkTextGranularity granularity,
	gint* startOffset, gint* endOffset)
{
	// One line of text: a line (or more) is all of it; less is a character.
	std::string text = TextOf(NodeOf(object));
	gint length = (gint)g_utf8_strlen(text.c_str(), (gssize)text.size());
	// At the end of the text both offsets equal the length and the string is empty. On "aéb",
	// offset 1 gives 1 and 2 with "é".
	if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
		*startOffset = std::clamp(offset, 0, length);
		*endOffset = std::min(*startOffset + 1, length);
	} else {
		*startOffset = 0;
		*endOffset = length;
	}
	int32 from = BytesOf(text, *startOffset);
	int32 to = BytesOf(text, *endOffset);
	return g_strndup(text.c_str() + from, to - from);
}

void TextInit(gpointer iface, gpointer)
{
	auto* text = static_cast<AtkTextIface*>(iface);
	text->get_text = GetText;
	text->get_character_count = GetCharacterCount;
	text->get_character_at_offset = GetCharacterAtOffset;
	text->get_caret_offset = GetCaretOffset;
	text->get_n_selections = GetNSelections;
	text->get_selection = GetSelection;
	text->get_string_at_offset = GetStringAtOffset;
}

// ---- AtkEditableText (fields): the new text goes to the view as a request ----

void RequestText(Node* node, const std::string& text)
{
	// The view always gets its whole new text. InsertText and DeleteText work out the edited text
	// here and send all of it, not the difference.
	BMessage request(_KIT_ACCESSIBLE_REQUEST_);
	request.AddInt32("kit:request", kAccessibleSetText);
	request.AddString("text", text.c_str());
	Post(node, &request);
}

void SetTextContents(AtkEditableText* object, const gchar* string)
{
	RequestText(NodeOf(object), string != nullptr ? string : "");
}

void InsertText(AtkEditableText* object, const gchar* string, gint length, gint* position)
{
	Node* node = NodeOf(object);
	std::string text = TextOf(node);
	if (string == nullptr)
		return;
	// ATK gives length in bytes but position in characters, hence the conversion just for the
	// second. Adding "é" to "ab" at 1 makes "aéb" and moves position to 2.
	std::string added = length < 0 ? std::string(string) : std::string(string, length);
	int32 at = BytesOf(text, *position);
	text.insert(at, added);
	*position += (gint)g_utf8_strlen(added.c_str(), (gssize)added.size());
	RequestText(node, text);
}

void DeleteText(AtkEditableText* object, gint start, gint end)
{
	Node* node = NodeOf(object);
	std::string text = TextOf(node);
	int32 from = BytesOf(text, start);
	int32 to = end < 0 ? (int32)text.size() : BytesOf(text, end);
	// An empty or backwards range changes nothing, so the view is not bothered with a request.
	if (to <= from)
		return;
	text.erase(from, to - from);
	RequestText(node, text);
}

void EditableTextInit(gpointer iface, gpointer)
{
	auto* editable = static_cast<AtkEditableTextIface*>(iface);
	editable->set_text_contents = SetTextContents;
	editable->insert_text = InsertText;
	editable->delete_text = DeleteText;
}

// ---- AtkTable and AtkSelection (lists): rows select, cells tell ----

gint TableRows(AtkTable* table)
{
	gint rows = 0;
	WithView(NodeOf(table), [&](BView* view) { rows = view->CountAccessibleRows(); });
	return rows;
}

gint TableColumns(AtkTable* table)
{
	gint columns = 0;
	WithView(NodeOf(table), [&](BView* view) { columns = view->CountAccessibleColumns(); });
	return columns;
}

AtkObject* TableRefAt(AtkTable* table, gint row, gint column)
{
	// The zeros make every cell out of range if the view cannot be read. CellObject does not
	// check, so the test below has to come before it.
	gint rows = 0, columns = 0;
	WithView(NodeOf(table), [&](BView* view) {
		rows = view->CountAccessibleRows();
		columns = view->CountAccessibleColumns();
	});
	if (row < 0 || row >= rows || column < 0 || column >= columns)
		return nullptr;
	return ATK_OBJECT(g_object_ref(CellObject(ATK_OBJECT(table), row, column)));
}

gint TableIndexAt(AtkTable* table, gint row, gint column)
{
	return row * TableColumns(table) + column;
}

gint TableRowAtIndex(AtkTable* table, gint index)
{
	gint columns = TableColumns(table);
	// Guards the division, and also covers a view that could not be read, which counts 0 columns.
	return columns > 0 ? index / columns : -1;
}

gint TableColumnAtIndex(AtkTable* table, gint index)
{
	gint columns = TableColumns(table);
	return columns > 0 ? index % columns : -1;
}

const gchar* TableColumnDescription(AtkTable* table, gint column)
{
	Node* node = NodeOf(table);
	// Kept in the node because ATK wants a pointer it does not free. It holds until the next
	// column is asked for.
	WithView(node, [&](BView* view) { node->columnTitle = view->AccessibleColumnTitle(column); });
	return node->columnTitle.c_str();
}

gboolean TableIsRowSelected(AtkTable* table, gint row)
{
	bool selected = false;
	WithView(NodeOf(table), [&](BView* view) { selected = view->IsAccessibleRowSelected(row); });
	return selected;
}

gboolean TableIsSelected(AtkTable* table, gint row, gint) { return TableIsRowSelected(table, row); }

// Row numbers in rising order, all read under one lock so that they belong together. It asks the
// view about each row, so the cost grows with the length of the list.
std::vector<gint> SelectedRows(Node* node)
{
	std::vector<gint> rows;
	WithView(node, [&](BView* view) {
		int32 count = view->CountAccessibleRows();
		for (int32 row = 0; row < count; row++) {
			if (view->IsAccessibleRowSelected(row))
				rows.push_back(row);
		}
	});
	return rows;
}

gint TableSelectedRows(AtkTable* table, gint** selected)
{
	std::vector<gint> rows = SelectedRows(NodeOf(table));
	// Room for one entry is taken even when no row is selected, so the caller gets a pointer it
	// can pass to g_free rather than null.
	if (selected != nullptr) {
		*selected = static_cast<gint*>(g_malloc(sizeof(gint) * std::max<size_t>(rows.size(), 1)));
		std::copy(rows.begin(), rows.end(), *selected);
	}
	return (gint)rows.size();
}

// Both ways of adding a row pass select and extend as true, and both ways of removing one pass
// them as false.
void RequestRow(Node* node, gint row, bool select, bool extend)
{
	BMessage request(_KIT_ACCESSIBLE_REQUEST_);
	request.AddInt32("kit:request", kAccessibleSelectRow);
	request.AddInt32("index", row);
	request.AddBool("select", select);
	request.AddBool("extend", extend);
	Post(node, &request);
}

gboolean TableAddRowSelection(AtkTable* table, gint row)
{
	RequestRow(NodeOf(table), row, true, true);
	return TRUE;
}

gboolean TableRemoveRowSelection(AtkTable* table, gint row)
{
	RequestRow(NodeOf(table), row, false, false);
	return TRUE;
}

void TableInit(gpointer iface, gpointer)
{
	auto* table = static_cast<AtkTableIface*>(iface);
	table->ref_at = TableRefAt;
	table->get_index_at = TableIndexAt;
	table->get_row_at_index = TableRowAtIndex;
	table->get_column_at_index = TableColumnAtIndex;
	table->get_n_rows = TableRows;
	table->get_n_columns = TableColumns;
	table->get_column_description = TableColumnDescription;
	table->is_row_selected = TableIsRowSelected;
	table->is_selected = TableIsSelected;
	table->get_selected_rows = TableSelectedRows;
	table->add_row_selection = TableAddRowSelection;
	table->remove_row_selection = TableRemoveRowSelection;
}

// The selection's children are the table's cells; a cell stands for its row.
gboolean SelectionAdd(AtkSelection* selection, gint index)
{
	// Here index is a child's number, so with 3 columns child 7 selects row 2.
	gint row = TableRowAtIndex(ATK_TABLE(selection), index);
	if (row < 0)
		return FALSE;
	RequestRow(NodeOf(selection), row, true, true);
	return TRUE;
}

gboolean SelectionRemove(AtkSelection* selection, gint index)
{
	// Here index counts within the selection, unlike in SelectionAdd: with rows 1, 4 and 6
	// selected, index 1 means row 4.
	std::vector<gint> rows = SelectedRows(NodeOf(selection));
	if (index < 0 || index >= (gint)rows.size())
		return FALSE;
	RequestRow(NodeOf(selection), rows[index], false, false);
	return TRUE;
}

gboolean SelectionClear(AtkSelection* selection)
{
	// The rows are gathered before the first request goes out, so the loop does not depend on how
	// soon the view acts on the messages.
	for (gint row : SelectedRows(NodeOf(selection)))
		RequestRow(NodeOf(selection), row, false, false);
	return TRUE;
}

AtkObject* SelectionRef(AtkSelection* selection, gint index)
{
	std::vector<gint> rows = SelectedRows(NodeOf(selection));
	if (index < 0 || index >= (gint)rows.size())
		return nullptr;
	// A selected row is handed out as its cell in column 0, so the count of the selection is one
	// of rows and not of cells.
	return ATK_OBJECT(g_object_ref(CellObject(ATK_OBJECT(selection), rows[index], 0)));
}

gint SelectionCount(AtkSelection* selection)
{
	return (gint)SelectedRows(NodeOf(selection)).size();
}

gboolean SelectionIsChildSelected(AtkSelection* selection, gint index)
{
	gint row = TableRowAtIndex(ATK_TABLE(selection), index);
	return row >= 0 && TableIsRowSelected(ATK_TABLE(selection), row);
}

gboolean SelectionSelectAll(AtkSelection* selection)
{
	gint rows = TableRows(ATK_TABLE(selection));
	for (gint row = 0; row < rows; row++)
		RequestRow(NodeOf(selection), row, true, true);
	return TRUE;
}

void SelectionInit(gpointer iface, gpointer)
{
	auto* selection = static_cast<AtkSelectionIface*>(iface);
	selection->add_selection = SelectionAdd;
	selection->remove_selection = SelectionRemove;
	selection->clear_selection = SelectionClear;
	selection->ref_selection = SelectionRef;
	selection->get_selection_count = SelectionCount;
	selection->is_child_selected = SelectionIsChildSelected;
	selection->select_all_selection = SelectionSelectAll;
}

// ---- AtkValue (progress and scroll bars) ----

bool ReadValue(AtkValue* object, float* value, float* maximum)
{
	// False when the view has no value or cannot be read. Callers start both numbers at 0, so a
	// view that cannot be read shows as 0.
	bool has = false;
	WithView(NodeOf(object), [&](BView* view) { has = view->GetAccessibleValue(value, maximum); });
	return has;
}

void ValueAndText(AtkValue* object, gdouble* value, gchar** text)
{
	float current = 0, maximum = 0;
	ReadValue(object, &current, &maximum);
	if (value != nullptr)
		*value = current;
	// A null text tells the client there is no wording for the value beyond the number.
	if (text != nullptr)
		*text = nullptr;
}

AtkRange* ValueRange(AtkValue* object)
{
	float current = 0, maximum = 0;
	if (!ReadValue(object, &current, &maximum))
		return nullptr;
	// The caller owns the range. Its lower end of 0 has to agree with MinimumValue, which answers
	// the same question for the older calls.
	return atk_range_new(0, maximum, nullptr);
}

void SetGValue(GValue* out, float value)
{
	// g_value_init wants a GValue filled with zeros. The type is double to match the gdouble of
	// the newer calls, though the views keep floats.
	g_value_init(out, G_TYPE_DOUBLE);
	g_value_set_double(out, value);
}

void CurrentValue(AtkValue* object, GValue* out)
{
	float current = 0, maximum = 0;
	ReadValue(object, &current, &maximum);
	SetGValue(out, current);
}

void MaximumValue(AtkValue* object, GValue* out)
{
	float current = 0, maximum = 0;
	ReadValue(object, &current, &maximum);
	SetGValue(out, maximum);
}

void MinimumValue(AtkValue*, GValue* out) { SetGValue(out, 0); }

void ValueInit(gpointer iface, gpointer)
{
	auto* value = static_cast<AtkValueIface*>(iface);
	value->get_value_and_text = ValueAndText;
	value->get_range = ValueRange;
	// The three older calls are filled in as well, so a client that uses them reads the same
	// numbers. The macros silence the warnings for naming deprecated members.
	G_GNUC_BEGIN_IGNORE_DEPRECATIONS
	value->get_current_value = CurrentValue;
	value->get_maximum_value = MaximumValue;
	value->get_minimum_value = MinimumValue;
	G_GNUC_END_IGNORE_DEPRECATIONS
}

// ---- AtkComponent (windows and views): where they are on the screen ----

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
	AtkCoordType coordinates)
{
	*x = *y = *width = *height = -1;
	// Cells, items and the root offer AtkComponent too, through sBaseType, but match neither
	// branch below. They keep the -1 that ATK uses for unknown.
	Node* node = NodeOf(component);
	BRect frame;
	BPoint windowOrigin;
	bool found = false;
	if (node->kind == kWindowNode) {
		found = WithWindow(node->window, [&](BWindow* window) {
			frame = window->Frame();
			windowOrigin = frame.LeftTop();
		});
	} else if (node->kind == kViewNode) {
		found = WithView(node, [&](BView* view) {
			frame = view->ConvertToScreen(view->Bounds());
			windowOrigin = view->Window()->Frame().LeftTop();
		});
	}
	if (!found)
		return;
	// Both frames are in screen coordinates, so a view at (140, 90) in a window at (100, 50)
	// becomes (40, 40). The added 1 is there because a BRect includes its last pixel: from 0 to 9
	// Width() is 9, but 10 pixels are covered.
	if (coordinates == ATK_XY_WINDOW)
		frame.OffsetBy(-windowOrigin.x, -windowOrigin.y);
	*x = (gint)frame.left;
	*y = (gint)frame.top;
	*width = (gint)frame.Width() + 1;
	*height = (gint)frame.Height() + 1;
}

void ComponentInit(gpointer iface, gpointer)
{
	static_cast<AtkComponentIface*>(iface)->get_extents = GetExtents;
}

// AtkWindow has signals but no methods, so there is nothing to fill in.
void NoInit(gpointer, gpointer) {}

// ---- AtkUtil: the root, and the bridge's listeners as signal hooks ----

struct Listener {
	guint signal;
	gulong hook;
};
std::map<guint, Listener> sListeners;
// Starts at 1 because AddGlobalEventListener returns 0 when it could not hook anything.
guint sNextListener = 1;

AtkObject* GetRoot() { return sRoot; }
const gchar* ToolkitName() { return "kit"; }
const gchar* ToolkitVersion() { return "1.0"; }

// "Toolkit:Type:signal[:detail]", or "window:signal" for AtkWindow's.
guint AddGlobalEventListener(GSignalEmissionHook hook, const gchar* eventType)
{
	// At most four parts. From "Atk:AtkObject:children-changed:add" the second names the type and
	// the third the signal. The first and the detail are not used for the hook.
	gchar** parts = g_strsplit(eventType, ":", 4);
	GType type = 0;
	const char* signal = nullptr;
	if (parts[0] != nullptr && strcmp(parts[0], "window") == 0 && parts[1] != nullptr) {
		type = ATK_TYPE_WINDOW;
		signal = parts[1];
	} else if (parts[0] != nullptr && parts[1] != nullptr && parts[2] != nullptr) {
		type = g_type_from_name(parts[1]);
		signal = parts[2];
	}
	guint id = 0;
	if (type != 0) {
		// Must come before the lookup: a type's signals are registered when its class or interface
		// is first initialised, and until then g_signal_lookup finds nothing.
		gpointer iface = G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : nullptr;
		gpointer klass = G_TYPE_IS_CLASSED(type) ? g_type_class_ref(type) : nullptr;
		guint signalId = g_signal_lookup(signal, type);
		if (signalId != 0) {
			// The 0 hooks the signal for every detail. The copy of the event's name is the hook's
			// data, and GLib frees it when the hook is removed.
			gulong hookId = g_signal_add_emission_hook(signalId, 0, hook, g_strdup(eventType),
				g_free);
			id = sNextListener++;
			sListeners[id] = Listener{signalId, hookId};
		}
		(void)iface;
		(void)klass;   // kept: the types stay alive while hooked
	}
	g_strfreev(parts);
	return id;
}

void RemoveGlobalEventListener(guint id)
{
	auto found = sListeners.find(id);
	if (found == sListeners.end())
		return;
	g_signal_remove_emission_hook(found->second.signal, found->second.hook);
	sListeners.erase(found);
}

// ---- events, from the views' threads to the loop ----

std::mutex sEventsLock;
std::deque<AccessibleEvent> sEvents;
// True while a Drain waits in the loop, so a burst of events is handled by one call. Guarded by
// sEventsLock like the queue.
bool sDrainPosted = false;
// Written by the bridge's thread before sInLoop turns true. StopBridge uses it only after seeing
// sInLoop under the lock.
GMainLoop* sLoop = nullptr;
std::thread* sThread = nullptr;
// Guards the two below: whether the loop runs, and whether the bridge is
// to stop before it does.
std::mutex sStateLock;
bool sInLoop = false;
bool sStopping = false;

void EmitTextChange(AtkObject* object, Node* node, const std::string& text, int32 caret)
{
	if (!node->textKnown) {
		node->shownText = text;
		node->shownCaret = caret;
		node->textKnown = true;
		return;
	}
	// A reference, not a copy: shownText must not be replaced before the removed part has been cut
	// out of it.
	const std::string& old = node->shownText;
	if (text != old) {
		// The changed middle: what is the same at both ends is left out.
		size_t prefix = 0;
		while (prefix < old.size() && prefix < text.size() && old[prefix] == text[prefix])
			prefix++;
		// The comparison is by bytes and can stop inside a character. From "é" to "è" the first
		// byte is equal, so the prefix is 1; stepping back over the continuation byte makes it 0,
		// and the whole character counts as changed.
		while (prefix > 0 && (old[prefix] & 0xc0) == 0x80)
			prefix--;
		size_t suffix = 0;
		// The suffix may not reach into the prefix. From "aa" to "aaa" the prefix is 2, which
		// leaves nothing of the old text for a suffix, and the change is one "a" added at 2.
		while (suffix < old.size() - prefix && suffix < text.size() - prefix
			&& old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
			suffix++;
		while (suffix > 0 && (text[text.size() - suffix] & 0xc0) == 0x80)
			suffix--;
		// Both signals use this position, the removal first. From "hello" to "help" the prefix is
		// 3: "lo" is removed at 3, then "p" is inserted at 3.
		gint position = CharsOf(old, (int32)prefix);
		std::string removed = old.substr(prefix, old.size() - prefix - suffix);
		std::string added = text.substr(prefix, text.size() - prefix - suffix);
		if (!removed.empty()) {
			g_signal_emit_by_name(object, "text-remove", position,
				(gint)g_utf8_strlen(removed.c_str(), -1), removed.c_str());
		}
		if (!added.empty()) {
			g_signal_emit_by_name(object, "text-insert", position,
				(gint)g_utf8_strlen(added.c_str(), -1), added.c_str());
		}
		node->shownText = text;
	}
	// Told after the text signals, so the offset fits the text the client has by then. A caller
	// without a caret passes -1, and the recorded one stays.
	if (caret >= 0 && caret != node->shownCaret) {
		node->shownCaret = caret;
		g_signal_emit_by_name(object, "text-caret-moved", CharsOf(text, caret));
	}
}

void SetFocus(AtkObject* object)
{
	// The old object is told it lost the focus before the new one hears it gained it. Focus moving
	// to the same object again tells nothing.
	if (object == sFocus)
		return;
	if (sFocus != nullptr)
		atk_object_notify_state_change(sFocus, ATK_STATE_FOCUSED, FALSE);
	sFocus = object;
	if (object != nullptr)
		atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
}

// The table's cursor row as its focused cell.
void UpdateCursor(AtkObject* table, BView* view)
{
	Node* node = NodeOf(table);
	int32 row = view->AccessibleCursorRow();
	// With no columns there is no cell to name. The row is then not recorded either, so it can
	// still be announced once there are columns.
	if (row == node->cursorRow || view->CountAccessibleColumns() == 0)
		return;
	// Recorded even when it is -1, so that a cursor which later returns to the same row is
	// announced again.
	node->cursorRow = row;
	if (row < 0)
		return;
	AtkObject* cell = CellObject(table, row, 0);
	g_signal_emit_by_name(table, "active-descendant-changed", cell);
	if (view->IsFocus())
		atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
}

void RowsAdded(AtkObject* table, int32 index, int32 count)
{
	Node* node = NodeOf(table);
	// A new map is built because the keys of a map cannot change in place. The references move
	// over with the pointers. With one row added at 2, a cell of row 3 becomes row 4 and row 1
	// stays.
	std::map<std::pair<int32, int32>, AtkObject*> moved;
	for (auto& [key, cell] : node->cells) {
		int32 row = key.first >= index ? key.first + count : key.first;
		NodeOf(cell)->row = row;
		moved[{row, key.second}] = cell;
	}
	node->cells.swap(moved);
	// Moved along with the rows, so that the next selection event does not take the renumbering
	// for a move of the cursor. A cursor of -1 is not touched.
	if (node->cursorRow >= index)
		node->cursorRow += count;
	g_signal_emit_by_name(table, "row-inserted", index, count);
}

void RowsRemoved(AtkObject* table, int32 index, int32 count)
{
	Node* node = NodeOf(table);
	std::map<std::pair<int32, int32>, AtkObject*> kept;
	for (auto& [key, cell] : node->cells) {
		// With 3 rows removed at 2, cells of rows 2 to 4 are retired and row 6 becomes row 3. The
		// cursor below follows the same rule, with -1 if its own row went.
		if (key.first >= index && key.first < index + count) {
			MakeDefunct(cell);
			g_object_unref(cell);
			continue;
		}
		int32 row = key.first >= index + count ? key.first - count : key.first;
		NodeOf(cell)->row = row;
		kept[{row, key.second}] = cell;
	}
	node->cells.swap(kept);
	if (node->cursorRow >= index)
		node->cursorRow = node->cursorRow < index + count ? -1 : node->cursorRow - count;
	g_signal_emit_by_name(table, "row-deleted", index, count);
}

void RowsReset(AtkObject* table)
{
	Node* node = NodeOf(table);
	for (auto& [key, cell] : node->cells) {
		MakeDefunct(cell);
		g_object_unref(cell);
	}
	node->cells.clear();
	// Forgotten so that the next selection event announces the cursor again, even on the same row
	// number.
	node->cursorRow = -1;
	g_signal_emit_by_name(table, "model-changed");
}

void WindowShown(const AccessibleEvent& event)
{
	AtkObject* object = nullptr;
	WithWindow(event.window, [&](BWindow* window) { object = ObjectForWindow(window); });
	if (object == nullptr)
		return;
	g_signal_emit_by_name(sRoot, "children-changed::add", GetIndexInParent(object), object);
	g_signal_emit_by_name(object, "create");
}

void WindowActivated(const AccessibleEvent& event)
{
	AtkObject* object = nullptr;
	bool active = false;
	WithWindow(event.window, [&](BWindow* window) {
		object = ObjectForWindow(window);
		// Read now rather than taken from the event, so an event that waited in the queue reports
		// the window's present state.
		active = window->IsActive();
	});
	if (object == nullptr)
		return;
	atk_object_notify_state_change(object, ATK_STATE_ACTIVE, active);
	g_signal_emit_by_name(object, active ? "activate" : "deactivate");
}

void WindowHidden(const AccessibleEvent& event)
{
	AtkObject* window = FindObject(event.window);
	if (window == nullptr)
		return;
	// Both signals go out while the window's object is still whole and listed; the clean-up comes
	// after.
	g_signal_emit_by_name(window, "destroy");
	g_signal_emit_by_name(sRoot, "children-changed::remove", -1, window);
	// Its objects go with it; shown again, it is made anew.
	std::vector<AtkObject*> gone;
	// The views' nodes carry the window's messenger, so this takes the window and all its views.
	// They leave sObjects before any is made defunct, so FindObject no longer returns them while
	// the signals are sent.
	std::erase_if(sObjects, [&](AtkObject* object) {
		if (NodeOf(object)->window == event.window) {
			gone.push_back(object);
			return true;
		}
		return false;
	});
	for (AtkObject* object : gone) {
		MakeDefunct(object);
		g_object_unref(object);
	}
}

void FocusChanged(const AccessibleEvent& event)
{
	AtkObject* focus = nullptr;
	AtkObject* cell = nullptr;
	// A stand-alone node with nothing but the messenger, so that WithView can lock the view before
	// it has an object.
	Node probe;
	probe.view = event.view;
	WithView(&probe, [&](BView* view) {
		focus = ObjectForView(view);
		if (NodeOf(focus)->role != B_ACCESSIBLE_TABLE)
			return;
		int32 row = view->AccessibleCursorRow();
		if (row >= 0 && view->CountAccessibleColumns() > 0)
			cell = CellObject(focus, row, 0);
	});
	if (focus != nullptr)
		SetFocus(focus);
	if (cell != nullptr) {
		// Sent each time a table takes the focus, even if the cursor has not moved, so a client
		// learns which row it has landed on. The table's cursorRow is left alone.
		g_signal_emit_by_name(focus, "active-descendant-changed", cell);
		atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
	}
}

void TextChanged(AtkObject* object, Node* node)
{
	std::string text;
	int32 caret = -1;
	bool found = WithView(node, [&](BView* view) {
		text = view->AccessibleText();
		int32 start;
		view->GetAccessibleSelection(&start, &caret);
	});
	// If the read failed, the empty text must not be compared: it would be told as the whole text
	// having been removed.
	if (found)
		EmitTextChange(object, node, text, caret);
}

// A view's change: for the objects asked for so far (and the focus, which
// makes its object).
void ViewChanged(const AccessibleEvent& event)
{
	// Without an object no client has met this view, so there is nothing to report. Past this
	// test, object and node are null for a focus event only.
	AtkObject* object = FindObject(event.view);
	if (object == nullptr && event.what != kAccessibleFocus)
		return;
	Node* node = object != nullptr ? NodeOf(object) : nullptr;
	switch (event.what) {
		case kAccessibleFocus: FocusChanged(event); break;
		case kAccessibleText: TextChanged(object, node); break;
		case kAccessibleName: {
			g_object_notify(G_OBJECT(object), "accessible-name");
			// For labels and plain views the drawn text may have changed with the name. The -1
			// leaves the caret out of it.
			if (node->role == B_ACCESSIBLE_LABEL || node->role == B_ACCESSIBLE_PANEL) {
				std::string text;
				if (WithView(node, [&](BView* view) { text = view->AccessibleText(); }))
					EmitTextChange(object, node, text, -1);
			}
			break;
		}
		case kAccessibleValue: {
			float value = 0, maximum = 0;
			ReadValue(ATK_VALUE(object), &value, &maximum);
			g_object_notify(G_OBJECT(object), "accessible-value");
			g_signal_emit_by_name(object, "value-changed", (gdouble)value, (const gchar*)nullptr);
			g_object_notify(G_OBJECT(object), "accessible-name");
			break;
		}
		case kAccessibleStates: {
			bool enabled = false;
			WithView(node, [&](BView* view) {
				enabled = (view->AccessibleStates() & B_ACCESSIBLE_ENABLED) != 0;
			});
			atk_object_notify_state_change(object, ATK_STATE_ENABLED, enabled);
			atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, enabled);
			break;
		}
		case kAccessibleSelection:
			// A cell stands for its row, so a list's selection and its cursor are both brought up
			// to date on this one event.
			g_signal_emit_by_name(object, "selection-changed");
			WithView(node, [&](BView* view) { UpdateCursor(object, view); });
			break;
		case kAccessibleRowsAdded: RowsAdded(object, event.index, event.count); break;
		case kAccessibleRowsRemoved: RowsRemoved(object, event.index, event.count); break;
		case kAccessibleRowsReset: RowsReset(object); break;
		case kAccessibleRowChanged:
			// A cell's name is its text, so that is what has changed. Cells nobody has asked for
			// have no object and need no notice.
			for (auto& [key, cell] : node->cells) {
				if (key.first == event.index)
					g_object_notify(G_OBJECT(cell), "accessible-name");
			}
			break;
		default: break;
	}
}

gboolean Drain(gpointer)
{
	std::deque<AccessibleEvent> events;
	{
		// The queue is emptied and the flag cleared in one step, so an event that arrives during
		// the loop below posts a new Drain. The lock is not held while the events are handled:
		// that waits for window locks, and the views' threads would be stuck behind it.
		std::lock_guard<std::mutex> guard(sEventsLock);
		events.swap(sEvents);
		sDrainPosted = false;
	}
	for (const AccessibleEvent& event : events) {
		switch (event.what) {
			case kAccessibleWindowShown: WindowShown(event); break;
			case kAccessibleWindowHidden: WindowHidden(event); break;
			case kAccessibleWindowActivated: WindowActivated(event); break;
			case kAccessibleWindowTitle:
				if (AtkObject* window = FindObject(event.window))
					g_object_notify(G_OBJECT(window), "accessible-name");
				break;
			default: ViewChanged(event); break;
		}
	}
	// Runs once for each posting; AccessibleChanged adds the source again when it is needed.
	return G_SOURCE_REMOVE;
}

class BridgeListener : public AccessibilityListener {
public:
	void AccessibleChanged(const AccessibleEvent& event) override
	{
		std::lock_guard<std::mutex> guard(sEventsLock);
		sEvents.push_back(event);
		if (!sDrainPosted) {
			sDrainPosted = true;
			// GLib allows this call from any thread and wakes the loop. The priority is above that
			// of ordinary idle work, so events do not wait until the loop has nothing else to do.
			g_idle_add_full(G_PRIORITY_DEFAULT, Drain, nullptr, nullptr);
		}
	}
};

BridgeListener sListener;

GType RegisterType(GType parent, const char* name,
	std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces,
	GClassInitFunc classInit = nullptr)
{
	GTypeInfo info = {};
	info.class_size = sizeof(KitAccessibleClass);
	// Null for all the types but the base, which leaves them with the methods they inherit from
	// it.
	info.class_init = classInit;
	info.instance_size = sizeof(KitAccessible);
	GType type = g_type_register_static(parent, name, &info, GTypeFlags(0));
	for (const auto& [iface, init] : interfaces) {
		GInterfaceInfo interfaceInfo = {init, nullptr, nullptr};
		g_type_add_interface_static(type, iface, &interfaceInfo);
	}
	return type;
}

void RegisterTypes()
{
	// The base has to be first, since the others name it as their parent. The component interface
	// is put here so that all of them inherit it.
	sBaseType = RegisterType(ATK_TYPE_OBJECT, "KitAccessible",
		{{ATK_TYPE_COMPONENT, ComponentInit}}, BaseClassInit);
	sRootType = RegisterType(sBaseType, "KitAccessibleApplication", {});
	sWindowType = RegisterType(sBaseType, "KitAccessibleWindow", {{ATK_TYPE_WINDOW, NoInit}});
	sPanelType = RegisterType(sBaseType, "KitAccessibleView", {{ATK_TYPE_TEXT, TextInit}});
	sButtonType = RegisterType(sBaseType, "KitAccessibleButton", {{ATK_TYPE_ACTION, ActionInit}});
	sFieldType = RegisterType(sBaseType, "KitAccessibleField",
		{{ATK_TYPE_TEXT, TextInit}, {ATK_TYPE_EDITABLE_TEXT, EditableTextInit},
			{ATK_TYPE_ACTION, ActionInit}});
	sLabelType = RegisterType(sBaseType, "KitAccessibleLabel", {{ATK_TYPE_TEXT, TextInit}});
	sTableType = RegisterType(sBaseType, "KitAccessibleTable",
		{{ATK_TYPE_TABLE, TableInit}, {ATK_TYPE_SELECTION, SelectionInit}});
	sValueType = RegisterType(sBaseType, "KitAccessibleValue", {{ATK_TYPE_VALUE, ValueInit}});
	sCellType = RegisterType(sBaseType, "KitAccessibleCell", {{ATK_TYPE_TEXT, TextInit}});
	sItemType = RegisterType(sBaseType, "KitAccessibleItem", {{ATK_TYPE_ACTION, ActionInit}});

	// This class reference is never given back. The functions must be in place before
	// atk_bridge_adaptor_init, since the bridge finds the root and adds its listeners through
	// them.
	AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
	util->get_root = GetRoot;
	util->get_toolkit_name = ToolkitName;
	util->get_toolkit_version = ToolkitVersion;
	util->add_global_event_listener = AddGlobalEventListener;
	util->remove_global_event_listener = RemoveGlobalEventListener;
}

void StopBridge()
{
	// Comes first, so that the views' threads stop adding events while the bridge is being shut
	// down.
	SetAccessibilityListener(nullptr);
	if (sThread == nullptr)
		return;
	{
		std::lock_guard<std::mutex> guard(sStateLock);
		// Set and compared with sInLoop under one lock, as RunBridge does from its side. Either
		// RunBridge sees the flag and returns, or this function sees the loop and ends it; no
		// order of the two threads misses both.
		sStopping = true;
		if (!sInLoop) {
			// Still looking for the bus or registering with it, which can
			// take D-Bus's whole timeout: the program does not wait for
			// that at its end. The thread stops before the loop.
			sThread->detach();
			delete sThread;
			sThread = nullptr;
			return;
		}
	}
	// Quitting is left to the loop itself. sInLoop turns true a little before g_main_loop_run
	// starts, and a direct quit in that gap would be undone when the loop starts. As a waiting
	// source it runs inside the loop, ahead of any Drain.
	g_idle_add_full(
		G_PRIORITY_HIGH,
		[](gpointer) -> gboolean {
			g_main_loop_quit(sLoop);
			return G_SOURCE_REMOVE;
		},
		nullptr, nullptr);
	sThread->join();
	delete sThread;
	sThread = nullptr;
}

void RunBridge()
{
	// Before anything is registered, so without a bus no ATK type or object is made.
	if (!AccessibilityBusRunning())
		return;
	GMainContext* context = g_main_context_default();
	// Makes this thread the owner of GLib's default context, the one g_idle_add_full adds its
	// sources to.
	g_main_context_acquire(context);
	RegisterTypes();
	Node* node = new Node;
	node->kind = kRootNode;
	// Has to exist before the bridge starts, because GetRoot hands it out from then on.
	sRoot = NewObject(sRootType, node, ATK_ROLE_APPLICATION, nullptr);
	sLoop = g_main_loop_new(context, FALSE);
	if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
		g_main_context_release(context);
		return;
	}
	{
		std::lock_guard<std::mutex> guard(sStateLock);
		if (sStopping) {
			g_main_context_release(context);
			return;
		}
		sInLoop = true;
	}
	// Events before this point were not collected, which is why the windows already there are put
	// in by hand below.
	SetAccessibilityListener(&sListener);
	// The windows shown before the bridge came, drawn again so that what
	// their views draw is recorded.
	for (const BMessenger& window : AccessibleWindows()) {
		AccessibleEvent event{kAccessibleWindowShown, window, BMessenger(), 0, 0};
		// Goes through the queue like any other event, so WindowShown runs once the loop does.
		sListener.AccessibleChanged(event);
		// Carries no "kit:request" field, unlike the requests for an action, a text or a row.
		BMessage redraw(_KIT_ACCESSIBLE_REQUEST_);
		window.SendMessage(&redraw, nullptr, 0);
	}
	g_main_loop_run(sLoop);
	// StopBridge may have cleared the listener just before it was set above, so it is cleared once
	// more when the loop has ended.
	SetAccessibilityListener(nullptr);
	// No atk_bridge_adaptor_cleanup: the bus connection ends with the
	// process, and the cleanup's close of it takes libdbus's locks in the
	// reverse order of a call on it (a deadlock the thread sanitizer sees).
	g_main_context_release(context);
}

}   // namespace

void StartAccessibility()
{
	// The bus is looked for on the bridge's thread: a start without one is
	// not held up.
	sAppName = program_invocation_short_name;
	// The name is set before the thread exists, so the bridge can read it without a lock.
	sThread = new std::thread(RunBridge);
	AddThreadStopper(StopBridge);
}

}   // namespace kit_private
