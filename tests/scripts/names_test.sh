#!/usr/bin/env bash
# Every test the run lists has a readable name: a parameterised case is named for what it checks,
# not for its parameter's bytes ("40-byte object <80-B1 ...>") nor by its number alone ("/3").
set -euo pipefail
ctest=$1
build=$2
names=$(cd "$build" && "$ctest" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sed 's/ (Disabled)$//')
[ -n "$names" ] || { echo "no tests listed"; exit 1; }
bad=$( (grep -v '^[A-Za-z0-9_./-]*$' <<<"$names"; grep -E '/[0-9]+$' <<<"$names") || true)
[ -z "$bad" ] || { echo "names that are not readable:"; echo "$bad"; exit 1; }

echo "ok ($(wc -l <<<"$names") tests)"
