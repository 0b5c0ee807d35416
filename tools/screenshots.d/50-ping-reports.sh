# The Ping and Reports pages: the live test before any test and with several recorded during a
# connection, the session history filtered to nothing and filtered to the sessions of CS2 in
# the last seven days. Sourced by tools/screenshots; ends disconnected on the dashboard.

# The connect dial's centre on the dashboard, and the record button of the Ping page (the
# gauge panel's middle, below the gauge).
ping_dial() { click 378 217; }
ping_record() { click 504 355; }
# Scrolls the page to its end, for the panels below the first screen, and moves the pointer
# off the page so that no chart shows its tooltip.
scroll_down() {
  scroll 380 400 12
  drive move 843 480
  settle
}
# The two drop-downs of the Reports page, at the right end of its top row. A click opens the
# list; the arrow keys move through it from the current entry and Return chooses.
reports_period() { click 497 126; }
reports_game() { click 657 126; }
choose_entry() {
  local steps=$1 key=Down step
  if [ "$steps" -lt 0 ]; then key=Up; steps=$((-steps)); fi
  settle 0.4
  for ((step = 0; step < steps; step++)); do key "$key"; done
  key Return
  settle
}

service_answer game-profile 200 '{"profile":"[Interface]\nPrivateKey = ERERERERERERERERERERERERERERERERERERERERERE=\nAddress = 10.8.0.2/32, fd00::2/128\n\n[Peer]\nPublicKey = IiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiI=\nEndpoint = node.example:51820\nAllowedIPs = 0.0.0.0/0, ::/0\n"}'

destination 4
settle
shoot 50-ping-no-tests

# Valorant has never been connected, so its filter finds no session.
destination 5
settle
reports_game
choose_entry 2
shoot 51-reports-empty
reports_game
choose_entry -2

# Three sessions, each with round-trip times of its own; during the last one a test is
# recorded at every new report of the engine.
for rtts in "46 52" "39 41"; do
  read -r first_rtt last_rtt <<<"$rtts"
  engine_script "print {\"connected\":true,\"rtt\":$first_rtt,\"lossPercent\":0}" 'after 600' \
    "print {\"connected\":true,\"rtt\":$last_rtt,\"lossPercent\":0}"
  destination 0
  settle 0.4
  ping_dial
  settle 1.5
  settle 1 # the engine's second report
  ping_dial
  settle 1.2
done

engine_script 'print {"connected":true,"rtt":38,"lossPercent":0.5}' 'after 700' \
  'print {"connected":true,"rtt":44,"lossPercent":0.5}' 'after 700' \
  'print {"connected":true,"rtt":31,"lossPercent":0.5}' 'after 700' \
  'print {"connected":true,"rtt":57,"lossPercent":0.5}' 'after 700' \
  'print {"connected":true,"rtt":35,"lossPercent":0.5}'
destination 0
settle 0.4
ping_dial
settle 0.3
destination 4
settle
# Nothing on the Ping page shows the engine's reports (its gauge shows the newest test), so
# the records keep the engine's pace: after each, a settle that sees no change waits about
# the rest of the 700 ms between two reports.
for record in 1 2 3 4 5; do
  ping_record
  settle
  [ "$record" -eq 5 ] || settle 0.45
done
shoot 52-ping-tests
scroll_down
shoot 53-ping-samples

destination 0
settle 0.4
ping_dial
settle 1.2

destination 5
settle
reports_period
choose_entry 1
reports_game
choose_entry 1
shoot 54-reports-filtered
scroll_down
shoot 55-reports-filtered-sessions

destination 0
settle
