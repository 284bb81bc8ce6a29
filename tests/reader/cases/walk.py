"""A walk through the demo as a new reader makes it: the place kept across the standard layout, a
copy of the page saved where the reader says, the search field taking what is typed at once, the
gallery's materials answered on the status line and left again by the gallery's own buttons."""
import os

from cases import case, check, control, wait_skin, picture, READING_SKY, open_reading, toolbar_buttons
import harness

GALLERY_SKY = (300, 8, 100, 24)
# The reading screen's panel: the contents column and the page beside it (its _html rectangle).
PANEL = (33, 90, 673, 421)
# The status lines (their text is the book's green, 96,255,144), on the reading and gallery screens.
STATUS2 = (40, 522, 280, 22)
STATUS3 = (40, 516, 200, 22)
# The gallery's page, and its text below the pictures (whose browns would pass for links).
GALLERY_PAGE = (250, 90, 530, 410)
GALLERY_TEXT = (250, 275, 530, 120)


def open_gallery(r):
    r.click(*control("3", 1).centre)
    wait_skin(r, 3, GALLERY_SKY, "the gallery screen")
    r.wait_settled()


def status_text(r, rect):
    """Pixels of the status line's green text in `rect` (the line blinks: polled, never once)."""
    return r.shot(rect).count(lambda R, G, B: G > 190 and R < 170 and B < 200 and G - R > 50)


def wait_status(r, rect, what):
    return r.wait(lambda: status_text(r, rect) > 30, what)


def link_colour(R, G, B):
    # The pages' links: the hot-spot colour (102, 51, 0) and its visited shade.
    return R > 70 and R < 170 and G > 20 and G < 110 and B < 60 and R - G > 30


def first_link(r, rect, skip=0):
    """Where the `skip`-th link (by rows of link-coloured text, top first) of the page in `rect` is."""
    img = r.shot(rect)
    rows = [y for y in range(img.height) if sum(1 for x in range(img.width) if link_colour(*img.px(x, y))) > 6]
    groups, last = [], None
    for y in rows:
        if last is None or y > last + 3:
            groups.append([y])
        else:
            groups[-1].append(y)
        last = y
    check(len(groups) > skip, "the page shows %d lines with links, not %d" % (len(groups), skip + 1))
    ys = groups[skip]
    y = (ys[0] + ys[-1]) // 2
    xs = [x for x in range(img.width) if link_colour(*img.px(x, y))]
    # The first run of link colour on that line: the first link's middle.
    run = [xs[0]]
    for x in xs[1:]:
        if x > run[-1] + 12:
            break
        run.append(x)
    return rect[0] + (run[0] + run[-1]) // 2, rect[1] + y


@case("on the reading screen steps two chapters on, clicks ☐ «Обычное окно», then «Свернуть»",
      "the skin again with the same page and the contents column beside it, as before")
def standard_layout_keeps_the_place(r):
    open_reading(r)
    for _ in range(2):
        before = r.shot(PANEL)
        r.click(*control("nextchapter", 2).centre)
        r.wait_changed(PANEL, before, "the next chapter")
        r.wait_settled(PANEL)
    place = r.shot(PANEL)
    r.click(*control("standartwin", 2).centre)
    w = r.wait(lambda: (lambda n: n if n and n.w > 900 else None)(r.refresh()), "the standard layout")
    r.wait_settled((0, 0, 400, 26))
    spans = toolbar_buttons(r)
    check(len(spans) == 2, "the toolbar shows %d buttons, not «Печать» and «Свернуть»" % len(spans))
    r.click((spans[1][0] + spans[1][1]) // 2, 13)
    r.wait(lambda: (lambda n: n if n and (n.w, n.h) == (800, 560) else None)(r.refresh()), "the skin's 800 x 560")
    wait_skin(r, 2, READING_SKY, "the reading screen's skin")
    r.wait_settled(PANEL)
    back = r.shot(PANEL)
    bad = back.differing(place, 24)
    check(bad < PANEL[2] * PANEL[3] // 50,
          "the panel differs from before the standard layout in %d pixels (the page or the contents column moved)" % bad)


@case("on the reading screen clicks «Сохранить копию страницы», types a file name, Enter",
      "a save dialog; the page written under that name; the status line answers")
def page_copy_is_saved_where_asked(r):
    open_reading(r)
    known = {w.id for w in r.windows()}
    r.click(*control("copyhtml", 2).centre)
    dlg = r.wait(lambda: next((w for w in r.windows() if w.id not in known and w.w > 300), None), "a save dialog")
    r.focus(dlg)
    target = os.path.join(r.home, "copy.htm")
    r.key("ctrl+a")
    r.type(target)
    r.key("Return")
    r.wait(lambda: os.path.isfile(target) and os.path.getsize(target) > 0, "the copy " + target)
    with open(target, "rb") as f:
        check(b"<title>" in f.read().lower(), "the copy is not the page")
    wait_status(r, STATUS2, "«Файл скопирован» on the status line")


@case("presses Ctrl+F on the reading screen and types a word at once, then Enter",
      "the word in the search field: the index finds the page that holds it and lists it")
def search_field_takes_the_keys(r):
    open_reading(r)
    r.key("ctrl+f")
    dlg = r.wait(lambda: next((w for w in r.others() if w.w == picture("dlg/dlg2.bmp").width), None),
                 "the search dialog")
    r.type("RAR")
    r.wait_settled()
    r.key("Return")
    # The result list makes the dialog taller than its 115 pixels without one.
    r.wait(lambda: (lambda n: n and n.h > 200)(r.geometry(dlg.id)), "the result list under the search field")


@case("in the gallery opens the materials, the RAR archive, clicks «Распаковать», then «Назад»",
      "the listing in the page; the archive unpacked below the path box's folder and the status line "
      "saying so; «Назад» back to the materials")
def gallery_unpacks_and_comes_back(r):
    open_gallery(r)
    index = r.shot(GALLERY_PAGE)
    r.click(*first_link(r, GALLERY_TEXT, 0))  # «материалов», below the pictures
    r.wait_changed(GALLERY_PAGE, index, "the materials page")
    r.wait_settled(GALLERY_PAGE)
    materials = r.shot(GALLERY_PAGE)
    r.click(*first_link(r, GALLERY_PAGE, 0))  # the RAR archive
    r.wait_changed(GALLERY_PAGE, materials, "the archive's listing")
    r.wait_settled(GALLERY_PAGE)
    r.click(*control("unarc", 3).centre)
    folder = os.path.join(r.home, "Солнечная система", "planets.rar")
    r.wait(lambda: os.path.isdir(folder) and os.listdir(folder), "the archive unpacked into " + folder)
    wait_status(r, STATUS3, "«Распаковано: planets.rar» on the status line")
    for _ in range(3):
        if r.shot(GALLERY_PAGE).differing(materials, 24) < GALLERY_PAGE[2] * GALLERY_PAGE[3] // 50:
            break
        r.click(*control("back", 3).centre)
        r.wait_settled(GALLERY_PAGE)
    check(r.shot(GALLERY_PAGE).differing(materials, 24) < GALLERY_PAGE[2] * GALLERY_PAGE[3] // 50,
          "«Назад» did not lead back to the materials page")


@case("on the reading screen clicks «Добавить страницу в избранное»",
      "the status line answers")
def favourite_is_answered(r):
    open_reading(r)
    check(status_text(r, STATUS2) < 10, "the status line shows text before the click")
    r.click(*control("addtofavorite", 2).centre)
    wait_status(r, STATUS2, "«Добавлено в избранное» on the status line")
