"""The table of reader cases. Each topic file (cases/<topic>.py) adds rows with @case:

    @case("what the reader does", "what the reader must see change")
    def name(r):          # r: harness.Reader, already showing the cover unless start=False
        ...

Geometry of the demo book's controls is in the window's own coordinates (those of Struct.txt).
"""
import os

import harness

ALL = []
STAGE = None  # the demo's container content in the build tree (pictures to compare with)


class Case:
    def __init__(self, name, does, sees, fn, settings, start, args):
        self.name, self.does, self.sees, self.fn = name, does, sees, fn
        self.settings, self.start, self.args = settings, start, args


def case(does, sees, settings=None, start=True, args=(), name=None):
    """Adds a row; `name` names a row made in a loop (otherwise the function's name)."""
    def register(fn):
        topic = fn.__module__.split(".")[-1]
        ALL.append(Case(topic + "." + (name or fn.__name__), does, sees, fn, settings, start, args))
        return fn
    return register


_pictures = {}


def picture(name):
    """A picture of the book as its author drew it, e.g. picture("btn/back-2.bmp")."""
    if name not in _pictures:
        _pictures[name] = harness.read_picture(os.path.join(STAGE, name))
    return _pictures[name]


def picture_of(c, key):
    """The picture file of control `c`'s state `key` ("fn1".."fn4"), as picture() takes it (a
    picture two controls share has a copy for each place, standing on the sky there)."""
    return c.v[key].replace("\\", "/")


def check(cond, message):
    if not cond:
        raise harness.Failure(message)


def control(go, screen=None):
    """The demo's control whose command is `go` (see demo.py)."""
    import demo
    return demo.control(STAGE, go, screen)


def controls(screen=None):
    import demo
    return [c for c in demo.controls(STAGE) if screen is None or c.screen == screen]


def skin_shows(r, screen, rect, tolerance=8, window=None):
    """Whether `rect` of the window shows the skin picture of `screen` (1..3) there."""
    want = picture("skin/screen%d.bmp" % screen).crop(*rect)
    got = r.shot(rect, window)
    bad = got.differing(want, tolerance)
    return bad <= want.width * want.height // 100


def wait_skin(r, screen, rect, what=None):
    # The window manager may still move the window (after a change of its frame or state): read its
    # place again on every look.
    return r.wait(lambda: r.refresh() and skin_shows(r, screen, rect),
                  what or "the skin of screen %d at %s" % (screen, rect,))


def shows_picture(r, name, at, tolerance=8, window=None):
    """Whether the window shows the book's picture `name` with its top left at `at`."""
    want = picture(name)
    got = r.shot((at[0], at[1], want.width, want.height), window)
    return got.differing(want, tolerance) <= want.width * want.height // 100


def _buckets(img):
    counts = {}
    d = img.data
    for i in range(0, len(d), 3):
        r, g, b = d[i], d[i + 1], d[i + 2]
        # Greys, white and the dark sky the pictures share: every page has them.
        if max(r, g, b) - min(r, g, b) < 24 or max(r, g, b) < 80:
            continue
        k = (r >> 4, g >> 4, b >> 4)
        counts[k] = counts.get(k, 0) + 1
    return counts


def shows_page_picture(r, name, rect):
    """Whether `rect` of the window holds the book's picture `name` (a page's image): most of the
    picture's own colours appear there in about its amount. A colour measure, not a pixel match:
    the page may place and scale it, and JPEG decoders differ by a few levels."""
    pic = picture(name)
    want = _buckets(pic)
    area = sum(want.values())
    main = {k for k, n in want.items() if n * 200 >= area}
    got = _buckets(r.shot(rect))
    seen = sum(min(got.get(k, 0), want[k]) for k in main)
    return area and seen * 2 >= sum(want[k] for k in main)


PANE = (270, 100, 460, 420)  # the reading screen's page beside the contents tree


# Above the reading screen's toolbar, right of the page title: the reading skin's own sky.
READING_SKY = (560, 8, 160, 28)


def open_reading(r):
    """The reading screen on start.htm, from the cover."""
    r.click(*control("screen2=start.htm", 1).centre)
    wait_skin(r, 2, READING_SKY, "the reading screen")
    r.wait_settled()


def skin_walk(screen):
    """The screen's skin controls in the order Tab reaches them: the window's own buttons and the
    screen's buttons, then its single switches, then its switch groups, each in the book's order."""
    mine = [c for c in controls() if c.screen in (0, screen) and c.w > 0 and c.h > 0]
    kinds = (("minimize", "close", "button"), ("switchone",), ("switchgrp",))
    return [c for group in kinds for c in mine if c.kind in group]


def tab_to(r, n):
    """Tab n times, as a reader counts the stops."""
    for _ in range(n):
        r.key("Tab")


def tab_to_control(r, c, screen=1, on_first=False):
    """Tab to the control `c` of the screen, until its pointed-at look shows that it has the
    focus: from nothing focused, or from the screen's first stop (`on_first`, where the focus
    goes when the keyboard changes the screen)."""
    at = next(i for i, x in enumerate(skin_walk(screen)) if x.go == c.go)
    rest = r.shot(c.rect)
    r.focus()
    tab_to(r, at if on_first else at + 1)
    r.wait_changed(c.rect, rest, "the focus on %s (its pointed-at look)" % c.go)


PLANETS = ["Солнце", "Меркурий", "Венера", "Земля", "Марс", "Юпитер", "Сатурн", "Уран", "Нептун"]


def planets_menu(r):
    """The planets' popup menu (200 x 244) once it is on the screen and drawn."""
    menu = r.wait(lambda: next((w for w in r.windows(named=False) if (w.w, w.h) == (200, 244)), None),
                  "the planets' popup menu, 200 x 244, on the screen")
    r.wait(lambda: r.shot(window=menu).dark_share() < 0.5, "the popup drawn")
    return menu


def menu_item_marked(r, menu, i):
    """Whether item i of a demo menu shows its pointed-at look: the item's right end, where no
    caption reaches, is the pointed-at picture's (items are 26 high from 5, 5)."""
    want = picture("pop/item-2.bmp").crop(180, 4, 6, 18)
    got = r.shot((5 + 180, 5 + 26 * i + 4, 6, 18), menu)
    return got.differing(want, 12) <= want.width * want.height // 10


def toolbar_buttons(r):
    """The toolbar's visible buttons, left to right, as (left, right) spans of the window's x:
    runs of columns that hold dark pixels (icon and caption) in the toolbar's strip."""
    strip = r.shot((0, 0, 400, 26))
    cols = [any(max(strip.px(x, y)) < 110 for y in range(strip.height)) for x in range(strip.width)]
    spans, start, gap = [], None, 0
    for x, dark in enumerate(cols + [False] * 12):
        if dark:
            if start is None:
                start = x
            gap, end = 0, x
        elif start is not None:
            gap += 1
            if gap >= 10:
                spans.append((start, end))
                start = None
    return spans
