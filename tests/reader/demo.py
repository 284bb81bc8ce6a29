"""The demo book's controls as its Struct.txt places them: screen, kind, rectangle, command, hint.

Read from the build tree's copy of the book's description, so cases name controls by what they do
("go=back") and follow the book when its author moves a button.
"""
import os
import re

import harness


class Control:
    def __init__(self, screen, kind, values):
        self.screen, self.kind, self.v = screen, kind, values
        self.x, self.y = int(values.get("vx", 0)), int(values.get("vy", 0))
        self.w = self.h = 0
        self.go = values.get("go") or values.get("godown", "")
        self.hint = values.get("hint", "")
        self.caption = values.get("textcaption") or values.get("textcaptionup", "")

    @property
    def centre(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    @property
    def rect(self):
        return (self.x, self.y, self.w, self.h)

    def __repr__(self):
        return "<%s %d %s at %d,%d %dx%d>" % (self.kind, self.screen, self.go, self.x, self.y, self.w, self.h)


_controls = None


def controls(stage):
    """Every button and switch of every screen, in the book's order."""
    global _controls
    if _controls is not None:
        return _controls
    with open(os.path.join(stage, "Struct.txt"), "rb") as f:
        text = f.read().decode("cp1251")
    got, cur = [], None
    header = {"minimize": 0, "close": 0}
    for line in text.splitlines():
        s = line.strip()
        m = re.match(r"^(button|switchone|switchgrp)\s+(\d+)$", s)
        if m or s in header:
            cur = Control(int(m.group(2)) if m else 0, m.group(1) if m else s, {})
            got.append(cur)
            continue
        if s.startswith("_") or not s:
            cur = None
            continue
        if cur is None:
            continue
        for part in re.split(r";\s*|\s+(?=\w+=)", s):
            if "=" in part:
                k, v = part.split("=", 1)
                cur.v[k.strip().lower()] = v.strip()
    for c in got:
        c.__init__(c.screen, c.kind, c.v)
        fn1 = c.v.get("fn1")
        if fn1:
            pic = harness.read_picture(os.path.join(stage, fn1.replace("\\", "/")))
            c.w, c.h = pic.width, pic.height
    _controls = got
    return got


def control(stage, go, screen=None):
    for c in controls(stage):
        if c.go.lower() == go.lower() and (screen is None or c.screen == screen):
            return c
    raise harness.Failure("the demo has no control with go=%s on screen %s" % (go, screen))
