"""A reader with only a keyboard: Tab and Shift+Tab walk the screen's controls in reading order
(the skin's buttons and switches, the page, then the page's links, then the contents), Enter
presses what has the focus, and every step shows on the screen."""
from cases import (case, check, control, menu_item_marked, planets_menu, skin_walk, tab_to, tab_to_control, wait_skin,
                   shows_page_picture, picture, PANE)
import harness

COVER_SKY = (20, 20, 90, 90)
READING_SKY = (560, 8, 160, 28)


def open_reading_by_keys(r):
    """Tab to «Читать» (its pointed-at look shows where the focus is) and press Enter."""
    walk = skin_walk(1)
    read = control("screen2=start.htm", 1)
    at = next(i for i, c in enumerate(walk) if c.go == read.go)
    rest = r.shot(read.rect)
    r.focus()
    tab_to(r, at + 1)
    r.wait_changed(read.rect, rest, "the focus on «Читать» (its pointed-at look)")
    r.key("Return")
    wait_skin(r, 2, READING_SKY, "the reading screen")
    r.wait(lambda: r.shot((400, 200, 200, 100)).count(lambda R, G, B: R > 240 and G > 240 and B > 240) > 5000,
           "the white page of start.htm in the pane")
    r.wait_settled()


@case("Tab to «Читать», Enter", "«Читать» takes its pointed-at look when Tab reaches it; Enter opens the "
      "reading screen with the start page, as a click does")
def tab_enter_read(r):
    open_reading_by_keys(r)


@case("Tab along the cover's controls", "each stop shows its control's pointed-at look, one at a time, "
      "in reading order; Shift+Tab goes back")
def tab_walks_cover(r):
    walk = skin_walk(1)[:4]
    rests = [r.shot(c.rect) for c in walk]
    r.focus()
    for i, c in enumerate(walk):
        r.key("Tab")
        r.wait(lambda: r.shot(c.rect) != rests[i], "the focus on the cover's control %s" % c.go)
        if i:
            prev = walk[i - 1]
            r.wait(lambda: r.shot(prev.rect) == rests[i - 1], "the control before (%s) at rest again" % prev.go)
    r.key("shift+Tab")
    r.wait(lambda: r.shot(walk[-2].rect) != rests[-2], "Shift+Tab back on %s" % walk[-2].go)
    r.wait(lambda: r.shot(walk[-1].rect) == rests[-1], "%s at rest again" % walk[-1].go)


@case("on the reading screen: Tab into the page, Tab to its first link, Enter", "the link's focus mark "
      "on the page; Enter opens sun.htm with its picture of the Sun")
def tab_follow_link(r):
    open_reading_by_keys(r)
    # After the skin's controls the page itself, then its first link.
    tab_to(r, len(skin_walk(2)))
    page = r.wait_settled(PANE)
    r.key("Tab")
    marked = r.wait_changed(PANE, page, "the focus mark on the page's first link")
    check(marked.differing(page) < 3000, "more than a link's outline changed on the page")
    r.key("Return")
    r.wait(lambda: shows_page_picture(r, "img/sun.jpg", PANE), "sun.htm with its picture of the Sun in the pane")


@case("with only the keyboard: «Читать», a link, a search for «Юпитер», back to the cover",
      "each screen in turn: the reading screen, sun.htm, the search dialog with its list of pages found, the cover")
def keyboard_walk(r):
    open_reading_by_keys(r)
    tab_to(r, len(skin_walk(2)) + 1)
    r.key("Return")
    r.wait(lambda: shows_page_picture(r, "img/sun.jpg", PANE), "sun.htm after Enter on the first link")
    # The search dialog, its field taking what is typed.
    r.key("ctrl+f")
    width = picture("dlg/dlg2.bmp").width
    dlg = r.wait(lambda: next((w for w in r.others() if w.w == width), None), "the search dialog")
    r.wait(lambda: r.shot(window=dlg).dark_share() < 0.5, "the search dialog drawn")
    r.wait_settled()
    listed = (10, 128, 370, 100)  # where the dialog lists the pages found
    before = r.shot(listed, dlg)  # the page under the dialog's short form
    r.type("Юпитер")
    r.key("Return")
    r.wait(lambda: r.shot(listed, dlg) != before and
           r.shot(listed, dlg).count(lambda R, G, B: R > 240 and G > 240 and B > 240) > 370 * 100 // 2,
           "the list of pages found, white in the dialog")
    r.key("Escape")
    r.wait(lambda: dlg.id not in {w.id for w in r.others()}, "the dialog closed by Esc")
    r.focus()
    r.key("shift+Home")
    wait_skin(r, 1, COVER_SKY, "the cover again")


@case("Tab to «Планеты», Enter, Down, Enter; the menu again, Esc",
      "the planets' menu opens at the button with «Солнце» marked by its pointed-at look; Down marks "
      "«Меркурий» alone; Enter opens mercury.htm as a click does; opened again, Esc closes it")
def planets_menu_by_keys(r):
    b = control("contextmenu1", 1)
    tab_to_control(r, b)
    r.key("Return")
    menu = planets_menu(r)
    # Where a click at the button's centre would have opened it, wherever the pointer is.
    cx, cy = r.main.x + b.centre[0], r.main.y + b.centre[1]
    check(abs(menu.x - cx) <= 2 and abs(menu.y - cy) <= 2,
          "the menu opens at %d, %d, not at the button's centre %d, %d" % (menu.x, menu.y, cx, cy))
    r.wait(lambda: menu_item_marked(r, menu, 0), "«Солнце» marked")
    r.key("Down")
    r.wait(lambda: menu_item_marked(r, menu, 1) and not menu_item_marked(r, menu, 0), "«Меркурий» marked alone")
    r.key("Return")
    wait_skin(r, 2, READING_SKY, "the reading screen")
    r.wait(lambda: shows_page_picture(r, "img/mercury.jpg", PANE), "mercury.htm with its picture of Mercury")
    r.wait(lambda: menu.id not in {w.id for w in r.others()}, "the menu gone")
    # Back on the cover, the menu once more, and Esc.
    r.key("shift+Home")
    wait_skin(r, 1, COVER_SKY, "the cover again")
    tab_to_control(r, b, on_first=True)
    r.key("space")
    menu = planets_menu(r)
    r.key("Escape")
    r.wait(lambda: menu.id not in {w.id for w in r.others()}, "the menu closed by Esc")
