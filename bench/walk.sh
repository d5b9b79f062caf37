#!/bin/sh
# A player walking through new land: `tessera` on a fresh world, the player moved 1 block at a
# time along +x (BLOCKS moves, default 2000) with a 0.09 s step after each move. Prints the
# blocks a second of the walk alone (a run that only joins is taken off), and the peak memory
# of the walking process.
# Usage: bench/walk.sh TESSERA [BLOCKS] [THREADS]
set -eu
tessera=$1
blocks=${2:-2000}
threads=${3:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
conf="$dir/bench.conf"
echo "fixed_map_seed = 1234" > "$conf"
[ -n "$threads" ] && echo "num_emerge_threads = $threads" >> "$conf"

printf 'join walker\n' > "$dir/join.txt"
{
    printf 'join walker\n'
    x=0
    while [ "$x" -lt "$blocks" ]; do
        x=$((x + 1))
        printf 'move walker %d,20,0\nstep 0.09\n' "$x"
    done
    printf 'player walker\n'
} > "$dir/walk.txt"

run() {  # script world -> seconds on stdout, peak kB in $dir/peak
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$dir/peak" "$tessera" --world "$2" --config "$conf" --script "$1" > "$dir/out" 2>/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
join_s=$(run "$dir/join.txt" "$dir/w1")
walk_s=$(run "$dir/walk.txt" "$dir/w2")
peak_kb=$(cat "$dir/peak")
grep "^player walker" "$dir/out" | tail -1
walk_only=$(echo "$walk_s - $join_s" | bc)
echo "start and join: ${join_s} s; walk of $blocks blocks: ${walk_only} s" \
     "($(echo "scale=1; $blocks / $walk_only" | bc) blocks/s); peak memory $((peak_kb / 1024)) MiB"
