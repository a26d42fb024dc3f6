#!/usr/bin/env bash
# The round trip of one firmware block over JACK, three ways in one run of one private server
# (synchronous, dummy driver, 192 kHz, 128 frames: one cycle is 0.667 ms):
#   (a) a minimal requester against a minimal responder, both on the JACK library itself with
#       their clients ordered as the updater's and the simulator's are, so that a block and its
#       answer pass within one cycle: the transport's floor;
#   (b) the same requester against orsa-devsim --api=jack --profile=instant, writing blocks of
#       the simulator's DSP after putting it into update mode and erasing it;
#   (c) orsa-updater-cli --midi-api jack --yes updating a model '2' device of that simulator,
#       per block from its --trace times (first block sent to last acknowledgement, for
#       each component);
# then the ratios c/b (the updater's own cost) and b/a (the simulator's), and each figure in
# cycles of the server (its buffer size over its sample rate, as the requester reads them; the
# floor (a) is one cycle). The simulator answers on a thread of its own, off JACK's real-time
# thread, so its answer leaves in the cycle after the one that brought the block: against it a
# block takes two cycles. Every block is a 532-byte System Exclusive message, every answer 11
# bytes. A benchmark run by hand, not a test.
#
# It builds nothing. Build the three programs first, then run it from anywhere:
#   cmake --build build/default --target jack_transport_bench orsa-devsim orsa-updater-cli
#   bench/jack_transport/run.sh build/default [blocks timed in (a) and (b), default 2000]
# Run it on a quiet machine: the server's cycles, and so the figures, suffer from other load.
set -euo pipefail

readonly root=$(cd "$(dirname "$0")/../.." && pwd)
readonly build=$(cd "${1:?usage: $0 <build dir> [blocks]}" && pwd)
readonly blocks=${2:-2000}
readonly bench=$build/bench/jack_transport/jack_transport_bench
readonly devsim=$build/devsim/tool/orsa-devsim
readonly updater=$build/app/cli/orsa-updater-cli
readonly ready_timeout_s=20
# Targets: the floor per block in cycles, then the ratios c/b and b/a.
readonly cycles_target=1.05
readonly updater_target=1.05
readonly simulator_target=2.10

for program in "$bench" "$devsim" "$updater"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done

server=orsa-transport-bench-$$
state=$(mktemp -d)
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1
source "$root/bench/peer.sh"

# A figure in milliseconds ("mean_ms", "cycle_ms") from a requester's or the trace's output.
figure_of() {
  awk -v key="$1" '$1 == key { print $2 }' "$2"
}

"$root/scripts/jack-server.sh" start "$server" "$state" >/dev/null

echo "(a) minimal requester <-> minimal responder"
start_peer "responding" "$state/responder.log" "$bench" respond
"$bench" request --blocks "$blocks" | tee "$state/a.txt"
stop_peer
cycle=$(figure_of cycle_ms "$state/a.txt")

echo "(b) minimal requester <-> orsa-devsim --profile=instant"
start_peer "orsa-devsim: model" "$state/devsim-b.log" \
  "$devsim" --api=jack --profile=instant --heartbeat-period=0
"$bench" request --port-name "ORSA70M/ORSA70MX" --device --blocks "$blocks" | tee "$state/b.txt"
stop_peer

echo "(c) orsa-updater-cli --yes <-> orsa-devsim --profile=instant, model '2'"
start_peer "orsa-devsim: model" "$state/devsim-c.log" \
  "$devsim" --api=jack --profile=instant --model=2
status=0
XDG_STATE_HOME="$state" "$updater" --midi-api jack --yes --trace >"$state/updater.txt" 2>"$state/trace.txt" || status=$?
stop_peer
if [ "$status" -ne 0 ]; then
  echo "orsa-updater-cli ended with status $status:" >&2
  tail -5 "$state/updater.txt" >&2
  exit 1
fi
# The trace is a session recording: a header line, then tab-separated "<microseconds> <kind>
# <port> <bytes>" lines; "->" with "F0 43 7D 00 ..." is a bulk dump sent (its component tag in
# bytes 10 to 13), "<-" with "F0 43 7D 1n 58 32 7x 51 ..." a block acknowledgement.
awk -F '\t' -v cycle="$cycle" '
  NR > 1 && $2 == "->" && split($4, b, " ") > 14 && b[1] == "F0" && b[2] == "43" && b[3] == "7D" && b[4] == "00" {
    tag = b[11] b[12] b[13] b[14]
    if (!(tag in first)) { first[tag] = $1; order[++tags] = tag }
    sent[tag]++
    current = tag
  }
  NR > 1 && $2 == "<-" && split($4, b, " ") > 8 && b[1] == "F0" && b[4] ~ /^1/ && b[8] == "51" && current != "" {
    last[current] = $1
  }
  END {
    names["4D535452"] = "Main"; names["44535046"] = "DSP"; names["534C4156"] = "Sub"
    for (i = 1; i <= tags; i++) {
      tag = order[i]
      time = (last[tag] - first[tag]) / 1000
      per = time / sent[tag]
      printf "%s: %d blocks in %.1f ms, %.4f ms (%.3f cycles) per block\n", names[tag], sent[tag], time, per, per / cycle
      total += time; count += sent[tag]
    }
    printf "blocks %d\nmean_ms %.4f (%.3f cycles)\n", count, total / count, total / count / cycle
  }' "$state/trace.txt" | tee "$state/c.txt"

a=$(figure_of mean_ms "$state/a.txt")
b=$(figure_of mean_ms "$state/b.txt")
c=$(figure_of mean_ms "$state/c.txt")
echo
awk -v a="$a" -v b="$b" -v c="$c" -v cycle="$cycle" -v target="$cycles_target" \
  -v updater="$updater_target" -v simulator="$simulator_target" 'BEGIN {
  printf "per block, against one cycle of %.4f ms:\n", cycle
  printf "  a = %.4f ms = %.3f cycles (floor, target <= %.2f cycles)\n", a, a / cycle, target
  printf "  b = %.4f ms = %.3f cycles (simulator)\n", b, b / cycle
  printf "  c = %.4f ms = %.3f cycles (updater)\n", c, c / cycle
  printf "c/b = %.3f (target <= %.2f), b/a = %.3f (target <= %.2f)\n", c / b, updater, b / a, simulator
}'
