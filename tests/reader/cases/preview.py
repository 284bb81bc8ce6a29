"""Printing from the reading screen without a printer: the message, the print preview and its
pointer tools, as the reader drives them."""
from cases import case, check, control, wait_skin, picture, READING_SKY, open_reading
import harness

PREVIEW = "^Предварительный просмотр"


def open_preview(r):
    """«Печать» on the reading screen; without a printer the skinned message comes first: its
    OK button is clicked as a reader would, once it is drawn."""
    open_reading(r)
    r.click(*control("printhtml", 2).centre)
    ok = picture("dlg/ok-1.bmp")

    def message_or_preview():
        p = r.window_named(PREVIEW)
        if p:
            return ("preview", p)
        for w in r.others():
            if w.w == picture("dlg/dlg1.bmp").width and r.shot(window=w).dark_share() < 0.3:
                return ("message", w)
        return None

    kind, w = r.wait(message_or_preview, "the no-printer message or the print preview")
    if kind == "message":
        r.wait_settled(window=w) if False else r.wait_settled()
        r.click(160 + ok.width // 2, 92 + ok.height // 2, window=w)
        w = r.wait(lambda: r.window_named(PREVIEW), "the print preview after the message")
    r.focus(w)
    r.wait_settled()
    return w


def page_box(r, w):
    """The white sheet's bounding box in the preview window (x0, y0, x1, y1)."""
    shot = r.shot(window=w)
    xs, ys = [], []
    for y in range(60, shot.height - 30, 4):
        for x in range(0, shot.width, 4):
            p = shot.px(x, y)
            if p[0] > 245 and p[1] > 245 and p[2] > 245:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs), max(ys))


@case("clicks «Печать» on the reading screen without a printer", "a drawn message first, then the "
      "print preview with the page's white sheet")
def print_without_printer(r):
    w = open_preview(r)
    check(page_box(r, w) is not None, "no white sheet in the preview")


@case("in the preview, right-clicks the page twice", "the sheet shrinks each time (the view zoom "
      "tool zooms out); no menu opens over it")
def right_click_zooms_out(r):
    w = open_preview(r)
    before = r.wait(lambda: page_box(r, w), "the sheet")
    others = {x.id for x in r.others()}
    cx, cy = (before[0] + before[2]) // 2, (before[1] + before[3]) // 2
    r.click(cx, cy, button=3, window=w)
    first = r.wait(lambda: (lambda b: b if b and b != before else None)(page_box(r, w)), "the sheet after the first right-click")
    r.wait_settled()
    menus = [x for x in r.others() if x.id not in others and x.id != w.id]
    check(not menus, "a menu opened over the page: %s" % menus)
    check(first[2] - first[0] < before[2] - before[0], "the sheet did not shrink: %s -> %s" % (before, first))
    cx, cy = (first[0] + first[2]) // 2, (first[1] + first[3]) // 2
    r.click(cx, cy, button=3, window=w)
    second = r.wait(lambda: (lambda b: b if b and b != first else None)(page_box(r, w)),
                    "the sheet after the second right-click (not spent closing a menu)")
    check(second[2] - second[0] < first[2] - first[0], "the sheet did not shrink again: %s -> %s" % (first, second))


@case("in the preview, right-clicks the status bar", "the preview's menu opens there (page numbers, "
      "captions, backgrounds); Esc closes it")
def right_click_status_menu(r):
    w = open_preview(r)
    others = {x.id for x in r.others()}
    r.click(60, w.h - 8, button=3, window=w)
    menu = r.wait(lambda: next((x for x in r.others() if x.id not in others and x.id != w.id), None),
                  "the preview's menu")
    check(menu.h >= 50, "the menu is %dx%d" % (menu.w, menu.h))
    r.key("Escape")
    r.wait(lambda: menu.id not in {x.id for x in r.others()}, "the menu closed by Esc")
