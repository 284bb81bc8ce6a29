"""The cover (screen 1): its captioned buttons, the 2D/3D switches, the window's own buttons."""
from cases import (case, check, control, controls, skin_shows, wait_skin, shows_picture, shows_page_picture, picture,
                   picture_of, PANE)
import harness

# Parts of each screen's skin no control, pane or text covers.
COVER_SKY = (20, 20, 90, 90)       # the sun in the top left
READING_SKY = (560, 8, 160, 28)    # above the toolbar, right of the page title
GALLERY_SKY = (300, 8, 400, 30)


@case("opens the book", "the cover's own picture in the window, the 2D switch lit")
def shows_cover(r):
    check(skin_shows(r, 1, COVER_SKY), "the cover's skin is not on the screen")
    sw = control("2d", 1)
    check(shows_picture(r, picture_of(sw, "fn4"), (sw.x, sw.y)) or
          not shows_picture(r, picture_of(sw, "fn1"), (sw.x, sw.y)),
          "the 2D switch is not lit")


@case("clicks «Читать»", "the reading screen's skin; the start page in the pane")
def read_button(r):
    b = control("screen2=start.htm", 1)
    r.click(*b.centre)
    wait_skin(r, 2, READING_SKY, "the reading screen")
    r.wait(lambda: r.shot((400, 200, 200, 100)).count(lambda R, G, B: R > 240 and G > 240 and B > 240) > 5000,
           "the white page of start.htm in the pane")


@case("clicks «Галерея»", "the gallery screen's skin")
def gallery_button(r):
    r.click(*control("3", 1).centre)
    wait_skin(r, 3, GALLERY_SKY, "the gallery screen")


def new_window(r, before, what, pred=lambda w: True):
    """Waits for a window that was not there `before`; returns it."""
    ids = {w.id for w in before}
    return r.wait(lambda: next((w for w in r.windows() if w.id not in ids and pred(w)), None), what)


def not_black(r, w):
    """Whether the window's part of the screen is drawn (a black box is not)."""
    return r.shot(window=w).dark_share() < 0.5


@case("clicks «Справка»", "a help window captioned «Помощь» opens with the help page")
def help_button(r):
    r.click(*control("help", 1).centre)
    w = r.wait(lambda: r.window_named("^Помощь"), "a window captioned «Помощь»")
    r.wait(lambda: not_black(r, w), "the help window drawn")


@case("clicks «Тезаурус»", "the thesaurus window «Тезаурус» opens")
def thesaurus_button(r):
    r.click(*control("tesaurus", 1).centre)
    w = r.wait(lambda: r.window("Тезаурус"), "a window captioned «Тезаурус»")
    r.wait(lambda: not_black(r, w), "the thesaurus window drawn")


@case("clicks «Планеты»", "the planets' menu drops under the pointer; a click on «Марс» opens mars.htm")
def planets_button(r):
    b = control("contextmenu1", 1)
    r.click(*b.centre)
    menu = r.wait(lambda: next((w for w in r.windows(named=False) if (w.w, w.h) == (200, 244)), None),
                  "the planets' popup menu, 200 x 244, on the screen")
    r.wait(lambda: not_black(r, menu), "the popup drawn")
    # Items are 26 pixels high from 5, 5: Марс is the fifth.
    r.click(100, 5 + 4 * 26 + 13, window=menu)
    wait_skin(r, 2, READING_SKY, "the reading screen")
    r.wait(lambda: shows_page_picture(r, "img/mars.jpg", PANE), "mars.htm with its picture of Mars in the pane")
    check(not shows_page_picture(r, "img/neptune.jpg", PANE), "the picture of Neptune is in the pane too")


@case("points at «Читать» and away", "the button takes its hover look, then its rest look again")
def hover_button(r):
    b = control("screen2=start.htm", 1)
    rest = r.shot(b.rect)
    r.move(*b.centre)
    hover = r.wait_changed(b.rect, rest, "the hover look of «Читать»")
    r.move(400, 300)
    r.wait(lambda: r.shot(b.rect) == rest, "the rest look of «Читать» again")


@case("clicks «3D», then «2D»", "the view moves while 3D is on and stands still after 2D")
def three_d_switch(r):
    view = (30, 140, 640, 250)
    still = r.shot(view)
    r.click(*control("3d", 1).centre)
    first = r.wait_changed(view, still, "the 3D clip in the view")
    r.wait_changed(view, first, "the 3D clip moving on")
    r.click(*control("2d", 1).centre)
    pic = r.wait_settled(view)
    check(pic.differing(still, 8) < 200, "the still picture is back after «2D»")


@case("clicks the window's minimise button", "the window goes to the taskbar (iconic)")
def minimise_button(r):
    r.click(*control("minimize").centre if False else (730 + 12, 8 + 12))
    r.wait(lambda: "_NET_WM_STATE_HIDDEN" in r.state_of(r.main.id), "the window iconified")


@case("clicks the window's close button", "the book's window goes away and the program ends")
def close_button(r):
    r._ended_ok = True
    r.click(760 + 12, 8 + 12)
    r.wait(lambda: r.proc.poll() is not None, "the program ended", timeout=20)
    check(r.proc.returncode == 0, "exit code %s" % r.proc.returncode)
    check(r.window(harness.TITLE) is None, "a window of the book is still on the screen")


@case("drags the cover by its sky", "the window follows the pointer by the same distance")
def drag_window(r):
    x0, y0 = r.main.x, r.main.y
    r.drag(60, 200, 160, 260)
    moved = r.wait(lambda: (lambda w: w if (w.x, w.y) == (x0 + 100, y0 + 60) else None)(r.refresh()),
                   "the window moved by 100, 60")
    check(skin_shows(r, 1, COVER_SKY), "the moved window shows the cover")


@case("looks at the cover's buttons and switches", "each stands on the cover's starry sky: the corners "
      "outside its round shape show the sky as the cover's picture has it there, no dark box")
def controls_stand_on_the_sky(r):
    r.move(790, 300)  # nothing under the pointer
    r.wait_settled()
    mine = [c for c in controls(1) if c.screen == 1 and c.w > 0]
    check(len(mine) >= 8, "the cover has %d controls" % len(mine))
    sky = picture("skin/screen1.bmp")
    window = r.shot((0, 0, sky.width, sky.height))  # one screenshot, read in places
    for c in mine:
        for cx, cy in ((c.x, c.y), (c.x + c.w - 2, c.y), (c.x, c.y + c.h - 2), (c.x + c.w - 2, c.y + c.h - 2)):
            got = window.crop(cx, cy, 2, 2)
            bad = got.differing(sky.crop(cx, cy, 2, 2), 6)
            check(bad == 0, "%r: the corner at %d,%d is not the cover's sky (%s there, the sky %s)"
                  % (c, cx, cy, got.px(0, 0), sky.crop(cx, cy, 2, 2).px(0, 0)))
