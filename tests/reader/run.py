#!/usr/bin/python3
"""Runs reader cases: the real ebook-shell on a private Xvfb with openbox, one fresh copy a case.

    run.py --exe build-asan/src/app/ebook-shell --demo build-asan/demo [--topic cover] [-k pattern] [--keep]

Cases live in cases/<topic>.py (collected automatically); see README.md.
"""
import argparse
import importlib.util
import os
import re
import shutil
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402
import cases as registry  # noqa: E402


def load_topics(topics):
    folder = os.path.join(HERE, "cases")
    names = sorted(f[:-3] for f in os.listdir(folder) if f.endswith(".py") and not f.startswith("_"))
    if topics:
        unknown = [t for t in topics if t not in names]
        if unknown:
            sys.exit("no such topic: %s (topics: %s)" % (", ".join(unknown), ", ".join(names)))
        names = [n for n in names if n in topics]
    for n in names:
        found = importlib.util.spec_from_file_location("cases." + n, os.path.join(folder, n + ".py"))
        mod = importlib.util.module_from_spec(found)
        sys.modules[found.name] = mod
        found.loader.exec_module(mod)
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--demo", required=True, help="the demo's build folder (holds book/ and stage/)")
    ap.add_argument("--topic", action="append", default=[])
    ap.add_argument("-k", dest="pattern", help="only cases whose name matches this regular expression")
    ap.add_argument("--keep", action="store_true", help="keep the work folder (screens of failed cases)")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--cache", help="a folder for caches kept between runs (fonts, GStreamer registry)")
    a = ap.parse_args()

    missing = harness.find_tools()
    if missing:
        sys.exit("reader suite: missing tools: " + " ".join(missing) + " (run scripts/setup)")
    topics = load_topics(a.topic)
    chosen = [c for c in registry.ALL if not a.pattern or re.search(a.pattern, c.name)]
    if a.list:
        for c in chosen:
            print("%-40s %s -> %s" % (c.name, c.does, c.sees))
        return 0
    if not chosen:
        sys.exit("no case matches")

    exe = os.path.abspath(a.exe)
    book = os.path.join(os.path.abspath(a.demo), "book", "run")
    registry.STAGE = os.path.join(os.path.abspath(a.demo), "stage", "run")
    base = os.environ.get("EB_READER_WORK") or tempfile.gettempdir()
    work = tempfile.mkdtemp(prefix="reader-" + "-".join(topics) + "-", dir=base)
    display = harness.Display(work, cache=a.cache)
    print("reader suite on display %s, work folder %s" % (display.name, work), flush=True)
    failed = []
    t0 = time.monotonic()
    try:
        for c in chosen:
            t = time.monotonic()
            display.layout("us")  # every case begins on the US layout; a case may set another
            r = harness.Reader(display, exe, book, settings=c.settings, args=c.args)
            err = None
            try:
                if c.start:
                    r.start()
                c.fn(r)
            except Exception as e:  # a failing case reports and the next one runs
                err = e
                tb = traceback.format_exc()
            if err is not None:
                shot = os.path.join(work, c.name + ".ppm")
                try:
                    display.screen().save(shot)
                except Exception:
                    shot = "(no screen)"
                r.stop()
                failed.append(c.name)
                print("FAIL %s (%.1f s)\n  does: %s\n  sees: %s\n  %s\n  screen: %s\n%s" % (
                    c.name, time.monotonic() - t, c.does, c.sees, err, shot,
                    "\n".join("    " + l for l in tb.splitlines()[-6:])), flush=True)
                out = r.output().strip()
                if out:
                    print("  program said:\n" + "\n".join("    " + l for l in out.splitlines()[-15:]), flush=True)
                # A failure may leave windows about; the next case starts on a clean screen.
                display.close()
                display = harness.Display(work, cache=a.cache)
            else:
                r.stop()
                print("ok   %s (%.1f s)" % (c.name, time.monotonic() - t), flush=True)
                shutil.rmtree(r.home, ignore_errors=True)
            shutil.rmtree(r.runtime, ignore_errors=True)
    finally:
        display.close()
    print("%d of %d cases passed in %.0f s" % (len(chosen) - len(failed), len(chosen), time.monotonic() - t0))
    if failed:
        print("failed: " + " ".join(failed))
        return 1
    if not a.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
