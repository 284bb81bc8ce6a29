"""The reading keys under the layouts a Russian reader has (us, ru, us+ru switched to Russian),
pressed as keys of the keyboard; the 3D clip away from the cover and after a restart."""
import ctypes
import time

from cases import case, check, control, picture_of, shows_picture, skin_shows, wait_skin
import harness

READING_SKY = (560, 8, 160, 28)  # above the reading screen's toolbar
GALLERY_SKY = (300, 8, 400, 30)
VIEW = (40, 150, 620, 230)       # inside the cover's 3D view (31..687 x 135..394)

# The keys by their place on the keyboard (X keycodes: the kernel's codes + 8).
KEYCODES = {"shift": 50, "ctrl": 37, "Escape": 9, "t": 28, "z": 52, "i": 31, "p": 33, "f": 41, "a": 38, "c": 54,
            "v": 55, "x": 53, "d": 40, "Return": 36}


class _XkbState(ctypes.Structure):
    _fields_ = [("group", ctypes.c_ubyte), ("locked_group", ctypes.c_ubyte), ("base_group", ctypes.c_ushort),
                ("latched_group", ctypes.c_ushort), ("mods", ctypes.c_ubyte), ("base_mods", ctypes.c_ubyte),
                ("latched_mods", ctypes.c_ubyte), ("locked_mods", ctypes.c_ubyte), ("compat_state", ctypes.c_ubyte),
                ("grab_mods", ctypes.c_ubyte), ("compat_grab_mods", ctypes.c_ubyte),
                ("lookup_mods", ctypes.c_ubyte), ("compat_lookup_mods", ctypes.c_ubyte),
                ("ptr_buttons", ctypes.c_ushort)]


class Keyboard:
    """A reader's keyboard: keys pressed by keycode (XTest) in the keyboard group the reader chose
    (XKB). xdotool names keys by their symbols: a symbol the layout lacks it puts on a spare key,
    and it locks the first group while it types, so under a Russian layout it never presses the
    key a reader presses."""
    USE_CORE_KBD = 0x100

    def __init__(self, display):
        self.display = display
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        self.x11.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(_XkbState)]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    def _with(self, job):
        # A connection a job: one left open would end this process when its server goes.
        d = self.x11.XOpenDisplay(self.display.name.encode())
        if not d:
            raise harness.Failure("cannot open display %s" % self.display.name)
        try:
            got = job(d)
            self.x11.XSync(d, 0)
            return got
        finally:
            self.x11.XCloseDisplay(d)

    def group(self):
        def job(d):
            s = _XkbState()
            self.x11.XkbGetState(d, self.USE_CORE_KBD, ctypes.byref(s))
            return s.group
        return self._with(job)

    def layout(self, layouts, group=0):
        """The layouts ("us", "ru", "us,ru") and the group that types (0: the first)."""
        self.display.run("setxkbmap", "-layout", layouts, "-option", "")
        self._with(lambda d: self.x11.XkbLockGroup(d, self.USE_CORE_KBD, group))
        check(self.group() == group, "the keyboard group is %d, not %d" % (self.group(), group))

    def press(self, combo):
        """"ctrl+shift+z": the keys held down in that order, then let go."""
        codes = [KEYCODES[k] for k in combo.split("+")]

        def job(d):
            for c in codes:
                self.xtst.XTestFakeKeyEvent(d, c, 1, 0)
            for c in reversed(codes):
                self.xtst.XTestFakeKeyEvent(d, c, 0, 0)
        self._with(job)
        time.sleep(0.05)


# The layouts a Russian reader has: the Latin one, the Russian one alone, and both with Russian on.
LAYOUTS = [("us", "us", 0), ("ru", "ru", 0), ("us_ru", "us,ru", 1)]


def reading_screen(r):
    r.click(*control("screen2=start.htm", 1).centre)
    wait_skin(r, 2, READING_SKY, "the reading screen")
    r.wait_settled()
    r.focus()


def shown_windows(r):
    """The windows on the screen, named or not (skinned dialogs and popups have no caption)."""
    return {w.id for w in r.windows(named=False)}


def new_window(r, before, what):
    """Waits for a window on the screen that was not there `before` (a set of shown_windows)."""
    return r.wait(lambda: next(iter(shown_windows(r) - before), None), what)


