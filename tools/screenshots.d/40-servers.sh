# shellcheck shell=bash
# Sourced by tools/screenshots: the Servers page while a region test runs, after a test with a
# recommendation, after one in which every node failed, and while connected; then the Routes
# page with two selected games. Ends with the client started anew, signed in, on the Dashboard.
# It runs beside the other scenarios (see tools/screenshots), on a display of its own.
#
# The client measures with the real tovrin-hopmeter beside it. For the region tests the service
# grants profiles for WireGuard nodes of its own on loopback (its "nodes" command), so every
# measured time is a real handshake; a silent node drops everything, as an unreachable one would.

# servers_nodes live | silent [ROUTE_ID...] | off: how the service grants "game-profile".
servers_nodes() { service_command nodes "$@"; }

# Every page opened anew starts its region test anew.
servers_open() {
  destination 0
  settle 0.3
  destination "$1"
}

# servers_engine_runs: sets engine_runs to the number of times the stand-in engine started.
servers_engine_runs() {
  local found=("$TOVRIN_STANDIN_DIR"/run-*)
  engine_runs=${#found[@]}
  [ -e "${found[0]}" ] || engine_runs=0
}

# The connect dial sits in the middle of the Dashboard's centre cell.
servers_dial() {
  destination 0
  settle 0.3
  click 378 215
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
servers_engine_runs
runs=$engine_runs
servers_dial
for ((try = 0; try < 250; try++)); do
  servers_engine_runs
  [ "$engine_runs" -le "$runs" ] || break
  pause_for 0.02
done
settle 1
destination 2
settle
shoot 43-servers-connected
servers_engine_runs
if [ "$engine_runs" -gt "$runs" ]; then
  servers_dial
  for ((try = 0; try < 250; try++)); do
    [ ! -e "$TOVRIN_STANDIN_DIR/run-$((runs + 1))/stdin-closed" ] || break
    pause_for 0.02
  done
  settle
fi
servers_nodes off
region_test_done # one that started meanwhile ends before the client is closed

# Valorant bound to a launch file and selected with CS2, for the Routes page; then the
# settings as they were. The catalogue's choices are read once, at start: the client is
# closed, and started again (then signed in) once the settings file has been changed.
settings="$XDG_CONFIG_HOME/Tovrin/Tovrin.conf"
close_client
cp "$settings" "$work/servers-settings"
: >"$work/games/valorant.exe"
sed -i -e '/^selectedGames=/d' -e 's/^\[General\]$/[General]\nselectedGames=cs2, valorant/' \
  -e "s|^\\[executables\\]\$|[executables]\\nvalorant=$work/games/valorant.exe|" "$settings"
start_signed_in
destination 3
settle
shoot 44-routes-two-games

close_client
cp "$work/servers-settings" "$settings"
start_signed_in
