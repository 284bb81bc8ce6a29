"""The reading screen (screen 2): every button and switch, the trees, the page's menu, the keys that
work whatever the keyboard layout. Pages are told apart by their pictures."""
import cases
from cases import case, check, control, controls, picture, wait_skin, skin_shows, shows_page_picture, PANE, READING_SKY
import os

import harness

TREE = (34, 92, 196, 400)


TITLE = (345, 10, 210, 26)  # the page's title, as the skin's text line 1 shows it


def open_reading(r):
    """The reading screen on start.htm; remembers how its title and page look."""
    cases.open_reading(r)
    r.start_title = r.shot(TITLE)
    r.start_page = r.shot(PANE)
    check(r.start_title.count(lambda R, G, B: R > 200 and G > 160 and B < 160) > 30, "no page title on the screen")


def on_start(r):
    # Links visited meanwhile take another colour: the title and the pictures tell the page.
    return r.shot(TITLE) == r.start_title and not shows_sun(r)


def wait_start(r, what="start.htm (its title «О книге» and page as first shown)"):
    r.wait(lambda: on_start(r), what)


def wait_page(r, pic, name, rect=PANE):
    if pic == "img/orbits.jpg":
        return wait_start(r)
    return r.wait(lambda: r.shot(TITLE) != r.start_title and shows_page_picture(r, pic, rect),
                  "%s (another title, its picture %s) in the pane" % (name, pic))


def shows_sun(r):
    return shows_page_picture(r, "img/sun.jpg", PANE)


def press(r, go):
    r.click(*control(go, 2).centre)


def rest(r):
    """The pointer to an empty part of the skin, so that no hover look stays."""
    r.move(790, 300)


@case("points at every button of the reading screen in turn", "each takes its hover picture (fn2) "
      "and gives it back when the pointer leaves")
