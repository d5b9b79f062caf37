#!/bin/sh
# `tessera --help-settings`: one line per key of the engine and of the loaded packages, each
# with its type, default and range, no key twice.
# Usage: help_settings.sh TESSERA
set -u
out=$("$1" --help-settings) || { echo "FAIL: exit status $?"; exit 1; }
fail() { echo "FAIL: $*"; exit 1; }
bad=$(printf '%s\n' "$out" | grep -Ev '^[a-z0-9_.:]+ (bool|int|number|text) default=[^ ]+( [^ =]+)* range=[^ ]+ \([a-z0-9_]+\) [^ ]')
[ -z "$bad" ] || fail "lines not of the form KEY TYPE default=D range=R (OWNER) HELP: $bad"
dups=$(printf '%s\n' "$out" | cut -d' ' -f1 | sort | uniq -d)
[ -z "$dups" ] || fail "keys listed twice: $dups"
for want in "time_speed number default=72 range=0..1e+06 (env)" \
            "active_block_range int default=4 range=0..32 (server)" \
            "mg_name text default=flat range=biomes|v6|flat|singlenode (mapgen)" \
            "enable_lavacooling bool default=true range=- (default)"; do
    printf '%s\n' "$out" | grep -qF "$want" || fail "missing: $want"
done
