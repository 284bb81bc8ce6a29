"""The keys that work wherever the focus is, pressed as X key events under the US and the Russian
layouts (and both, switched with Alt+Shift). Letter keys under the Russian layout are in their own
topic."""
import cases
from cases import case, check, control, wait_skin, shows_page_picture, PANE, READING_SKY
import harness

TITLE = (345, 10, 210, 26)
LAYOUTS = {"us": ("us", None), "ru": ("ru", None), "us,ru switched": ("us,ru", "grp:alt_shift_toggle")}


def set_layout(r, name):
    layouts, toggle = LAYOUTS[name]
    r.d.layout(layouts, toggle)
    if toggle:
        r.key("alt+shift")  # a reader's switch to the second group (Russian)


def open_reading(r):
    cases.open_reading(r)
    r.start_title = r.shot(TITLE)


def sun_shown(r):
    return r.shot(TITLE) != r.start_title and shows_page_picture(r, "img/sun.jpg", PANE)


def tag(layout):
    return layout.replace(",", "_").replace(" ", "_")


def chapter_keys(layout):
    @case("under the %s layout, presses Shift+Down, then Shift+Up, on the reading screen" % layout,
          "the next chapter (sun.htm), then start.htm again", name="shift_down_up_" + tag(layout))
    def f(r):
        open_reading(r)
        set_layout(r, layout)
        r.key("shift+Down")
        r.wait(lambda: sun_shown(r), "sun.htm after Shift+Down")
        r.key("shift+Up")
        r.wait(lambda: r.shot(TITLE) == r.start_title, "start.htm after Shift+Up")
    return f


def home_key(layout):
    @case("under the %s layout, presses Shift+Home on the reading screen" % layout, "the cover",
          name="shift_home_" + tag(layout))
    def f(r):
        open_reading(r)
        set_layout(r, layout)
        r.key("shift+Home")
        wait_skin(r, 1, (20, 20, 90, 90), "the cover")
    return f


def f1_key(layout, screen):
    @case("under the %s layout, presses F1 on screen %d" % (layout, screen), "a help window «Помощь»",
          name="f1_screen%d_%s" % (screen, tag(layout)))
    def f(r):
        if screen == 2:
            open_reading(r)
        set_layout(r, layout)
        r.key("F1")
        r.wait(lambda: r.window_named("^Помощь"), "a window captioned «Помощь»")
    return f


def esc_dialog(layout):
    @case("under the %s layout, opens the search dialog and presses Esc" % layout, "the dialog goes",
          name="esc_dialog_" + tag(layout))
    def f(r):
        open_reading(r)
        set_layout(r, layout)
        r.click(*control("findnext1", 2).centre)
        dlg = r.wait(lambda: next((w for w in r.others() if w.w == 400), None), "the search dialog")
        r.key("Escape")
        r.wait(lambda: dlg.id not in {w.id for w in r.others()}, "the dialog closed by Esc")
    return f


def esc_popup(layout):
    @case("under the %s layout, opens the planets' menu on the cover and presses Esc" % layout,
          "the menu goes", name="esc_popup_" + tag(layout))
    def f(r):
        set_layout(r, layout)
        r.click(*control("contextmenu1", 1).centre)
        pop = r.wait(lambda: next((w for w in r.windows(named=False) if (w.w, w.h) == (200, 244)), None), "the menu")
        r.key("Escape")
        r.wait(lambda: pop.id not in {w.id for w in r.windows(named=False)}, "the menu closed by Esc")
    return f


for _layout in LAYOUTS:
    chapter_keys(_layout)
    home_key(_layout)
    f1_key(_layout, 1)
    f1_key(_layout, 2)
    esc_dialog(_layout)
    esc_popup(_layout)


@case("presses Shift+Down on the cover", "nothing: the reading keys are off there; the cover stays")
def shift_down_on_cover(r):
    before = r.shot()
    r.key("shift+Down")
    r.wait_settled()
    check(r.shot().differing(before, 24) < 100, "the cover changed")
    check(not r.others(), "a window opened")


@case("presses F1 on the gallery screen", "nothing opens")
def f1_on_gallery(r):
    r.click(*control("3", 1).centre)
    wait_skin(r, 3, (300, 8, 400, 30), "the gallery")
    r.key("F1")
    r.wait_settled()
    check(r.window_named("^Помощь") is None, "a help window opened")


# Letter keys under the US layout (the Russian layout's are the keyboard topic's).

@case("under the US layout, presses Shift+T on the reading screen", "the thesaurus window")
def shift_t_us(r):
    open_reading(r)
    r.key("shift+t")
    r.wait(lambda: r.window_named("^Тезаурус"), "a window captioned «Тезаурус»")


@case("under the US layout, presses Shift+Z on the reading screen", "the tree stays: the demo's "
      "«Указатель» is a member of a switch group, and the key presses single switches only")
def shift_z_us(r):
    open_reading(r)
    tree = (34, 92, 196, 400)
    before = r.shot(tree)
    r.key("shift+z")
    r.wait_settled()
    check(r.shot(tree).differing(before, 24) < 50, "the tree changed")


@case("under the US layout, presses Ctrl+Shift+Z on the reading screen", "the tree column goes")
def ctrl_shift_z_us(r):
    open_reading(r)
    col = (40, 300, 150, 150)
    before = r.shot(col)
    r.key("ctrl+shift+z")
    r.wait_changed(col, before, "the tree's column gone")


@case("under the US layout, presses Ctrl+P on the reading screen", "the no-printer message or the "
      "print preview")
def ctrl_p_us(r):
    open_reading(r)
    r.key("ctrl+p")
    r.wait(lambda: r.window_named("^Предварительный просмотр") or
           next((w for w in r.others() if w.w == 400), None), "the message or the preview")


@case("under the US layout, presses Ctrl+A on the reading screen", "the page's text selected (the "
      "selection's colour covers the text)")
def ctrl_a_us(r):
    open_reading(r)
    before = r.shot(PANE)
    r.key("ctrl+a")
    after = r.wait_changed(PANE, before, "the selection on the page")
    check(after.differing(before, 24) > 2000, "too little of the page changed")
