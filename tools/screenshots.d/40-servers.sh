# shellcheck shell=bash
# Sourced by tools/screenshots: the Servers page while a region test runs, after a test with a
# recommendation, after one in which every node failed, and while connected; then the Routes
# page with two selected games. Ends disconnected on the Dashboard.
#
# The client measures with the real tovrin-hopmeter beside it. For the region tests the service
# grants profiles for WireGuard nodes of its own on loopback (its "nodes" command), so every
# measured time is a real handshake; a silent node drops everything, as an unreachable one would.

# servers_nodes live | silent [ROUTE_ID...] | off: how the service grants "game-profile".
servers_nodes() {
  local before
  before=$(grep -c '' "$work/origin")
  echo "nodes $*" >&4
  for _ in $(seq 50); do [ "$(grep -c '' "$work/origin")" -gt "$before" ] && break; sleep 0.1; done
  [ "$(tail -n1 "$work/origin")" = ok ] || { echo "the service refused: nodes $*" >&2; exit 1; }
}

# Every page opened anew starts its region test anew.
servers_open() {
  destination 0
  settle 0.3
  destination "$1"
}

servers_engine_runs() { find "$TOVRIN_STANDIN_DIR" -mindepth 1 -maxdepth 1 -name 'run-*' | wc -l; }

# The connect dial sits in the middle of the Dashboard's centre cell.
servers_dial() {
  destination 0
  settle 0.3
  click 378 215
}

# The catalogue's choices are read once, at start: the client is closed through its close
# button, and started again (then signed in) once the settings file has been changed.
servers_close_client() {
  local old=${pids[-1]}
  click 908 18
  for _ in $(seq 100); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
  wait "$old" 2>/dev/null || true
}
servers_start_client() {
  TOVRIN_API_ORIGIN=$(head -n1 "$work/origin") QT_QPA_PLATFORM=xcb "$client" >>"$out/client.log" 2>&1 &
  pids[-1]=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name 'TOVRIN' 2>/dev/null | head -n1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the client's window did not come back" >&2; exit 1; }
  settle 1.5
  xdotool type --delay 20 player
  xdotool key Return
  xdotool type --delay 20 secret
  xdotool key Return
  settle 1.5
}

# Every node of the region is silent: the first one is being measured, the others wait.
toast_gone
servers_nodes silent
servers_open 2
settle 1.5
shoot 40-servers-testing

# The same test goes on with every node live but one (a page left while its probe runs would
# cancel the test): the first node, silent for its first attempt, answers the other two; the
# silent one costs the probe its three attempts.
servers_nodes silent ams-1-direct
region_test_done
shoot 41-servers-recommended

# Every profile request refused.
service_answer game-profile 403 '{"message":"ظرفیت این نود تکمیل است."}'
servers_open 2
settle 1.5
shoot 42-servers-failed

# Connected through the stand-in engine, with a profile for a live node.
servers_nodes live
engine_script 'print {"connected":true,"rtt":38,"lossPercent":0}'
runs=$(servers_engine_runs)
servers_dial
for _ in $(seq 50); do [ "$(servers_engine_runs)" -gt "$runs" ] && break; sleep 0.1; done
settle 1
destination 2
settle
shoot 43-servers-connected
if [ "$(servers_engine_runs)" -gt "$runs" ]; then
  servers_dial
  for _ in $(seq 50); do [ -e "$TOVRIN_STANDIN_DIR/run-$((runs + 1))/stdin-closed" ] && break; sleep 0.1; done
  settle
fi
servers_nodes off
region_test_done # one that started meanwhile ends before the client is closed

# Valorant bound to a launch file and selected with CS2, for the Routes page; then the
# settings as they were.
settings="$XDG_CONFIG_HOME/Tovrin/Tovrin.conf"
servers_close_client
cp "$settings" "$work/servers-settings"
: >"$work/games/valorant.exe"
sed -i -e '/^selectedGames=/d' -e 's/^\[General\]$/[General]\nselectedGames=cs2, valorant/' \
  -e "s|^\\[executables\\]\$|[executables]\\nvalorant=$work/games/valorant.exe|" "$settings"
servers_start_client
destination 3
settle
shoot 44-routes-two-games

servers_close_client
cp "$work/servers-settings" "$settings"
servers_start_client
