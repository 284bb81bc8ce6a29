"""The reader's view of ebook-shell: the real program on Xvfb with openbox, driven by X input
(xdotool, setxkbmap) and read back from what the X server shows (root-window pixels, the window
list, files written, PDFs). Python's standard library plus those tools; no Qt.

A case gets a `Reader` (one fresh copy of the program with a fresh HOME) and speaks in the window's
own coordinates: r.click(x, y), r.key("shift+Down"), r.wait(lambda: ..., "what a reader sees").
"""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

TITLE = "Солнечная система"
WAIT = 15.0  # the longest a reader waits for a change before the case fails (seconds)


class Failure(AssertionError):
    pass


# ---- pictures -------------------------------------------------------------------------------

class Image:
    """RGB pixels, row by row (3 bytes a pixel)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def px(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            return Image(0, 0, b"")
        rows = [self.data[(r * self.width + x0) * 3:(r * self.width + x1) * 3] for r in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def __eq__(self, other):
        return isinstance(other, Image) and (self.width, self.height, self.data) == (
            other.width, other.height, other.data)

    def differing(self, other, tolerance=0):
        """How many pixels differ by more than `tolerance` in some channel (sizes must match)."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height + other.width * other.height
        if tolerance == 0 and self.data == other.data:
            return 0
        a, b, n = self.data, other.data, 0
        for i in range(0, len(a), 3):
            if (abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance
                    or abs(a[i + 2] - b[i + 2]) > tolerance):
                n += 1
        return n

    def count(self, pred):
        d, n = self.data, 0
        for i in range(0, len(d), 3):
            if pred(d[i], d[i + 1], d[i + 2]):
                n += 1
        return n

    def dark_share(self, limit=16):
        """The share of pixels darker than `limit` in every channel (a black box is ~1.0)."""
        if not self.width:
            return 1.0
        return self.count(lambda r, g, b: r < limit and g < limit and b < limit) / (self.width * self.height)

    def colours(self):
        d = self.data
        return {d[i:i + 3] for i in range(0, len(d), 3)}

    def mean(self):
        n = max(1, self.width * self.height)
        d = self.data
        return tuple(sum(d[c::3]) / n for c in range(3))

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.data)


def read_xwd(raw):
    """Decodes an XWD dump of a 24/32-bit TrueColor screen (what `xwd -root` writes)."""
    be = lambda o: int.from_bytes(raw[o:o + 4], "big")
    header_size, fmt, depth = be(0), be(8), be(12)
    width, height = be(16), be(20)
    byte_order, bpp, bytes_per_line = be(28), be(44), be(48)
    red_mask, green_mask, blue_mask = be(56), be(60), be(64)
    ncolors = be(76)
    if fmt != 2 or bpp not in (24, 32):
        raise Failure("xwd: unexpected format %d/%d bits" % (fmt, bpp))
    off = header_size + ncolors * 12
    step = bpp // 8
    shifts = []
    for m in (red_mask, green_mask, blue_mask):
        shifts.append((m & -m).bit_length() - 1)
    out = bytearray(width * height * 3)
    # Little-endian 32-bit pixels with the usual masks are BGRX: slice them out at once.
    if step == 4 and byte_order == 0 and shifts == [16, 8, 0]:
        for y in range(height):
            row = raw[off + y * bytes_per_line: off + y * bytes_per_line + width * 4]
            o = y * width * 3
            out[o:o + width * 3:3] = row[2::4]
            out[o + 1:o + width * 3:3] = row[1::4]
            out[o + 2:o + width * 3:3] = row[0::4]
        return Image(width, height, bytes(out))
    for y in range(height):
        for x in range(width):
            p = off + y * bytes_per_line + x * step
            v = int.from_bytes(raw[p:p + step], "little" if byte_order == 0 else "big")
            o = (y * width + x) * 3
            out[o] = (v & red_mask) >> shifts[0]
            out[o + 1] = (v & green_mask) >> shifts[1]
            out[o + 2] = (v & blue_mask) >> shifts[2]
    return Image(width, height, bytes(out))


def read_picture(path):
    """Any picture file ImageMagick reads (the book's BMPs, PNGs from pdftoppm) as RGB."""
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                          capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return Image(int(size[0]), int(size[1]), raw)


# ---- the display ----------------------------------------------------------------------------

