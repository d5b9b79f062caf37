#!/bin/sh
# The server program's exits: a world folder that cannot be made is a clear error and a non-zero
# exit that leaves nothing behind; SIGTERM while reading commands, or during a long step, saves
# what was changed.
# Usage: program_exit.sh TESSERA CONF WORKDIR
set -u
tessera=$1 conf=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

: > "$work/plain-file"
if "$tessera" --world "$work/plain-file/world" --config "$conf" < /dev/null > "$work/out1" 2> "$work/err1"; then
    fail "opening a world under a plain file succeeded"
fi
grep -q "cannot open world" "$work/err1" || fail "no clear error: $(cat "$work/err1")"
[ ! -e "$work/plain-file/world" ] || fail "something was created"

# A command stream that stays open, so the server is still reading when the signal comes.
mkfifo "$work/in"
"$tessera" --world "$work/w" --config "$conf" < "$work/in" > "$work/out2" 2> "$work/err2" &
pid=$!
exec 3> "$work/in"
echo "setnode 3,4,5 unknown 7" >&3
tries=0
until grep -q "^ok" "$work/out2" 2>/dev/null; do
    tries=$((tries + 1)); [ $tries -gt 100 ] && fail "no answer: $(cat "$work/err2")"
    sleep 0.1
done
kill -TERM $pid
wait $pid || fail "exit status $? after SIGTERM: $(cat "$work/err2")"
exec 3>&-

printf 'node 3,4,5\n' > "$work/check.cmds"
"$tessera" --world "$work/w" --config "$conf" --script "$work/check.cmds" > "$work/out3" 2>&1 ||
    fail "reopening failed: $(cat "$work/out3")"
grep -q "^node 3,4,5 unknown 7$" "$work/out3" || fail "the change was not saved: $(cat "$work/out3")"
# SIGTERM during a long `step` ends it after the step under way, within a second, and saves.
mkfifo "$work/in4"
"$tessera" --world "$work/w4" --config "$conf" < "$work/in4" > "$work/out4" 2> "$work/err4" &
pid=$!
exec 4> "$work/in4"
printf 'join ann\nsetnode 3,4,5 unknown 9\nstep 3600 1000\n' >&4
tries=0
until [ "$(grep -c "^ok" "$work/out4" 2>/dev/null)" -ge 2 ]; do
    tries=$((tries + 1)); [ $tries -gt 100 ] && fail "no answer: $(cat "$work/err4")"
    sleep 0.1
done
sleep 0.3  # well into the thousand steps
start=$(date +%s%N)
kill -TERM $pid
wait $pid || fail "exit status $? after SIGTERM during step: $(cat "$work/err4")"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
exec 4>&-
[ $elapsed_ms -lt 1000 ] || fail "the step ran on for $elapsed_ms ms after SIGTERM"
"$tessera" --world "$work/w4" --config "$conf" --script "$work/check.cmds" > "$work/out5" 2>&1 ||
    fail "reopening failed: $(cat "$work/out5")"
grep -q "^node 3,4,5 unknown 9$" "$work/out5" || fail "the change was not saved: $(cat "$work/out5")"
echo "ok"
