#!/usr/bin/python3
# Drives Vanto as a screen reader's user would, through AT-SPI only: finds
# the application, its command buttons and the two file tables with the
# fixture's rows, selects all and copies, sees a new file come in as a row
# event, and renames through the rename dialog's text field.
#
# Usage: vanto_atspi.py FIXTURE (with src/ and dst/ in it); Vanto runs on
# the same accessibility bus. vanto_atspi.py --ready waits for the bus's
# registry to answer. Waits are for conditions, each with a
# deadline; exit 0 on success, 1 with the failed check on standard error.
import os
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The interface getters are deprecated in favour of the interfaces' own
# methods on the object; they say plainly which interface a check uses.
warnings.filterwarnings("ignore", category=DeprecationWarning)

DEADLINE = 30.0
COMMANDS = {"All", "Copy", "MakeDir", "Launch", "None", "Move", "Parent", "Rename", "Root",
            "About Vanto", "DELETE", "Quit"}


def fail(what):
    sys.stderr.write("FAILED: %s\n" % what)
    sys.exit(1)


def wait_for(what, probe, deadline=DEADLINE, show=None):
    """Polls probe() (events are pumped meanwhile) until it gives a value."""
    end = time.monotonic() + deadline
    while True:
        try:
            value = probe()
        except GLib.Error:
            value = None
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what + ("; found %r" % (show(),) if show else ""))
        context = GLib.MainContext.default()
        context.iteration(False)
        time.sleep(0.05)


def children(obj):
    return [obj.get_child_at_index(i) for i in range(obj.get_child_count())]


def walk(obj):
    yield obj
    if obj.get_role() == Atspi.Role.TABLE:
        return   # cells are asked for through the table
    for child in children(obj):
        if child is not None:
            yield from walk(child)


def find_app():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app is not None and app.get_name() == "Vanto":
            return app
    return None


def windows(app, role):
    return [w for w in children(app) if w is not None and w.get_role() == role]


def press(button):
    action = button.get_action_iface()
    if action is None or action.get_n_actions() < 1:
        fail("%r has no action" % button.get_name())
    if action.get_action_name(0) not in ("press", "activate"):
        fail("%r: action %r" % (button.get_name(), action.get_action_name(0)))
    action.do_action(0)


def table_rows(table):
    t = table.get_table_iface()
    rows = []
    for r in range(t.get_n_rows()):
        rows.append(tuple(t.get_accessible_at(r, c).get_name() for c in range(t.get_n_columns())))
    return rows


def expected_row(path):
    name = os.path.basename(path)
    st = os.lstat(path)
    born, changed = subprocess.check_output(["stat", "-c", "%W %Z", path], text=True).split()
    created = int(born) if int(born) != 0 else int(changed)
    size = "Directory" if os.path.isdir(path) else str(st.st_size)
    return (name, size, time.ctime(created))