def every_button_hover(r):
    open_reading(r)
    for b in [c for c in controls(2) if c.kind == "button"]:
        up = picture(b.v["fn1"].replace("\\", "/"))
        mv = picture(b.v["fn2"].replace("\\", "/"))
        r.move(*b.centre)
        r.wait(lambda: r.shot(b.rect).differing(mv, 24) <= b.w * b.h // 20,
               "the hover picture of %s (%s)" % (b.go, b.hint))
        rest(r)
        r.wait(lambda: r.shot(b.rect).differing(up, 24) <= b.w * b.h // 20, "the rest picture of %s" % b.go)


@case("clicks «Следующий раздел», then «Предыдущий раздел»", "sun.htm (the Sun's picture), then "
      "start.htm again")
def next_prev_chapter(r):
    open_reading(r)
    press(r, "nextchapter")
    wait_page(r, "img/sun.jpg", "sun.htm")
    press(r, "prevchapter")
    wait_page(r, "img/orbits.jpg", "start.htm")
    check(not shows_sun(r), "the Sun's picture stayed")


@case("goes to sun.htm, clicks «Назад», then «Вперёд»", "start.htm, then sun.htm again")
def back_forward(r):
    open_reading(r)
    press(r, "nextchapter")
    wait_page(r, "img/sun.jpg", "sun.htm")
    press(r, "back")
    r.wait(lambda: not shows_sun(r), "start.htm back")
    wait_page(r, "img/orbits.jpg", "start.htm")
    press(r, "forward")
    wait_page(r, "img/sun.jpg", "sun.htm")


@case("goes to sun.htm, clicks «Первая страница»", "start.htm")
def home_button(r):
    open_reading(r)
    press(r, "nextchapter")
    wait_page(r, "img/sun.jpg", "sun.htm")
    press(r, "html20=start.htm")
    wait_page(r, "img/orbits.jpg", "start.htm")


@case("goes to sun.htm, clicks «Список пройденных страниц»", "the history popup drops with an entry")
def history_back_popup(r):
    open_reading(r)
    press(r, "nextchapter")
    wait_page(r, "img/sun.jpg", "sun.htm")
    before = {w.id for w in r.others()}
    press(r, "historyback")
    pop = r.wait(lambda: next((w for w in r.others() if w.id not in before), None), "the history popup")
    check(pop.h >= 26, "the popup is %dx%d" % (pop.w, pop.h))
    check(r.shot(window=pop).dark_share() < 0.5, "the popup is black")


@case("goes to sun.htm and back, clicks «Список страниц впереди»", "the forward history popup drops")
def history_forward_popup(r):
    open_reading(r)
    press(r, "nextchapter")
    wait_page(r, "img/sun.jpg", "sun.htm")
    press(r, "back")
    r.wait(lambda: not shows_sun(r), "start.htm back")
    before = {w.id for w in r.others()}
    press(r, "historyforward")
    pop = r.wait(lambda: next((w for w in r.others() if w.id not in before), None), "the forward popup")
    check(pop.h >= 26, "the popup is %dx%d" % (pop.w, pop.h))


@case("clicks «Добавить страницу в избранное», then «Избранное»", "the favourites popup lists the "
      "page; after «Убрать страницу из избранного» it has one entry less")
def favourites(r):
    open_reading(r)
    press(r, "addtofavorite")
    r.wait_settled()
    before = {w.id for w in r.others()}
    press(r, "showfavorite")
    pop = r.wait(lambda: next((w for w in r.others() if w.id not in before), None), "the favourites popup")
    full = pop.h
    r.key("Escape")
    r.wait(lambda: pop.id not in {w.id for w in r.others()}, "the popup closed by Esc")
    press(r, "deletefromfavorite")
    r.wait_settled()
    before = {w.id for w in r.others()}
    press(r, "showfavorite")
    shown = r.wait_settled
    r.wait_settled()
    pops = [w for w in r.others() if w.id not in before]
    check(not pops or pops[0].h < full, "the favourites popup did not lose the entry (%d -> %s)" % (
        full, [p.h for p in pops]))


@case("opens «Ссылки всех видов», scrolls it down with the wheel, clicks «В начало страницы»", "the page's "
      "top again")
def top_button(r):
    open_reading(r)
    r.click(70, 166)  # «Ссылки всех видов» in the contents tree
    r.wait(lambda: r.shot(TITLE) != r.start_title, "another page's title")
    r.wait_settled()
    top = r.shot(PANE)
    r.move(500, 300)
    for _ in range(6):
        r.d.run("xdotool", "click", "5")
    r.wait_changed(PANE, top, "the page scrolled by the wheel")
    press(r, "tophtml")
    r.wait(lambda: r.shot(PANE).differing(top, 24) < 200, "the page's top as it was")


@case("clicks the «Регистр» switch twice", "its lamp lights (the «да» look), then goes out")
def case_switch(r):
    open_reading(r)
    s = control("caseon", 2)
    off = r.shot(s.rect)
    r.click(*s.centre)
    on = r.wait_changed(s.rect, off, "the switch's look changed")
    rest(r)
    lit = r.wait_settled(s.rect)
    check(lit.differing(off, 24) > 50, "the switch looks as before")
    r.click(*s.centre)
    rest(r)
    r.wait(lambda: r.shot(s.rect).differing(off, 24) < 30, "the switch back to «нет»")


@case("clicks «Указатель», then «Содержание»", "the tree shows the alphabetical index, then the "
      "contents again")
def tree_switches(r):
    open_reading(r)
    contents = r.shot(TREE)
    r.click(*control("tree1", 2).centre)
    index = r.wait_changed(TREE, contents, "the alphabetical index in the tree")
    r.click(*control("tree2", 2).centre)
    r.wait(lambda: r.shot(TREE).differing(contents, 24) < 100, "the contents tree again")


@case("clicks «Скрыть дерево», then «Показать дерево»", "the tree column goes and the page takes its "
      "room; then the column comes back")
def hide_tree(r):
    open_reading(r)
    col = (40, 300, 150, 150)
    with_tree = r.shot(col)
    s = control("offtree", 2)
    r.click(*s.centre)
    r.wait_changed(col, with_tree, "the tree's column changed")
    r.wait(lambda: r.shot((40, 300, 150, 150)).count(lambda R, G, B: R > 240 and G > 240 and B > 240) > 150 * 150 * 0.8,
           "the page's white where the column was")
    r.click(*s.centre)
    r.wait(lambda: r.shot(col).differing(with_tree, 24) < 200, "the tree's column back")


@case("clicks «Солнце» in the contents tree", "sun.htm in the pane")
def tree_click(r):
    open_reading(r)
    r.click(60, 110)
    wait_page(r, "img/sun.jpg", "sun.htm")


@case("right-clicks the page", "the page's menu (six entries) drops at the pointer; Esc closes it")
def page_menu(r):
    open_reading(r)
    before = {w.id for w in r.others()}
    r.click(500, 400, button=3)
    pop = r.wait(lambda: next((w for w in r.others() if w.id not in before), None), "the page's menu")
    check(pop.h >= 6 * 26, "the menu is %dx%d, not six entries" % (pop.w, pop.h))
    r.key("Escape")
    r.wait(lambda: pop.id not in {w.id for w in r.others()}, "the menu closed by Esc")


@case("clicks «Обложка»", "the cover again")
def cover_button(r):
    open_reading(r)
    press(r, "1")
    wait_skin(r, 1, (20, 20, 90, 90), "the cover")


@case("clicks «Галерея и материалы»", "the gallery screen")
def gallery_button(r):
    open_reading(r)
    press(r, "3")
    wait_skin(r, 3, (300, 8, 400, 30), "the gallery")


@case("clicks «Тезаурус» (T) on the reading screen", "the thesaurus window")
def thesaurus_button(r):
    open_reading(r)
    press(r, "tesaurus")
    r.wait(lambda: r.window_named("^Тезаурус"), "a window captioned «Тезаурус»")


@case("clicks «Настройки» on the reading screen", "the options window")
def options_button(r):
    open_reading(r)
    press(r, "options")
    r.wait(lambda: r.window_named("^Настройки"), "a window captioned «Настройки»")


@case("clicks «О книге» on the reading screen", "the About box, drawn")
def about_button(r):
    open_reading(r)
    before = {w.id for w in r.others()}
    press(r, "about")
    box = r.wait(lambda: next((w for w in r.others() if w.id not in before), None), "the About box")
    r.wait(lambda: r.shot(window=box).dark_share() < 0.2, "the About box drawn")


@case("clicks «Справка» on the reading screen", "a help window «Помощь»")
def help_button(r):
    open_reading(r)
    press(r, "help")
    r.wait(lambda: r.window_named("^Помощь"), "a window captioned «Помощь»")


@case("clicks «Сохранить копию страницы», types a file name in the save window, presses Enter",
      "the save window «Сохранить как» drawn over the book; the page's copy is written there")
def copy_button(r):
    open_reading(r)
    press(r, "copyhtml")
    w = r.wait(lambda: r.window_named("^Сохранить как"), "a window captioned «Сохранить как»")
    r.wait(lambda: r.shot(window=w).count(lambda R, G, B: R > 200 and G > 200 and B > 200) > w.w * w.h // 3,
           "the save window drawn")
    target = os.path.join(r.home, "copy.htm")
    r.focus(w)
    r.key("ctrl+a")
    r.type(target)
    r.key("Return")
    r.wait(lambda: os.path.exists(target) and os.path.getsize(target) > 0, "the copy written to " + target)
    with open(target, "rb") as f:
        check("Солнечная система".encode("cp1251") in f.read(), "the copy is not start.htm")
    r.wait(lambda: r.window_named("^Сохранить как") is None, "the save window closed")