def keys_case(combo, sees):
    """Registers one case per layout: the decorated fn(r, kb, combo) presses the key on the
    reading screen and waits for what the reader sees."""
    def register(fn):
        for tag, layouts, group in LAYOUTS:
            def run(r, fn=fn, layouts=layouts, group=group):
                kb = Keyboard(r.d)
                reading_screen(r)
                kb.layout(layouts, group)
                fn(r, kb, combo)
            run.__name__ = "%s_%s" % (fn.__name__, tag)
            run.__module__ = fn.__module__
            case("on the reading screen, under the %s layout%s, presses %s" % (
                layouts, " switched to Russian" if group else "", combo.title()), sees)(run)
        return fn
    return register


@keys_case("shift+t", "the thesaurus window «Тезаурус» opens")
def shift_t(r, kb, combo):
    kb.press(combo)
    r.wait(lambda: r.window("Тезаурус"), "a window captioned «Тезаурус»")


TREE = (40, 100, 180, 380)  # the contents tree's part of the reading screen

# Shift+Z presses the reading screen's single switches that show the first tree; the demo shows
# its trees with a switch group, which no key presses, so the Z key is seen through Ctrl+Shift+Z.


@keys_case("ctrl+shift+z", "the tree column folds away: the page takes its place")
def ctrl_shift_z(r, kb, combo):
    before = r.wait_settled(TREE)
    kb.press(combo)
    r.wait_changed(TREE, before, "the contents tree folded away")


@keys_case("ctrl+i", "the favourites list (its button) then holds the page: a menu opens with it")
def ctrl_i(r, kb, combo):
    fav = control("showfavorite", 2)
    kb.press(combo)
    time.sleep(0.3)
    before = shown_windows(r)
    r.click(*fav.centre)
    new_window(r, before, "the favourites menu with the page in it")


@keys_case("ctrl+p", "printing starts: the printer's message (no printer here) or the preview opens")
def ctrl_p(r, kb, combo):
    before = shown_windows(r)
    kb.press(combo)
    new_window(r, before, "a window of the printing")


@keys_case("ctrl+f", "the search dialog opens")
def ctrl_f(r, kb, combo):
    before = shown_windows(r)
    kb.press(combo)
    new_window(r, before, "the search dialog")


PAGE = (280, 110, 420, 200)  # the start page's text beside the tree


@keys_case("ctrl+a", "the page's whole text is selected (highlighted)")
def ctrl_a(r, kb, combo):
    before = r.wait_settled(PAGE)
    kb.press(combo)
    r.wait_changed(PAGE, before, "the page's text highlighted")


# ---- a text field's own edit keys ----

FIELD = (16, 37, 260, 17)  # inside the search dialog's find field, in the dialog


def field_ink(r, dlg):
    """How far the field's text reaches (its rightmost dark column, -1 when empty) and how much
    of it shows selected (the highlight's pixels)."""
    shot = r.shot(FIELD, dlg)
    right, marked = -1, 0
    for y in range(shot.height):
        for x in range(shot.width):
            R, G, B = shot.px(x, y)
            if max(R, G, B) < 90:
                right = max(right, x)
            if B > 150 and R < 120:
                marked += 1
    return right, marked


@case("under the Russian layout alone, types in the search dialog's field and presses Ctrl+A, Ctrl+X, "
      "Ctrl+V, Ctrl+Z, then Ctrl+A, Ctrl+C and Ctrl+V twice (keys of the keyboard)",
      "the field's own edits: the text selected, cut away, pasted back, the paste undone, then copied "
      "and pasted twice as long as it was")
