#!/usr/bin/env bash
# cmake --install into a temporary prefix puts every file a desktop installation needs in place.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/ebook-shell bin/bookpack share/applications/ebook-shell.desktop \
         share/mime/packages/ebook-shell.xml share/icons/hicolor/scalable/apps/ebook-shell.svg \
         share/man/man1/ebook-shell.1 share/man/man1/bookpack.1; do
  [ -e "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/ebook-shell.desktop"
"$prefix/bin/ebook-shell" --version | grep -q '^ebook-shell '
help=$("$prefix/bin/bookpack" --help 2>&1 || true)
grep -q 'usage: bookpack' <<<"$help"
man -l "$prefix/share/man/man1/ebook-shell.1" 2>/dev/null | grep -q 'electronic book' || \
  grep -q 'electronic book' "$prefix/share/man/man1/ebook-shell.1"
echo ok
