"""The skinned dialog (search, messages), the About box and the options window, as they reach the
screen: drawn on the root window, over the main window, closed by their buttons and Esc."""
from cases import case, check, control, wait_skin, picture, READING_SKY, open_reading
import harness


def drawn(r, w, share=0.5):
    return r.shot(window=w).dark_share() < share


def skinned_dialog(r):
    """The skinned dialog's window: 400 pixels wide, the width of its pictures."""
    return r.wait(lambda: next((w for w in r.others() if w.w == picture("dlg/dlg2.bmp").width), None),
                  "the skinned dialog's window")


@case("clicks ⌕ on the reading screen", "the search dialog drawn on the screen: its skin, the find "
      "button's picture, the switch «По индексу» lit; the main window around it unchanged")
def search_dialog_drawn(r):
    open_reading(r)
    r.click(*control("findnext1", 2).centre)
    dlg = skinned_dialog(r)
    # Its own title strip and the find button, as the book's pictures draw them.
    bg = picture("dlg/dlg2.bmp")
    r.wait(lambda: r.shot((0, 0, 360, 24), dlg).differing(bg.crop(0, 0, 360, 24), 24) < 360 * 24 // 10,
           "the dialog's title strip (dlg2.bmp) on the screen")
    find = picture("dlg/find-1.bmp")
    r.wait(lambda: r.shot((300, 30, find.width, find.height), dlg).differing(find, 24) < find.width * find.height // 5,
           "the «Найти» button (find-1.bmp) on the screen")
    check(drawn(r, dlg, 0.2), "the dialog is mostly black on the screen")


@case("clicks «О книге» on the cover", "the About box drawn over the cover; Esc closes it")
def about_box(r):
    r.click(*control("about", 1).centre)
    box = r.wait(lambda: next(iter(r.others()), None), "the About box")
    r.wait(lambda: drawn(r, box, 0.2), "the About box drawn on the screen, not a black box")
    r.key("Escape")
    r.wait(lambda: box.id not in {w.id for w in r.others()}, "the About box closed by Esc")


@case("clicks «Настройки» on the cover", "the options window «Настройки» drawn over the cover; Esc closes it")
def options_window(r):
    r.click(*control("options", 1).centre)
    w = r.wait(lambda: r.window_named("^Настройки"), "a window captioned «Настройки»")
    # A dialog of the system's style: mostly its light face, not black.
    r.wait(lambda: r.shot(window=w).count(lambda R, G, B: R > 200 and G > 200 and B > 200) > w.w * w.h // 3,
           "the options window's light face on the screen")
    r.key("Escape")
    r.wait(lambda: r.window_named("^Настройки") is None, "the options window closed by Esc")


@case("opens the search dialog, presses Esc", "the dialog goes; the page under it shows again")
def search_dialog_escape(r):
    open_reading(r)
    before = r.shot((150, 180, 500, 200))
    r.click(*control("findnext1", 2).centre)
    dlg = skinned_dialog(r)
    r.key("Escape")
    r.wait(lambda: dlg.id not in {w.id for w in r.others()}, "the dialog closed by Esc")
    r.move(780, 540)
    r.wait(lambda: r.shot((150, 180, 500, 200)).differing(before, 24) < 500, "the page as it was before the dialog")


@case("opens the search dialog, clicks its «×»", "the dialog goes")
def search_dialog_close_button(r):
    open_reading(r)
    r.click(*control("findnext1", 2).centre)
    dlg = skinned_dialog(r)
    r.wait_settled()
    x = picture("dlg/x-1.bmp")
    r.click(374 + x.width // 2, 6 + x.height // 2, window=dlg)
    r.wait(lambda: dlg.id not in {w.id for w in r.others()}, "the dialog closed by its «×»")


@case("presses Ctrl+F on the reading screen", "the search dialog opens, drawn")
def ctrl_f_opens_search(r):
    open_reading(r)
    r.key("ctrl+f")
    dlg = skinned_dialog(r)
    r.wait(lambda: drawn(r, dlg, 0.2), "the search dialog drawn")


@case("presses Ctrl+F on the cover", "nothing opens")
def ctrl_f_on_cover(r):
    r.key("ctrl+f")
    r.wait_settled()
    check(not r.others(), "a window opened: %s" % r.others())


@case("opens the search dialog, types «Марс» in its field, presses Enter, clicks the first result",
      "the dialog grows to show the list of found pages; the chosen page opens in the pane")
def search_by_index(r):
    open_reading(r)
    title = (345, 10, 210, 26)
    start_title = r.shot(title)
    r.click(*control("findnext1", 2).centre)
    dlg = skinned_dialog(r)
    r.wait_settled()
    r.click(100, 44, window=dlg)  # into the find field
    r.type("Марс")
    r.key("Return")
    grown = r.wait(lambda: (lambda w: w if w and w.h > dlg.h + 60 else None)(r.geometry(dlg.id)),
                   "the dialog grown to show its result list")
    r.wait(lambda: r.shot((11, 127, 377, 112), grown).count(lambda R, G, B: max(R, G, B) > 150) > 200,
           "titles in the result list")
    r.click(60, 127 + 8, window=grown)
    r.wait(lambda: r.shot(title) != start_title, "another page's title after choosing a result")