def edit_keys_ru(r):
    kb = Keyboard(r.d)
    reading_screen(r)
    kb.layout("ru", 0)
    before = shown_windows(r)
    kb.press("ctrl+f")
    dlg = r.wait(lambda: next((w for w in r.windows(named=False) if w.id in shown_windows(r) - before), None),
                 "the search dialog")
    r.wait_settled()
    r.click(100, 44, window=dlg)  # into the find field
    for k in "fdfd":
        kb.press(k)  # «авав»
    typed = r.wait(lambda: (lambda ink: ink if ink[0] > 10 else None)(field_ink(r, dlg)), "the typed text in the field")
    kb.press("ctrl+a")
    r.wait(lambda: field_ink(r, dlg)[1] > 40, "the text selected after Ctrl+A")
    kb.press("ctrl+x")
    r.wait(lambda: field_ink(r, dlg)[0] < 3, "the field empty after Ctrl+X")
    kb.press("ctrl+v")
    r.wait(lambda: abs(field_ink(r, dlg)[0] - typed[0]) <= 2, "the text back after Ctrl+V")
    kb.press("ctrl+z")
    r.wait(lambda: field_ink(r, dlg)[0] < 3, "the paste undone after Ctrl+Z")
    kb.press("ctrl+v")
    r.wait(lambda: abs(field_ink(r, dlg)[0] - typed[0]) <= 2, "the text pasted again")
    kb.press("ctrl+a")
    kb.press("ctrl+c")
    kb.press("ctrl+v")
    kb.press("ctrl+v")
    r.wait(lambda: field_ink(r, dlg)[0] > typed[0] * 3 // 2, "the text twice after Ctrl+C and two Ctrl+V")


# ---- the 3D clip ----

def moving(r, rect, what):
    """Waits until `rect` shows two different pictures in a row: something plays there."""
    first = r.shot(rect)
    r.wait_changed(rect, first, what)


def still(r, rect, span=0.8):
    """Whether `rect` shows one picture for `span` seconds."""
    first = r.shot(rect)
    deadline = time.monotonic() + span
    while time.monotonic() < deadline:
        if r.shot(rect) != first:
            return False
        time.sleep(0.1)
    return True


@case("turns «3D» on, then clicks «Галерея», then «▶» of the pictures, then goes back to the cover",
      "the clip stops and goes away with the cover: the gallery stands still with its own ◀ ▶ buttons, "
      "▶ shows the next picture; back on the cover the clip runs again")
def three_d_on_the_gallery(r):
    r.click(*control("3d", 1).centre)
    moving(r, VIEW, "the 3D clip running on the cover")
    r.click(*control("3", 1).centre)
    wait_skin(r, 3, GALLERY_SKY, "the gallery screen")
    r.wait_settled(GALLERY_SKY)
    prev, nxt = control("prevpic", 3), control("nextpic", 3)
    # The gallery's page lies where the clip played on the cover.
    check(still(r, (270, 140, 380, 240)), "the clip still plays over the gallery's page")
    # Between its picture areas and its page the gallery shows its own sky, nothing of the clip.
    for gap in ((242, 140, 6, 250), (100, 262, 130, 36)):
        check(skin_shows(r, 3, gap), "the gallery's own picture is not at %s" % (gap,))
    for b, pic in ((prev, "btn/prevpic-1.bmp"), (nxt, "btn/nextpic-1.bmp")):
        check(shows_picture(r, pic, (b.x, b.y), tolerance=24), "the gallery's %s button is covered" % b.go)
    slide = (24, 94, 212, 160)
    before = r.shot(slide)
    r.click(*nxt.centre)
    r.wait_changed(slide, before, "the next picture in the slide area")
    r.move(400, 30)
    r.click(*control("1", 3).centre)
    wait_skin(r, 1, (20, 20, 90, 90), "the cover")
    moving(r, VIEW, "the 3D clip running again on the cover")


@case("turns «3D» on, closes the book and opens it again",
      "the book opens with «3D» lit and the clip running in the view")
def three_d_after_a_restart(r):
    sw = control("3d", 1)
    r.click(*sw.centre)
    moving(r, VIEW, "the 3D clip running")
    r._ended_ok = True
    r.click(760 + 12, 8 + 12)
    r.wait(lambda: r.proc.poll() is not None, "the program ended", timeout=20)
    r._ended_ok = False
    r.start(wait_cover=False)
    check(shows_picture(r, picture_of(sw, "fn4"), (sw.x, sw.y), tolerance=40) or
          not shows_picture(r, picture_of(sw, "fn1"), (sw.x, sw.y), tolerance=8), "«3D» is not lit after the restart")
    moving(r, VIEW, "the 3D clip running after the restart")
