"""The gallery screen (screen 3): its buttons' looks, the slides, the clip and its player buttons,
the music switch, a page picture opened in a picture window, the ways back."""
import os
import re

from cases import case, check, control, controls, picture, wait_skin
import harness

GALLERY_SKY = (300, 8, 400, 30)
SLIDE = (22, 92, 216, 166)
CLIP = (22, 302, 216, 156)


def open_gallery(r):
    r.click(*control("3", 1).centre)
    wait_skin(r, 3, GALLERY_SKY, "the gallery screen")
    r.wait_settled()


def press(r, go):
    r.click(*control(go, 3).centre)


def rest(r):
    r.move(790, 300)


@case("points at every button of the gallery in turn", "each takes its hover picture (fn2) and gives "
      "it back when the pointer leaves")
def every_button_hover(r):
    open_gallery(r)
    for b in [c for c in controls(3) if c.kind == "button" and not c.caption]:
        up = picture(b.v["fn1"].replace("\\", "/"))
        mv = picture(b.v["fn2"].replace("\\", "/"))
        r.move(*b.centre)
        r.wait(lambda: r.shot(b.rect).differing(mv, 24) <= b.w * b.h // 20, "the hover picture of %s" % b.go)
        rest(r)
        r.wait(lambda: r.shot(b.rect).differing(up, 24) <= b.w * b.h // 20, "the rest picture of %s" % b.go)


@case("clicks «Следующая картинка», then «Предыдущая картинка»", "another slide, then the first again")
def slides(r):
    open_gallery(r)
    first = r.wait_settled(SLIDE)
    check(first.dark_share() < 0.9, "no slide in the slide area")
    press(r, "nextpic")
    second = r.wait_changed(SLIDE, first, "the next slide")
    second = r.wait_settled(SLIDE)
    press(r, "prevpic")
    r.wait(lambda: r.shot(SLIDE).differing(first, 24) < 300, "the first slide again")


@case("clicks the film button, then «Пауза», «Играть», «Стоп»", "the orbits clip runs in the clip "
      "area, stands on pause, runs again, and stops")
def clip_player(r):
    open_gallery(r)
    before = r.shot(CLIP)
    press(r, "clip=clips\\orbit.avi=gallery\\clip.htm")
    a = r.wait_changed(CLIP, before, "the clip in the clip area")
    r.wait_changed(CLIP, a, "the clip moving")
    press(r, "pause")
    paused = r.wait_settled(CLIP, quiet=0.8)
    press(r, "play")
    r.wait_changed(CLIP, paused, "the clip running again after «Играть»")
    press(r, "stop")
    r.wait_settled(CLIP, quiet=0.8)


@case("runs the clip, pauses it, clicks «На десять секунд вперёд»", "another frame: ten seconds on, "
      "or the clip's end")
def clip_step_forward(r):
    open_gallery(r)
    press(r, "clip=clips\\orbit.avi=gallery\\clip.htm")
    before = r.shot(CLIP)
    r.wait_changed(CLIP, before, "the clip in the clip area")
    press(r, "pause")
    paused = r.wait_settled(CLIP, quiet=0.8)
    press(r, "stepforward")
    r.wait_changed(CLIP, paused, "another frame after the step forward")


@case("clicks «Музыка» on the gallery twice", "the setting BGSound is written on, then off, in the "
      "reader's settings file")
def music_button(r):
    open_gallery(r)
    conf = os.path.join(r.env["XDG_CONFIG_HOME"], "Quillstone", harness.TITLE + ".conf")

    def value():
        with open(conf, encoding="utf-8") as f:
            m = re.search(r"^BGSound=(\w+)", f.read(), re.M)
        return m.group(1) if m else None

    start = value()
    press(r, "bgsound")
    on = r.wait(lambda: (lambda v: v if v != start else None)(value()), "BGSound written")
    check(on in ("1", "true"), "BGSound=%s after switching the music on" % on)
    press(r, "bgsound")
    r.wait(lambda: value() in ("0", "false"), "BGSound written off again")


@case("clicks «К книге»", "the reading screen")
def to_book(r):
    open_gallery(r)
    press(r, "2")
    wait_skin(r, 2, (560, 8, 160, 28), "the reading screen")


@case("clicks «Обложка» on the gallery", "the cover")
def to_cover(r):
    open_gallery(r)
    press(r, "1")
    wait_skin(r, 1, (20, 20, 90, 90), "the cover")


def picture_row(r):
    """The gallery page's row of pictures: (top, [(left, right), ...]) in window coordinates."""
    pane = (252, 92, 540, 400)
    shot = r.shot(pane)
    colourful = lambda p: max(p) - min(p) > 40
    for y in range(0, shot.height, 2):
        runs, start = [], None
        for x in range(shot.width + 1):
            c = x < shot.width and colourful(shot.px(x, y))
            if c and start is None:
                start = x
            elif not c and start is not None:
                if x - start >= 40:
                    runs.append((pane[0] + start, pane[0] + x))
                start = None
        if len(runs) >= 3:
            return pane[1] + y, runs
    return None


@case("clicks the Earth's picture on the gallery page (a \"_blank\" link)", "a picture window "
      "«Увеличенная картинка» opens with the large picture, which fills it below its tool bar: no "
      "band beside or below it, no scroll bar")
def picture_window(r):
    open_gallery(r)
    row = r.wait(lambda: picture_row(r), "the row of pictures on the gallery page")
    top, runs = row
    r.click((runs[0][0] + runs[0][1]) // 2, top + 30)
    w = r.wait(lambda: r.window_named("Увеличенная картинка"), "a window captioned «Увеличенная картинка»")
    big = picture("img/earth-big.jpg")
    r.wait(lambda: r.shot(window=w).dark_share() < 0.9, "the picture window drawn")
    bar = w.h - big.height
    check(w.w == big.width and 16 <= bar <= 60,
          "the picture window is %dx%d for a %dx%d picture" % (w.w, w.h, big.width, big.height))
    # The window's lower part, tool bar left out, is the picture to its last row and column.
    r.wait(lambda: r.shot((0, bar, big.width, big.height), window=w).differing(big, 40) <= big.width * big.height // 50,
           "the picture filling the window below its tool bar")
