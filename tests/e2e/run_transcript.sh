#!/bin/sh
# Runs one console transcript and compares its standard output with the expected one:
#   run_transcript.sh TESSERA SCRIPT.cmds EXPECTED.out CONFIG WORKDIR
# A line "#--- restart" splits the script into runs made one after another on the same world
# folder; their outputs are joined with that same line. A NAME.conf beside NAME.cmds holds the
# settings that one transcript needs at load; its lines come after CONFIG's, so they win. A
# NAME.log beside it lists lines the server must have logged on standard error (the load's
# lines, which come before the console and so are not in the transcript), each whole. With
# UPDATE=1 in the environment the output is written to EXPECTED instead (read it through before
# keeping it).
set -u
# The server's local dates (the calendar blocks, dated lines) are those of UTC in every run.
TZ=UTC
export TZ
tessera=$1 script=$2 expected=$3 config=$4 work=$5

rm -rf "$work"
mkdir -p "$work"
own_conf="${script%.cmds}.conf"
if [ -f "$own_conf" ]; then
  cat "$config" "$own_conf" > "$work/merged.conf" || exit 1
  config="$work/merged.conf"
fi
awk -v dir="$work" '
  BEGIN { n = 0; f = dir "/part0.cmds"; printf "" > f }
  { sub(/\r$/, "") }
  $0 == "#--- restart" { close(f); n++; f = dir "/part" n ".cmds"; printf "" > f; next }
  { print > f }
' "$script" || exit 1

actual="$work/actual.out"
: > "$actual"
i=0
while [ -f "$work/part$i.cmds" ]; do
  [ "$i" -gt 0 ] && echo "#--- restart" >> "$actual"
  if ! "$tessera" --world "$work/world" --config "$config" --script "$work/part$i.cmds" \
      >> "$actual" 2> "$work/part$i.stderr"; then
    echo "run $i of $script failed:" >&2
    cat "$work/part$i.stderr" >&2
    exit 1
  fi
  i=$((i + 1))
done

if [ "${UPDATE:-0}" = 1 ]; then
  cp "$actual" "$expected"
  echo "wrote $expected"
  exit 0
fi
if ! diff -u "$expected" "$actual"; then
  echo "transcript of $script differs from $expected (above: expected -, actual +)" >&2
  exit 1
fi
own_log="${script%.cmds}.log"
if [ -f "$own_log" ]; then
  cat "$work"/part*.stderr > "$work/logged.txt"
  while IFS= read -r line; do
    if ! grep -qxF -- "$line" "$work/logged.txt"; then
      echo "$script: not logged: $line" >&2
      exit 1
    fi
  done < "$own_log"
fi
