# Sourced by the scripts that drive the window with xdotool on a private X server. After the
# script has re-run itself under xvfb-run: a private runtime folder (the single-instance lock and
# the run logs live there), removed at the end together with the program whose id is in $pid, and
# the helpers below. Expects $title.

XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
export XDG_STATE_HOME="$XDG_RUNTIME_DIR/state"
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

# Ids of the shown windows with the program's title: the window, and a box while one is open.
titled_windows() {
  xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true
}
count_titled() {
  titled_windows | grep -c . || true
}
# Waits until the number of titled windows is $1, at most $2 seconds, while the program runs.
wait_for_count() {
  local deadline=$((SECONDS + $2))
  while [ "$(count_titled)" -ne "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
}
press() {
  xdotool windowfocus --sync "$1" key "$2"
}
# Presses Escape on window $1; fails the script unless the program then ends within $2 tenths of a
# second, with status 0. $3 says when, for the lines printed.
close_on_escape() {
  press "$1" Escape
  for _ in $(seq "$2"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the window did not close on Escape $3"
    exit 1
  fi
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status"; exit 1; }
  echo "ok: the window closed on Escape $3"
}
