#!/usr/bin/python3
"""What a screen reader reads of a running ebook-shell, over AT-SPI (pyatspi, Debian's
python3-pyatspi): run on the program's session bus, prints JSON on stdout.

    atspi_probe.py PID controls      every control of the main window: role, name, states, actions
    atspi_probe.py PID page          the page of the HTML pane: its text and its links
    atspi_probe.py PID press NAME    does the first action of the control (or link) named NAME
    atspi_probe.py PID hear NAME     presses NAME as above and lists the events the program tells
                                     in the next seconds (focus, text, children, names)
    atspi_probe.py PID menu          the menu shown (a popup of the book): its role, name and items
    atspi_probe.py PID window NAME   every control of the shown window named NAME, at any depth
    atspi_probe.py PID listen SECS   prints "listening" once it listens, then each event the program
                                     tells in the next SECS seconds, a line of JSON as it comes
                                     (whatever the caller does meanwhile)
"""
import json
import sys
import time

import pyatspi

WAIT = 15.0


def application(pid):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    sys.exit("no accessible application of process %d on the bus" % pid)


def walk(acc, depth=0, limit=12):
    if acc is None or depth > limit:
        return
    yield acc, depth
    try:
        n = acc.childCount
    except Exception:
        return
    for i in range(n):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def describe(acc):
    states = acc.getState()
    out = {"role": acc.getRoleName(), "name": acc.name or "", "description": acc.description or ""}
    out["states"] = sorted(pyatspi.stateToString(s) for s in states.getStates()
                           if s in (pyatspi.STATE_CHECKED, pyatspi.STATE_CHECKABLE, pyatspi.STATE_FOCUSABLE,
                                    pyatspi.STATE_FOCUSED, pyatspi.STATE_SHOWING, pyatspi.STATE_VISIBLE))
    try:
        action = acc.queryAction()
        out["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        out["actions"] = []
    return out


def tops(app):
    return [f for f in (app.getChildAtIndex(i) for i in range(app.childCount)) if f is not None]


def main_frame(app):
    """The book's window: the shown frame (its popups are top-level menus beside it)."""
    frames = tops(app)
    shown = [f for f in frames if f.getState().contains(pyatspi.STATE_SHOWING)]
    windows = [f for f in shown if f.getRoleName() == "frame"]
    return (windows or shown or frames)[0]


MENUS = ("menu", "popup menu")


def shown_menu(app):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        for f in tops(app):
            if f.getRoleName() in MENUS and f.getState().contains(pyatspi.STATE_SHOWING):
                return f
        time.sleep(0.2)
    sys.exit("no menu shown among %s" % [(f.getRoleName(), f.name) for f in tops(app)])


def everything(app):
    """What a reader may reach: the book's window, then its other windows shown (menus, dialogs)."""
    main = main_frame(app)
    yield from walk(main)
    for f in tops(app):
        if f != main and f.getState().contains(pyatspi.STATE_SHOWING):
            yield from walk(f)


def page_of(app):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        for acc, _ in walk(main_frame(app)):
            if acc.getRoleName() == "document frame" and acc.getState().contains(pyatspi.STATE_SHOWING):
                text = acc.queryText()
                if text.characterCount > 0:
                    return acc
        time.sleep(0.2)
    sys.exit("no page with text in the window")


def find_pressable(app, name):
    for acc, _ in everything(app):
        if acc.name == name and acc.getState().contains(pyatspi.STATE_SHOWING):
            try:
                action = acc.queryAction()
            except NotImplementedError:
                continue
            if action.nActions:
                return acc, action
    sys.exit("nothing named %r to press" % name)


KINDS = ["object:state-changed:focused", "object:children-changed", "object:property-change:accessible-name",
         "object:text-changed", "object:text-caret-moved", "object:state-changed:checked"]


def hear(app, name=None, seconds=4.0, stream=False):
    """The events of the next seconds; with a name, that control's press starts them. Streamed,
    each event is printed as a line of JSON as it comes."""
    from gi.repository import GLib
    heard = []

    def note(event):
        try:
            if event.host_application is None or event.host_application.get_process_id() != app.get_process_id():
                return
            source = event.source
            heard.append({"type": event.type, "role": source.getRoleName() if source else "",
                          "name": (source.name or "") if source else "", "detail1": event.detail1})
            if stream:
                print(json.dumps(heard[-1], ensure_ascii=False), flush=True)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(note, *KINDS)
    if name is None:
        # The listeners are known to the program once it has been asked something after them.
        app.childCount
        GLib.timeout_add(300, lambda: (print("listening", flush=True), False)[1])
    else:
        _, action = find_pressable(app, name)
        GLib.timeout_add(200, lambda: (action.doAction(0), False)[1])
    GLib.timeout_add(int(seconds * 1000), lambda: (pyatspi.Registry.stop(), False)[1])
    pyatspi.Registry.start()
    return heard


def main():
    pid, what = int(sys.argv[1]), sys.argv[2]
    app = application(pid)
    if what == "controls":
        frame = main_frame(app)
        rows = [describe(acc) for acc, depth in walk(frame) if depth == 1]
        print(json.dumps({"window": frame.name, "role": frame.getRoleName(), "children": rows}, ensure_ascii=False))
    elif what == "page":
        page = page_of(app)
        text = page.queryText()
        links = []
        headings = []
        for i in range(page.childCount):
            c = page.getChildAtIndex(i)
            if c.getRoleName() == "link":
                links.append(describe(c))
            elif c.getRoleName() == "heading":
                headings.append(c.name)
        print(json.dumps({"name": page.name, "text": text.getText(0, -1), "caret": text.caretOffset,
                          "headings": headings, "links": links}, ensure_ascii=False))
    elif what == "menu":
        menu = shown_menu(app)
        print(json.dumps({"role": menu.getRoleName(), "name": menu.name or "",
                          "items": [describe(menu.getChildAtIndex(i)) for i in range(menu.childCount)]},
                         ensure_ascii=False))
    elif what == "window":
        name = sys.argv[3]
        deadline = time.monotonic() + WAIT
        while True:
            found = [f for f in tops(app) if f.name == name and f.getState().contains(pyatspi.STATE_SHOWING)]
            if found or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        if not found:
            sys.exit("no window %r among %s" % (name, [(f.getRoleName(), f.name) for f in tops(app)]))
        rows = [dict(describe(acc), depth=depth) for acc, depth in walk(found[0]) if depth >= 1]
        print(json.dumps({"window": name, "role": found[0].getRoleName(), "controls": rows}, ensure_ascii=False))
    elif what == "listen":
        hear(app, None, float(sys.argv[3]), stream=True)
    elif what == "hear":
        print(json.dumps({"pressed": sys.argv[3], "events": hear(app, sys.argv[3])}, ensure_ascii=False))
    elif what == "press":
        name = sys.argv[3]
        for acc, _ in everything(app):
            if acc.name == name and acc.getState().contains(pyatspi.STATE_SHOWING):
                try:
                    action = acc.queryAction()
                except NotImplementedError:
                    continue
                if action.nActions:
                    role = acc.getRoleName()  # a link's press may take it away with its page
                    action.doAction(0)
                    print(json.dumps({"pressed": name, "role": role}, ensure_ascii=False))
                    return
        sys.exit("nothing named %r to press" % name)


main()
