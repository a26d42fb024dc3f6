#!/usr/bin/env bash
# A private JACK server with the dummy driver, for the tests and benchmarks that need real MIDI
# transport.
#   jack-server.sh start <server name> <state dir>   in the background; returns once it accepts
#                                                    clients (its log: <state dir>/jackd.log)
#   jack-server.sh stop  <server name> <state dir>
#   jack-server.sh exec  <server name>               in the foreground, in place of this script
#                                                    (the test programs start it so, and wait)
# Synchronous mode: in the default asynchronous mode a client that misses its cycle on a loaded
# machine loses MIDI events. ORSA_JACK_RATE and ORSA_JACK_PERIOD choose the sample rate and the
# frames per cycle: the suite's 192 kHz and 128 frames (0.67 ms a cycle) by default, 48000 and 1024
# (21 ms) for the cycles that users run.
set -euo pipefail

readonly start_timeout_s=20
readonly stop_timeout_s=10
readonly rate=${ORSA_JACK_RATE:-192000}
readonly period=${ORSA_JACK_PERIOD:-128}

usage() {
  echo "usage: $0 start|stop <server name> <state dir> | exec <server name>" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action=$1
name=$2

if [ "$action" = exec ]; then
  [ $# -eq 2 ] || usage
  export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
  exec jackd -n "$name" -S -t 5000 -d dummy -r "$rate" -p "$period"
fi

[ $# -eq 3 ] || usage
state_dir=$3
pid_file=$state_dir/jackd.pid
log_file=$state_dir/jackd.log

running() {
  [ -f "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2>/dev/null
}

stop() {
  running || { rm -f "$pid_file"; return 0; }
  local pid
  pid=$(cat "$pid_file")
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq $((stop_timeout_s * 10))); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$pid_file"; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  # A killed server leaves its sockets and semaphores behind, and a new one would refuse to start.
  rm -f /dev/shm/jack_"$name"_* /dev/shm/jack_sem.*_"$name"_*
  rm -f "$pid_file"
}

start() {
  mkdir -p "$state_dir"
  # A server left behind by an interrupted run of this build directory.
  stop
  setsid "$0" exec "$name" </dev/null >"$log_file" 2>&1 &
  echo $! >"$pid_file"
  # jack_wait -w polls once a second; a client of our own is ready much sooner.
  local ready=""
  for _ in $(seq $((start_timeout_s * 20))); do
    running || break
    if JACK_NO_START_SERVER=1 jack_lsp -s "$name" >/dev/null 2>&1; then
      ready=1
      break
    fi
    sleep 0.05
  done
  if [ -z "$ready" ]; then
    echo "JACK server '$name' did not come up; its log:" >&2
    cat "$log_file" >&2
    stop
    exit 1
  fi
  echo "JACK server '$name' running (pid $(cat "$pid_file"))"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
