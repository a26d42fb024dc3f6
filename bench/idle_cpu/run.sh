#!/usr/bin/env bash
# The processor time the updater spends while nothing happens, as a share of one core, measured
# from /proc/<pid>/stat (the updater's searches) and getrusage (idle_wait_bench's waits) over
# SECONDS (default 30) each:
#   (1) orsa-updater-cli searching with no MIDI system serving (no JACK server runs);
#   (2) a private JACK server on its own, then orsa-updater-cli --midi-api jack searching on it,
#       with the server's own share beside the updater's (the server's should not rise);
#   (3) a 30 s wait for an answer that never comes (Main's erase), on the in-process bus;
#   (4) the same over the JACK server, against orsa-devsim --silence main:erase.
# The target is at most 0.5 % of one core in each. The JACK server is the suite's: synchronous,
# dummy driver, ORSA_JACK_RATE and ORSA_JACK_PERIOD (192 kHz and 128 frames unless set).
#
# It builds nothing:
#   cmake --build build/default --target idle_wait_bench orsa-updater-cli orsa-devsim
#   bench/idle_cpu/run.sh build/default [SECONDS]
# (or cmake --build build/default --target idle_cpu). Run it on a quiet machine.
set -euo pipefail

readonly root=$(cd "$(dirname "$0")/../.." && pwd)
readonly build=$(cd "${1:?usage: $0 <build dir> [seconds]}" && pwd)
readonly seconds=${2:-30}
readonly updater=$build/app/cli/orsa-updater-cli
readonly bench=$build/bench/idle_cpu/idle_wait_bench
readonly devsim=$build/devsim/tool/orsa-devsim
readonly warm_up_s=2
readonly ready_timeout_s=20
readonly target=0.5
readonly ticks_per_second=$(getconf CLK_TCK)

for program in "$updater" "$bench" "$devsim"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done

server=orsa-idle-bench-$$
state=$(mktemp -d)
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 XDG_STATE_HOME=$state/state
# The updater ends on SIGINT as on Ctrl+C, closing its JACK clients.
peer_signal=INT
source "$root/bench/peer.sh"

# User and system time of a process so far, in clock ticks (fields 14 and 15 of its stat line,
# counted after the command name, which may hold spaces).
ticks_of() {
  sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# The share of one core that each process given used over `seconds`, one line each.
shares_of() {
  local pid before=() after=() start end
  for pid in "$@"; do before+=("$(ticks_of "$pid")"); done
  start=$(date +%s.%N)
  sleep "$seconds"
  for pid in "$@"; do after+=("$(ticks_of "$pid")"); done
  end=$(date +%s.%N)
  for i in "${!before[@]}"; do
    awk -v t0="${before[$i]}" -v t1="${after[$i]}" -v s0="$start" -v s1="$end" \
      -v hz="$ticks_per_second" 'BEGIN { printf "%.3f\n", (t1 - t0) / hz / (s1 - s0) * 100 }'
  done
}

echo "(1) searching, no MIDI system ($seconds s)"
start_peer "" "$state/search-none.log" "$updater" --midi-api jack
sleep "$warm_up_s"
search_none=$(shares_of "$peer")
stop_peer

echo "(3) waiting for an answer, in-process bus"
"$bench" virtual | tee "$state/wait-virtual.txt"
wait_virtual=$(awk '$1 == "wait_share_percent" { print $2 }' "$state/wait-virtual.txt")

"$root/scripts/jack-server.sh" start "$server" "$state" >/dev/null
jackd=$(cat "$state/jackd.pid")

echo "(2) the JACK server alone ($seconds s)"
sleep "$warm_up_s"
server_alone=$(shares_of "$jackd")

echo "(2) searching on the JACK server ($seconds s)"
start_peer "" "$state/search-jack.log" "$updater" --midi-api jack
sleep "$warm_up_s"
mapfile -t both < <(shares_of "$peer" "$jackd")
stop_peer
search_jack=${both[0]}
server_searching=${both[1]}

echo "(4) waiting for an answer, JACK"
start_peer "orsa-devsim: model" "$state/devsim.log" \
  "$devsim" --api=jack --profile=instant --silence main:erase
"$bench" jack | tee "$state/wait-jack.txt"
wait_jack=$(awk '$1 == "wait_share_percent" { print $2 }' "$state/wait-jack.txt")
stop_peer

echo
echo "share of one core, % (target <= $target):"
printf '  searching, no MIDI system:        %s\n' "$search_none"
printf '  searching, JACK:                  %s (the server: %s, alone %s)\n' \
  "$search_jack" "$server_searching" "$server_alone"
printf '  waiting for an answer, in-process bus: %s\n' "$wait_virtual"
printf '  waiting for an answer, JACK:      %s\n' "$wait_jack"
