#!/usr/bin/python3
"""What a screen reader reads of a running ebook-shell, over AT-SPI (pyatspi, Debian's
python3-pyatspi): run on the program's session bus, prints JSON on stdout.

    atspi_probe.py PID controls      every control of the main window: role, name, states, actions
    atspi_probe.py PID page          the page of the HTML pane: its text and its links
    atspi_probe.py PID press NAME    does the first action of the control (or link) named NAME
    atspi_probe.py PID hear NAME     presses NAME as above and lists the events the program tells
                                     in the next seconds (focus, text, children, names)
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


def main_frame(app):
    frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
    shown = [f for f in frames if f is not None and f.getState().contains(pyatspi.STATE_SHOWING)]
    return (shown or frames)[0]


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
    for acc, _ in walk(main_frame(app)):
        if acc.name == name and acc.getState().contains(pyatspi.STATE_SHOWING):
            try:
                action = acc.queryAction()
            except NotImplementedError:
                continue
            if action.nActions:
                return acc, action
    sys.exit("nothing named %r to press" % name)


def hear(app, name, seconds=4.0):
    from gi.repository import GLib
    heard = []

    def note(event):
        try:
            if event.host_application is None or event.host_application.get_process_id() != app.get_process_id():
                return
            source = event.source
            heard.append({"type": event.type, "role": source.getRoleName() if source else "",
                          "name": (source.name or "") if source else "", "detail1": event.detail1})
        except Exception:
            pass

    kinds = ["object:state-changed:focused", "object:children-changed", "object:property-change:accessible-name",
             "object:text-changed", "object:text-caret-moved", "object:state-changed:checked"]
    pyatspi.Registry.registerEventListener(note, *kinds)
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
    elif what == "hear":
        print(json.dumps({"pressed": sys.argv[3], "events": hear(app, sys.argv[3])}, ensure_ascii=False))
    elif what == "press":
        name = sys.argv[3]
        for acc, _ in walk(main_frame(app)):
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
