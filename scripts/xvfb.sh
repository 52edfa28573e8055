# Sourced by the demo and the benchmarks: a private Xvfb on a display nobody else uses.
# start_xvfb DIR: starts the server, appends its pid to the array `pids` and exports DISPLAY
# once the server accepts clients (-displayfd reports the free display it chose only then).
# -noreset keeps the server from resetting when its last client leaves; a client connecting
# during such a reset is refused.
start_xvfb() {
  local number=$1/xvfb-display
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset 3>"$number" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$number" ] && break
    sleep 0.1
  done
  [ -s "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$number")"
}