def main():
    if sys.argv[1] == "--ready":
        # The registry answers (started on demand): an application that
        # comes now can register with it.
        wait_for("the accessibility registry", lambda: Atspi.get_desktop(0).get_child_count() >= 0
                 and Atspi.get_desktop(0).get_name() is not None)
        return
    fixture = sys.argv[1]
    src, dst = os.path.join(fixture, "src"), os.path.join(fixture, "dst")
    # Events listened for from the start: the application learns of a
    # listener some time after it is registered.
    inserted, changes = [], []
    listener = Atspi.EventListener.new(lambda event: inserted.append(event))
    listener.register("object:row-inserted")
    text_listener = Atspi.EventListener.new(lambda event: changes.append(event))
    text_listener.register("object:text-changed:insert")
    # (As a screen reader does: names it has read are then kept up to date.)
    names = Atspi.EventListener.new(lambda event: None)
    names.register("object:property-change:accessible-name")
    app = wait_for("the application Vanto on the bus", find_app)
    frame = wait_for("the main window", lambda: [w for w in windows(app, Atspi.Role.FRAME)
                                                  if w.get_name() == "Vanto"])[0]
    everything = list(walk(frame))

    # The command panel: 35 buttons, the 12 with a label are the commands.
    panel = [o for o in everything if o.get_role() == Atspi.Role.PANEL
             and sum(1 for c in children(o) if c.get_role() == Atspi.Role.PUSH_BUTTON) == 35]
    if len(panel) != 1:
        fail("one panel of 35 buttons, found %d" % len(panel))
    labelled = {b.get_name(): b for b in children(panel[0])
                if b.get_role() == Atspi.Role.PUSH_BUTTON and b.get_name()}
    if set(labelled) != COMMANDS:
        fail("command buttons %s" % sorted(labelled))
    for name, button in labelled.items():
        if button.get_action_iface() is None:
            fail("button %s has no action interface" % name)

    tables = [o for o in everything if o.get_role() == Atspi.Role.TABLE]
    fields = [o for o in everything if o.get_role() == Atspi.Role.ENTRY]
    if len(tables) != 2 or len(fields) != 2:
        fail("two tables and two path fields, found %d and %d" % (len(tables), len(fields)))
    for table in tables:
        t = table.get_table_iface()
        titles = [t.get_column_description(c) for c in range(t.get_n_columns())]
        if titles != ["Name", "Size", "Date"]:
            fail("columns %s" % titles)

    # The menu, its items with their shortcuts; the notice line, a live label.
    menus = [o for o in everything if o.get_role() == Atspi.Role.MENU and o.get_name() == "Project"]
    if len(menus) != 1:
        fail("one menu Project, found %d" % len(menus))
    items = {i.get_name(): i.get_action_iface().get_key_binding(0) for i in children(menus[0])
             if i.get_role() == Atspi.Role.MENU_ITEM}
    if items != {"About": ";;<Alt>a", "Version": ";;<Alt>v", "Quit": ";;<Alt>q"}:
        fail("menu items %s" % items)
    notices = [o for o in everything if o.get_role() == Atspi.Role.LABEL
               and o.get_attributes().get("live") == "polite"]
    if len(notices) != 1 or "Vanto" not in notices[0].get_text_iface().get_text(0, -1):
        fail("one live notice line, found %s" % [n.get_name() for n in notices])

    # The about window, open from the start: its view says what it draws.
    wait_for("the about window's text", lambda: [
        o for w in windows(app, Atspi.Role.DIALOG) if w.get_name() == "Vanto - About Window"
        for o in walk(w) if "Team Vanto" in (o.get_name() or "")])

    # Each pane to its directory: the path typed through the text interface
    # (told back as a text change), committed as Enter would.
    for field, path in zip(fields, (src, dst)):
        field.get_editable_text_iface().set_text_contents(path)
        wait_for("the path field to read " + path,
                 lambda f=field, p=path: f.get_text_iface().get_text(0, -1) == p)
        wait_for("a text change from the path field",
                 lambda f=field, p=path: any(e.source == f and p.endswith(e.any_data)
                                             for e in changes))
        press(field)
    text_listener.deregister("object:text-changed:insert")
    left, right = tables
    names = sorted(os.listdir(src))
    want = [expected_row(os.path.join(src, n)) for n in names]
    wait_for("the left table to list the fixture",
             lambda: sorted(table_rows(left)[1:]) == sorted(want))
    wait_for("the right table to show the empty destination", lambda: len(table_rows(right)) == 1)
    if table_rows(left)[0][0] != "/ Parent Directory":
        fail("row 0 is %r" % (table_rows(left)[0],))

    # "All", then "Copy": the fixture lands in the other pane's directory.
    press(labelled["All"])
    wait_for("All to select every entry row",
             lambda: left.get_selection_iface().get_n_selected_children() == len(names))
    press(labelled["Copy"])
    wait_for("the copy", lambda: sorted(os.listdir(dst)) == names
             and all(open(os.path.join(src, n), "rb").read() == open(os.path.join(dst, n), "rb").read()
                     for n in names if os.path.isfile(os.path.join(src, n))))

    # A file made by another program: a row-inserted event from the left table.
    seen = len(inserted)
    # (Empty: the pane takes no notice of a file's first few changes of size.)
    fresh = os.path.join(src, "fresh.txt")
    open(fresh, "w").close()
    wait_for("a row-inserted event from the left table",
             lambda: any(e.source == left for e in inserted[seen:]))
    row = wait_for("the new row " + repr(expected_row(fresh)),
                   lambda: [i for i, r in enumerate(table_rows(left)) if r == expected_row(fresh)],
                   show=lambda: table_rows(left))[0]
    listener.deregister("object:row-inserted")

    # Rename it: the row selected through the selection interface, the
    # dialog's field written through the text interface.
    # (Cleared through the interface too: the list takes requests in order,
    # where "None" would come back to the window after the selection.)
    left.get_selection_iface().clear_selection()
    left.get_selection_iface().select_child(row * left.get_table_iface().get_n_columns())
    wait_for("the new row selected, alone", lambda: left.get_table_iface().is_row_selected(row)
             and left.get_selection_iface().get_n_selected_children() == 1)
    press(labelled["Rename"])

    def rename_dialog():
        for window in children(app):
            if window is None or window.get_role() not in (Atspi.Role.DIALOG, Atspi.Role.FRAME):
                continue
            found = [o for o in walk(window) if o.get_role() == Atspi.Role.ENTRY]
            okay = [o for o in walk(window)
                    if o.get_role() == Atspi.Role.PUSH_BUTTON and o.get_name() == "Okay"]
            if found and okay and window != frame:
                return found[0], okay[0]
        return None
    field, okay = wait_for("the rename dialog", rename_dialog)
    field.get_editable_text_iface().set_text_contents("renamed.txt")
    wait_for("the dialog's field to read the new name",
             lambda: field.get_text_iface().get_text(0, -1) == "renamed.txt")
    press(okay)
    wait_for("the rename", lambda: os.path.exists(os.path.join(src, "renamed.txt"))
             and not os.path.exists(fresh))

    # "Quit": the application leaves the bus and ends (its exit status is
    # the caller's to check).
    press(labelled["Quit"])
    wait_for("Vanto to leave the bus", lambda: find_app() is None)
    print("vanto_atspi: all checks passed")


if __name__ == "__main__":
    main()