def _free_display(args):
    """Starts Xvfb on a display number the server picks itself, so parallel runs never clash."""
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-noreset"] + args,
                            pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    os.close(w)
    got = b""
    deadline = time.monotonic() + 30
    while not got.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(r, 16)
        if not chunk:
            break
        got += chunk
    os.close(r)
    if not got.strip():
        proc.kill()
        raise Failure("Xvfb did not start")
    return proc, ":" + got.decode().strip()


class Display:
    """One Xvfb with openbox; cases run on it one after another."""

    def __init__(self, workdir, width=1280, height=1024, wm=True, cache=None):
        self.workdir = workdir
        self.width, self.height = width, height
        self.xvfb, self.name = _free_display(["-screen", "0", "%dx%dx24" % (width, height)])
        self.env = dict(os.environ)
        for k in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(k, None)
        self.env["DISPLAY"] = self.name
        # Caches (fonts, the GStreamer registry) are shared by the cases of one run: building them
        # costs seconds, and they hold nothing a case could see.
        self.cache = cache or os.path.join(workdir, "cache")
        os.makedirs(self.cache, exist_ok=True)
        self.env["XDG_CACHE_HOME"] = self.cache
        self.env["HOME"] = os.path.join(workdir, "wm-home")
        os.makedirs(self.env["HOME"], exist_ok=True)
        self.bus = self.start_bus()
        self.wm = None
        if wm:
            self.start_wm()

    def run(self, *args, check=True, input=None, timeout=30):
        return subprocess.run(list(args), env=self.env, capture_output=True, check=check, input=input,
                              timeout=timeout)

    def out(self, *args, check=True):
        return self.run(*args, check=check).stdout.decode("utf-8", "replace")

    def start_bus(self):
        """A session bus of this display's own, as a desktop has one (without any, the session bus
        is looked for by an autolaunch that may never answer)."""
        path = os.path.join(self.workdir, "bus" + self.name.lstrip(":"))
        proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=unix:path=" + path, "--print-address"], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        address = proc.stdout.readline().decode().strip()
        if not address:
            proc.kill()
            raise Failure("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return proc

    def start_wm(self):
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if "window id #" in self.out("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False):
                return
            time.sleep(0.05)
        raise Failure("openbox did not start")

    def screen(self):
        """What the monitor shows: the root window's pixels."""
        # While a window changes (a video surface unmapped at a screen switch) the server may
        # refuse a root grab for a moment (BadMatch from GetImage); a look a moment later gets it.
        for _ in range(10):
            got = self.run("xwd", "-root", "-silent", check=False)
            if got.returncode == 0:
                return read_xwd(got.stdout)
            time.sleep(0.02)
        raise Failure("xwd -root: " + got.stderr.decode("utf-8", "replace").strip())

    def layout(self, layouts, toggle=None):
        """Sets the keyboard layouts ("us", "ru", "us,ru"); `toggle` names an xkb group-switch
        option (e.g. "grp:alt_shift_toggle") for a case that switches groups as a reader does."""
        args = ["setxkbmap", "-layout", layouts, "-option", ""]
        if toggle:
            args += ["-option", toggle]
        self.run(*args)

    def layout_now(self):
        return self.out("setxkbmap", "-query")

    def close(self):
        for p in (self.wm, self.bus, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


# ---- one copy of the program ----------------------------------------------------------------

class Window:
    def __init__(self, wid, name, x, y, w, h):
        self.id, self.name, self.x, self.y, self.w, self.h = wid, name, x, y, w, h

    def __repr__(self):
        return "<%s %r %dx%d+%d+%d>" % (self.id, self.name, self.w, self.h, self.x, self.y)


class Reader:
    """A fresh copy of ebook-shell on the demo book, as a reader sees and drives it."""

    def __init__(self, display, exe, book, settings=None, args=()):
        self.d = display
        self.exe, self.book = exe, book
        self.home = tempfile.mkdtemp(prefix="home-", dir=display.workdir)
        self.runtime = tempfile.mkdtemp(prefix="rt-", dir=display.workdir)
        os.chmod(self.runtime, 0o700)
        self.env = dict(display.env)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_RUNTIME_DIR": self.runtime,
            "TMPDIR": self.home,
            # Leaks are the unit tests' business; a reader's copy is ended from outside.
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1",
            "GST_PLUGIN_FEATURE_RANK": "fakeaudiosink:MAX",
        })
        # A reader's settings before the book opens: by default no start clip and no music, so
        # that every case starts on a still cover; a case may ask for others.
        values = {"Clip": "0", "BGSound": "0"}
        values.update(settings or {})
        conf = os.path.join(self.env["XDG_CONFIG_HOME"], "Quillstone")
        os.makedirs(conf)
        with open(os.path.join(conf, TITLE + ".conf"), "w", encoding="utf-8") as f:
            f.write("[General]\n" + "".join("%s=%s\n" % kv for kv in values.items()))
        self.log_path = os.path.join(self.home, "program.log")
        self.log = open(self.log_path, "wb")
        self.proc = None
        self.args = list(args)
        self.main = None

    # -- the program --

    def start(self, wait_cover=True):
        self.proc = subprocess.Popen([self.exe, "--book", self.book] + self.args, env=self.env,
                                     stdout=self.log, stderr=subprocess.STDOUT, cwd=self.home,
                                     start_new_session=True)
        # The first start of a run may build the caches of fonts and GStreamer plugins.
        try:
            self.main = self.wait(lambda: self.window(TITLE), "the book's window on the screen", timeout=40)
        except Failure as e:
            raise Failure("%s\n%s" % (e, self.stacks())) from None
        # The book's first window is its main window; secondary windows may carry the same caption.
        if wait_cover:
            self.wait_settled()
        return self

    def stacks(self):
        """Where the program's threads stand (for a program that hangs)."""
        if not self.alive() or not shutil.which("gdb"):
            return ""
        got = subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-ex", "thread apply all bt 25"],
                             capture_output=True, text=True, timeout=120).stdout
        return "\n".join(l for l in got.splitlines() if l.startswith(("#", "Thread")))

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        if self.alive():
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        # Copies the program started itself (picture and help windows) belong to the case too.
        for w in self.windows():
            pid = self.pid_of(w.id)
            if pid and pid != os.getpid():
                try:
                    if os.readlink("/proc/%d/exe" % pid).startswith(os.path.dirname(self.exe)):
                        os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        self.log.close()

    def output(self):
        if not self.log.closed:
            self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    # -- waiting --

    def wait(self, pred, what, timeout=WAIT):
        """Polls `pred` until it gives something true, which is returned; fails after `timeout`."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            try:
                got = pred()
            except Failure as e:
                got, last = None, str(e)
            if got:
                return got
            if time.monotonic() > deadline:
                raise Failure("waited %.0f s for: %s%s" % (timeout, what, (" (" + last + ")") if last else ""))
            if self.proc is not None and self.proc.poll() is not None and not getattr(self, "_ended_ok", False):
                raise Failure("the program ended (exit %s) while waiting for: %s" % (self.proc.returncode, what))
            time.sleep(0.05)

    def wait_settled(self, rect=None, quiet=0.4, timeout=WAIT):
        """Waits until the window's pixels (or `rect` of them) stop changing for `quiet` seconds:
        fades and cross-fades have ended. Returns the settled picture."""
        last, since = None, time.monotonic()
        deadline = time.monotonic() + timeout
        while True:
            pic = self.shot(rect)
            now = time.monotonic()
            if pic != last:
                last, since = pic, now
            elif now - since >= quiet:
                return pic
            if now > deadline:
                raise Failure("the window kept changing for %.0f s" % timeout)
            time.sleep(0.05)

    # -- windows --

    def windows(self, named=True):
        """The windows a reader sees (mapped top-level windows; with a name unless `named` is off)."""
        ids = self.d.out("xdotool", "search", "--onlyvisible", "--name", "", check=False).split()
        got = []
        for wid in ids:
            name = self.d.out("xdotool", "getwindowname", wid, check=False).strip()
            if (named and not name) or name == "Openbox":
                continue
            geo = self.d.out("xwininfo", "-id", wid, check=False)
            m = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", geo)}
            if len(m) < 4 or m["Width"] <= 1:
                continue
            got.append(Window(wid, name, m["Absolute upper-left X"], m["Absolute upper-left Y"], m["Width"],
                              m["Height"]))
        return got

    def window(self, name):
        for w in self.windows():
            if w.name == name:
                return w
        return None

    def window_named(self, pattern):
        for w in self.windows():
            if re.search(pattern, w.name):
                return w
        return None

    def pid_of(self, wid):
        m = re.search(r"= (\d+)", self.d.out("xprop", "-id", wid, "_NET_WM_PID", check=False))
        return int(m.group(1)) if m else None

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the window manager's frame around the window."""
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.d.out("xprop", "-id", wid, "_NET_FRAME_EXTENTS", check=False))
        return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)

    def wm_resize(self, w, dx, dy):
        """Alt + right-button drag from near the bottom right corner: openbox resizes the window."""
        x, y = w.x + w.w - 10, w.y + w.h - 10
        self.move_abs(x, y)
        self.d.run("xdotool", "keydown", "alt")
        self.press(3)
        time.sleep(0.1)
        for i in range(1, 11):
            self.move_abs(x + dx * i // 10, y + dy * i // 10)
            time.sleep(0.02)
        time.sleep(0.1)
        self.release(3)
        self.d.run("xdotool", "keyup", "alt")

    def title_double_click(self, w):
        """A double click on the window manager's title bar (openbox: maximise or restore)."""
        left, right, top, bottom = self.frame_extents(w.id)
        self.move_abs(w.x + w.w // 2, w.y - max(1, top // 2))
        self.d.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")

    def state_of(self, wid):
        return self.d.out("xprop", "-id", wid, "_NET_WM_STATE", check=False)

    def geometry(self, wid):
        geo = self.d.out("xwininfo", "-id", wid, check=False)
        m = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", geo)}
        if len(m) < 4 or "IsViewable" not in geo:
            return None
        name = self.d.out("xdotool", "getwindowname", wid, check=False).strip()
        return Window(wid, name, m["Absolute upper-left X"], m["Absolute upper-left Y"], m["Width"], m["Height"])

    def refresh(self):
        """Reads the main window's place, size and caption again (it may have moved or changed)."""
        w = self.geometry(self.main.id)
        if w is None:
            # A change of the window's frame may make a new native window: the program's largest.
            mine = [c for c in self.windows(named=False) if self.pid_of(c.id) == self.proc.pid]
            w = max(mine, key=lambda c: c.w * c.h, default=None)
        if w is not None:
            self.main = w
        return w

    def others(self):
        """The program's other windows on the screen (dialogs, popups), captioned or not."""
        return [w for w in self.windows(named=False) if w.id != self.main.id and self.pid_of(w.id) == self.proc.pid]

    # -- pixels --

    def screen(self):
        return self.d.screen()

    def shot(self, rect=None, window=None):
        """The window's part of the screen (or `rect` = (x, y, w, h) of it), as the monitor shows it."""
        w = window or self.main
        scr = self.d.screen()
        if rect is None:
            return scr.crop(w.x, w.y, w.w, w.h)
        x, y, ww, hh = rect
        return scr.crop(w.x + x, w.y + y, ww, hh)

    def wait_changed(self, rect, before, what, timeout=WAIT):
        return self.wait(lambda: self._changed(rect, before), what, timeout)

    def _changed(self, rect, before):
        pic = self.shot(rect)
        return pic if pic != before else None

    # -- input --

    def move(self, x, y, window=None):
        w = window or self.main
        self.d.run("xdotool", "mousemove", str(w.x + x), str(w.y + y))

    def move_abs(self, x, y):
        self.d.run("xdotool", "mousemove", str(x), str(y))

    def click(self, x, y, button=1, window=None):
        """Pointer to (x, y) of the window, a moment's rest as a hand gives, then press and release."""
        self.move(x, y, window)
        self.d.run("xdotool", "mousedown", str(button))
        time.sleep(0.03)
        self.d.run("xdotool", "mouseup", str(button))

    def press(self, button=1):
        self.d.run("xdotool", "mousedown", str(button))

    def release(self, button=1):
        self.d.run("xdotool", "mouseup", str(button))

    def drag(self, x0, y0, x1, y1, steps=10, window=None):
        """Press at (x0, y0) of the window, move in steps to (x1, y1), release there."""
        w = window or self.main
        ax, ay = w.x, w.y
        self.move(x0, y0, w)
        self.press()
        time.sleep(0.1)
        for i in range(1, steps + 1):
            self.d.run("xdotool", "mousemove", str(ax + x0 + (x1 - x0) * i // steps),
                       str(ay + y0 + (y1 - y0) * i // steps))
            time.sleep(0.02)
        time.sleep(0.1)
        self.release()

    def key(self, *keys):
        """Keys as xdotool names them: "Escape", "F1", "shift+Down", "ctrl+f"."""
        self.d.run("xdotool", "key", "--delay", "40", *keys)

    def type(self, text):
        self.d.run("xdotool", "type", "--delay", "30", text)

    def focus(self, window=None):
        w = window or self.main
        self.d.run("xdotool", "windowactivate", "--sync", w.id, check=False)


def find_tools():
    missing = [t for t in ("Xvfb", "openbox", "dbus-daemon", "xdotool", "xwd", "xwininfo", "xprop", "setxkbmap", "convert",
                           "identify", "pdftotext", "pdftoppm") if not shutil.which(t)]
    return missing
