# For the benchmark scripts that run one program beside themselves on a private JACK server:
# start_peer, stop_peer, and the cleanup on exit that stops both. Sourced after setting root,
# server, state and ready_timeout_s; peer_signal stops the peer (TERM unless set).

peer=""

stop_peer() {
  if [ -n "$peer" ]; then
    kill -"${peer_signal:-TERM}" "$peer" 2>/dev/null || true
    wait "$peer" 2>/dev/null || true
    peer=""
  fi
}
cleanup() {
  stop_peer
  "$root/scripts/jack-server.sh" stop "$server" "$state" >/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT

# Starts a program in the background; given a text, waits for the line that says it is ready.
start_peer() {
  local ready=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  peer=$!
  [ -z "$ready" ] && return 0
  for _ in $(seq $((ready_timeout_s * 20))); do
    grep -q "$ready" "$log" && return 0
    kill -0 "$peer" 2>/dev/null || break
    sleep 0.05
  done
  echo "$1 did not get ready:" >&2
  cat "$log" >&2
  exit 1
}
