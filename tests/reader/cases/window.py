"""The window as the window manager handles it: the standard layout maximised and sized by the
reader, back to the skin; the help window's size; moving and closing."""
from cases import case, check, control, wait_skin, skin_shows, READING_SKY, open_reading, toolbar_buttons
import harness


def maximised(r, wid):
    s = r.state_of(wid)
    return "_NET_WM_STATE_MAXIMIZED_VERT" in s and "_NET_WM_STATE_MAXIMIZED_HORZ" in s


def enter_standard(r):
    open_reading(r)
    r.click(*control("standartwin", 2).centre)
    return r.wait(lambda: (lambda w: w if w and w.w > 1000 and w.h > 800 else None)(r.refresh()),
                  "the standard layout filling the screen")


@case("clicks «Обычное окно» on the reading screen", "a framed window, maximised by the window "
      "manager to the whole screen, the page filling it")
def standard_layout_maximised(r):
    w = enter_standard(r)
    r.wait(lambda: maximised(r, w.id), "the window manager's maximised state")
    left, right, top, bottom = r.frame_extents(w.id)
    check(w.w + left + right >= r.d.width - 2 and w.w + left + right <= r.d.width, "width %d of %d" % (w.w, r.d.width))
    check(top > 0, "the window has no title bar of the window manager")


@case("in the standard layout, double-clicks the title bar, then drags the corner with Alt+right "
      "button", "the window restores to a smaller size, then takes the size the reader drags")
def standard_layout_resized(r):
    w = enter_standard(r)
    r.wait(lambda: maximised(r, w.id), "maximised")
    r.title_double_click(w)
    small = r.wait(lambda: (lambda n: n if not maximised(r, n.id) and n.w < w.w else None)(r.refresh()),
                   "the window restored below the screen's size")
    r.wm_resize(small, -120, -80)
    got = r.wait(lambda: (lambda n: n if (n.w, n.h) != (small.w, small.h) else None)(r.refresh()),
                 "the window's size changed by the drag")
    check(abs(got.w - (small.w - 120)) <= 12 and abs(got.h - (small.h - 80)) <= 12,
          "dragged by -120, -80 from %dx%d, got %dx%d" % (small.w, small.h, got.w, got.h))
    # The page follows the window: its white reaches the new bottom right.
    page = r.shot((got.w - 60, got.h - 60, 30, 30))
    check(page.count(lambda R, G, B: R > 230 and G > 230 and B > 230) > 400, "the page does not fill the resized window")


@case("in the standard layout, clicks «Свернуть» on the toolbar", "the skinned reading screen again, "
      "800 x 560, not maximised, and it cannot be resized")
def standard_layout_back(r):
    w = enter_standard(r)
    r.wait(lambda: maximised(r, w.id), "maximised")
    r.wait_settled((0, 0, 400, 26))
    spans = toolbar_buttons(r)
    check(len(spans) == 2, "the toolbar shows %d buttons (%s), not «Печать» and «Свернуть»" % (len(spans), spans))
    r.click((spans[1][0] + spans[1][1]) // 2, 13)
    back = r.wait(lambda: (lambda n: n if n and (n.w, n.h) == (800, 560) else None)(r.refresh()),
                  "the skinned window's 800 x 560")
    wait_skin(r, 2, READING_SKY, "the reading screen's skin")
    check(not maximised(r, back.id), "still maximised")
    r.wm_resize(back, -100, -100)
    r.wait_settled()
    r.refresh()
    check((r.main.w, r.main.h) == (800, 560), "the skin was resized to %dx%d" % (r.main.w, r.main.h))


@case("clicks «Справка» on the cover", "a help window «Помощь» of 640 x 480 in the standard layout, "
      "resizable by the window manager; Esc ends it")
def help_window_size(r):
    r.click(*control("help", 1).centre)
    w = r.wait(lambda: r.window_named("^Помощь"), "a window captioned «Помощь»")
    check((w.w, w.h) == (640, 480), "the help window is %dx%d" % (w.w, w.h))
    r.wm_resize(w, 100, 60)
    got = r.wait(lambda: (lambda n: n if n and (n.w, n.h) != (640, 480) else None)(r.geometry(w.id)), "resized")
    check(abs(got.w - 740) <= 12 and abs(got.h - 540) <= 12, "dragged to %dx%d" % (got.w, got.h))
    r.focus(got)
    r.key("Escape")
    r.wait(lambda: r.window_named("^Помощь") is None, "the help window ended by Esc")


@case("clicks «Справка» on the cover", "the help window's caption names the help page by its title, "
      "«Помощь — Справка», with no path of the book's drive or of the disc")
def help_window_caption(r):
    r.click(*control("help", 1).centre)
    got = r.wait(lambda: (lambda n: n if n and n.name != "Помощь" else None)(r.window_named("^Помощь")),
                 "a window captioned «Помощь» and the page's title")
    check(got.name == "Помощь — Справка", "the help window is captioned %r" % got.name)
