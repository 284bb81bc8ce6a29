"""What a screen reader gets over AT-SPI: the program with its accessibility bridge on (as a desktop
with a screen reader running has it), read by pyatspi (atspi_probe.py) on the display's own private
session bus, where the AT-SPI bus is started on demand as on a desktop."""
import json
import os
import select
import subprocess
import time

from cases import (case, check, control, controls, open_reading, planets_menu, shows_page_picture, skin_walk, tab_to,
                   tab_to_control, wait_skin, PANE, PLANETS)
import harness

READING_SKY = (560, 8, 160, 28)
PROBE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "atspi_probe.py")
ROLES = {"minimize": "push button", "close": "push button", "button": "push button",
         "switchone": "check box", "switchgrp": "radio button"}


def start_spoken(r):
    r.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    r.start()


def probe(r, *args):
    got = subprocess.run(["/usr/bin/python3", PROBE, str(r.proc.pid)] + list(args), env=r.env,
                         capture_output=True, timeout=60)
    if got.returncode:
        raise harness.Failure("atspi_probe %s: %s" % (" ".join(args), got.stderr.decode("utf-8", "replace")))
    return json.loads(got.stdout.decode("utf-8"))


class Listener:
    """The probe listening to the program: what the case does meanwhile is what the reader hears."""

    def __init__(self, r):
        self.events = []
        # Unbuffered: a line read must leave the next ones to select(), not to a buffer of ours.
        self.proc = subprocess.Popen(["/usr/bin/python3", PROBE, str(r.proc.pid), "listen", "120"], env=r.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        if self.proc.stdout.readline().strip() != b"listening":
            self.stop()
            raise harness.Failure("atspi_probe listen: %s" % self.proc.stderr.read().decode("utf-8", "replace"))

    def until(self, pred, what, timeout=harness.WAIT):
        """The events heard, once pred(events) holds; at most `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while not pred(self.events):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                self.stop()
                raise harness.Failure("waited %.0f s to hear %s; heard %s" % (timeout, what, self.events))
            line = self.proc.stdout.readline()
            if not line:
                self.stop()
                raise harness.Failure("atspi_probe listen ended: %s" % self.proc.stderr.read().decode("utf-8", "replace"))
            self.events.append(json.loads(line.decode("utf-8")))
        return self.events

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def focused_items(events):
    return [e["name"] for e in events if e["type"] == "object:state-changed:focused" and e["detail1"] == 1
            and e["role"] == "menu item"]


def status_told(events):
    return [e["name"] for e in events if e["type"] == "object:property-change:accessible-name"
            and e["role"] == "status bar"]


def spoken_name(c):
    """Its caption as the window draws it, or its hint where it has none."""
    name = c.caption.strip()
    if c.kind == "switchgrp" and name.lower() in ("2d", "3d"):
        name = name.upper()
    return name or c.hint.strip()


@case("asks a screen reader what the cover holds", "every button and switch of the cover, by its role "
      "(push button, check box, radio button) and its name (caption or hint), with its action; the lit "
      "switch checked", start=False)
def cover_controls(r):
    start_spoken(r)
    got = probe(r, "controls")
    check(got["window"] == harness.TITLE, "the window is called %r" % got["window"])
    heard = [(c["role"], c["name"]) for c in got["children"]]
    print("the cover, as a screen reader hears it:")
    for c in got["children"]:
        print("  %-13s %-40s %s %s %s" % (c["role"], c["name"], ",".join(c["actions"]), ",".join(c["states"]),
                                          ("(" + c["description"] + ")") if c["description"] else ""))
    mine = [c for c in controls() if c.screen in (0, 1) and c.w > 0]
    for c in mine:
        want = (ROLES[c.kind], spoken_name(c))
        check(want in heard, "the screen reader does not hear %s %r (it hears %s)" % (want[0], want[1], heard))
        row = next(x for x in got["children"] if (x["role"], x["name"]) == want)
        check(row["actions"], "%r has no action" % want[1])
    # Nothing of another screen, nothing hidden, nothing nameless.
    for c in got["children"]:
        check("showing" in c["states"] and c["name"], "the reader meets %s %r (%s)" % (c["role"], c["name"], c["states"]))
    lit = next(x for x in got["children"] if x["name"] == spoken_name(control("2d", 1)))
    check("checked" in lit["states"], "the lit 2D switch is not checked: %s" % lit["states"])


@case("presses «Читать» through the screen reader, reads the page and follows a link by name",
      "the reading screen opens, its window listing its controls and one panel (the contents and the page), "
      "nothing hidden; the page's text, headings and links are read; the link «планетам "
      "земной группы» opens inner.htm", start=False)
def reading_page(r):
    start_spoken(r)
    probe(r, "press", "Читать")
    wait_skin(r, 2, READING_SKY, "the reading screen after the screen reader's press")
    # The screen's controls, then the panel that holds the contents and the page; nothing hidden.
    shown = probe(r, "controls")["children"]
    check(all("showing" in c["states"] for c in shown), "hidden things listed: %s" % shown)
    check([c["role"] for c in shown].count("panel") == 1 and not any(c["role"] == "filler" for c in shown),
          "the reading screen's window holds %s" % [(c["role"], c["name"]) for c in shown])
    page = probe(r, "page")
    check(page["name"] == "О книге", "the page is called %r" % page["name"])
    check("Эта небольшая книга рассказывает о нашей звёздной системе" in " ".join(page["text"].split()),
          "the page's text is not read: %r" % page["text"][:200])
    check(page["headings"][:2] == ["Солнечная система", "С чего начать"], "headings: %s" % page["headings"])
    links = [l["name"] for l in page["links"]]
    for want in ("Солнце", "планетам земной группы", "планетам-гигантам", "Ссылки всех видов", "галерее"):
        check(want in links, "no link %r among %s" % (want, links))
    print("the page's links:", links)
    probe(r, "press", "планетам земной группы")
    r.wait(lambda: probe(r, "page")["name"] == "Планеты земной группы", "inner.htm read after the link's press")


@case("with a screen reader listening, presses «Читать»", "the reader hears the new screen's controls "
      "by their names, the page's title and its text arrive", start=False)
def hears_changes(r):
    start_spoken(r)
    got = probe(r, "hear", "Читать")["events"]
    wait_skin(r, 2, READING_SKY, "the reading screen")
    named = {e["name"] for e in got if e["type"] == "object:property-change:accessible-name" and e["role"] == "push button"}
    for c in controls(2)[:3]:
        check(c.hint.strip() in named, "the new screen's %r is not told: %s" % (c.hint, sorted(named)))
    check(any(e["type"] == "object:property-change:accessible-name" and e["role"] == "document frame"
              and e["name"] == "О книге" for e in got), "the page's title is not told: %s" % got)
    check(any(e["type"].startswith("object:text-changed:insert") and e["role"] == "document frame" for e in got),
          "the page's new text is not told: %s" % got)


@case("opens «Планеты» with the keyboard while a screen reader listens, presses Down, then presses "
      "«Венера» through the screen reader", "the menu is a popup menu named «Планеты» with the nine planets as "
      "menu items, each with its press action; the reader hears «Солнце», then «Меркурий» take the focus, and "
      "after Esc the focus back on «Планеты»; opened again, the press of «Венера» opens venus.htm", start=False)
def planets_menu_spoken(r):
    start_spoken(r)
    ear = Listener(r)
    tab_to_control(r, control("contextmenu1", 1))
    r.key("Return")
    menu = planets_menu(r)
    ear.until(lambda ev: focused_items(ev), "the menu's first item take the focus")
    r.key("Down")
    ear.until(lambda ev: len(focused_items(ev)) >= 2, "the focus move on")
    check(focused_items(ear.events) == PLANETS[:2], "the reader hears the menu's focus on %s" % focused_items(ear.events))
    # Esc: the menu goes, and the reader hears the focus back on the button; Enter opens it again.
    before = len(ear.events)
    r.key("Escape")
    ear.until(lambda ev: any(e["type"] == "object:state-changed:focused" and e["detail1"] == 1 and
                             e["role"] == "push button" and e["name"] == "Планеты" for e in ev[before:]),
              "the focus back on «Планеты»")
    ear.stop()
    r.wait(lambda: menu.id not in {w.id for w in r.others()}, "the menu closed by Esc")
    r.key("Return")
    menu = planets_menu(r)
    got = probe(r, "menu")
    print("the planets' menu, as a screen reader hears it: %s «%s»" % (got["role"], got["name"]))
    for item in got["items"]:
        print("  %-10s %-10s %s %s" % (item["role"], item["name"], ",".join(item["actions"]), ",".join(item["states"])))
    check(got["role"] == "popup menu" and got["name"] == "Планеты", "the menu is %s %r" % (got["role"], got["name"]))
    check([(i["role"], i["name"]) for i in got["items"]] == [("menu item", p) for p in PLANETS],
          "the menu's items: %s" % [(i["role"], i["name"]) for i in got["items"]])
    check(all(i["actions"] == ["Press"] for i in got["items"]), "items without their press: %s" % got["items"])
    check([i["name"] for i in got["items"] if "focused" in i["states"]] == ["Солнце"],
          "opened again by a key, «Солнце» is not the one focused item: %s" % got["items"])
    probe(r, "press", "Венера")
    wait_skin(r, 2, READING_SKY, "the reading screen")
    r.wait(lambda: shows_page_picture(r, "img/venus.jpg", PANE), "venus.htm with its picture of Venus")
    r.wait(lambda: menu.id not in {w.id for w in r.others()}, "the menu gone")


@case("on the reading screen, adds the page to the favourites with Ctrl+I while a screen reader listens",
      "the reader hears the status line say «Добавлено в избранное» once, through its blinking", start=False)
def status_spoken(r):
    start_spoken(r)
    open_reading(r)
    ear = Listener(r)
    r.focus()
    r.key("ctrl+i")
    ear.until(status_told, "the status line")
    # Its blinking goes on for seconds: the message is told once all the same.
    time.sleep(1.5)
    ear.stop()
    check(status_told(ear.events) == ["Добавлено в избранное"], "the status line told: %s" % status_told(ear.events))


@case("on the reading screen, Tab into the page, Shift+F10, Down, Down, Enter while a screen reader listens",
      "the page's context menu opens with «Копировать» focused; the reader hears «Выделить всё», then «В избранное» "
      "take the focus, and after Enter the status line's «Добавлено в избранное»", start=False)
def page_menu_spoken(r):
    start_spoken(r)
    open_reading(r)
    r.focus()
    tab_to(r, len(skin_walk(2)) + 1)  # the skin's controls, then the page
    r.wait_settled()
    ear = Listener(r)
    before = {w.id for w in r.others()}
    r.key("shift+F10")
    r.wait(lambda: next((w for w in r.others() if w.id not in before), None), "the page's context menu")
    ear.until(focused_items, "the menu's first item take the focus")
    r.key("Down", "Down", "Return")
    ear.until(status_told, "the status line")
    ear.stop()
    focused = focused_items(ear.events)
    check(focused == ["Копировать", "Выделить всё", "В избранное"], "the menu's focus heard on %s" % focused)
    check(status_told(ear.events) == ["Добавлено в избранное"], "the status line told: %s" % status_told(ear.events))


OPTIONS = [("check box", "Озвучка кнопок"), ("push button", "Шрифт"), ("radio button", "Автоматический выбор"),
           ("radio button", "800x600"), ("radio button", "1024x768"), ("radio button", "Произвольный"),
           ("page tab", "Основные"), ("page tab", "Проигрыватель"), ("page tab", "Картинки"),
           ("push button", "OK"), ("push button", "Отмена")]


@case("presses «Настройки» through the screen reader and reads the options window", "a dialog «Настройки» "
      "whose every control the reader hears by its role and name: the box, the font button, the interface "
      "variants, the pages' tabs, OK and Отмена; nothing of its hidden pages shows", start=False)
def options_spoken(r):
    start_spoken(r)
    probe(r, "press", "Настройки")
    got = probe(r, "window", "Настройки")
    print("the options window, as a screen reader hears it (%s):" % got["role"])
    for c in got["controls"]:
        if "showing" in c["states"] and c["role"] not in ("filler", "panel", "page tab list", "layered pane"):
            print("  %s%-13s %s" % ("  " * c["depth"], c["role"], c["name"]))
    check(got["role"] == "dialog", "the options window is a %s" % got["role"])
    heard = [(c["role"], c["name"]) for c in got["controls"] if "showing" in c["states"]]
    for want in OPTIONS:
        check(want in heard, "the reader does not hear %s %r (hears %s)" % (want[0], want[1], heard))
    # The second page's fields are there for the reader once its tab is chosen; not before.
    check(("text", "Название 1-го списка песен:") not in heard, "a hidden page's field is heard: %s" % heard)
    named = ("check box", "push button", "radio button", "text", "slider", "page tab")
    check(all(c["name"] for c in got["controls"] if "showing" in c["states"] and c["role"] in named),
          "a nameless control: %s" % heard)
    # The other pages, each chosen by its tab's press.
    pages = {"Проигрыватель": [("check box", "Автозапуск проигрывателя"), ("check box", "Играть по замкнутому циклу"),
                               ("text", "Название 1-го списка песен:"), ("text", "Название 2-го списка песен:"),
                               ("text", "Название 3-го списка песен:")],
             "Картинки": [("check box", "Включить Слайд-шоу"), ("radio button", "Прямая"), ("radio button", "Обратная")]}
    for tab, wants in pages.items():
        probe(r, "press", tab)
        got = r.wait(lambda: (lambda g: g if wants[0] in [(c["role"], c["name"]) for c in g["controls"]
                                                           if "showing" in c["states"]] else None)(
            probe(r, "window", "Настройки")), "the page «%s»" % tab)
        shown = [c for c in got["controls"] if "showing" in c["states"]]
        heard = [(c["role"], c["name"]) for c in shown]
        print("  page «%s»: %s" % (tab, heard))
        for want in wants:
            check(want in heard, "the reader does not hear %s %r on «%s» (hears %s)" % (want[0], want[1], tab, heard))
        check(all(c["name"] for c in shown if c["role"] in named), "a nameless control on «%s»: %s" % (tab, heard))
        if tab == "Картинки":
            slider = next((c for c in shown if c["role"] == "slider"), None)
            check(slider and slider["name"].endswith(("секунда", "секунды", "секунд")),
                  "the slide time's track bar is not named by its label: %s" % slider)
