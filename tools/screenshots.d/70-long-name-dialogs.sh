# shellcheck shell=bash
# Sourced by tools/screenshots after the other pages: a display name too long for the header
# and the banners, and the file dialogs of the Games page (a launch file) and the Reports page
# (the CSV report) as a desktop without a portal or platform theme shows them (Qt Quick's own
# dialog, drawn by the client). Each state is photographed at the run's text size and at the
# other end of the range (130, or 100 for a run at 130), set and saved on the Settings page;
# the picture's name ends in its text size. Ends on the Dashboard at the run's text size,
# with the display name as it was.

long_name='شهریار نیک‌نام، بازیکن همیشگی مسابقات جام توورین و قهرمان لیگ برتر بازی‌های آنلاین'

# long_name_states SIZE: the long display name in the header and the banners of the Settings
# and Account pages, then the two file dialogs, opened from the keyboard.
long_name_states() {
  service_answer me 200 "{\"username\": \"player\", \"display_name\": \"$long_name\", \"subscription\": null}"
  destination 7
  settle
  shoot "70-long-name-account-$1"
  destination 6
  settle
  shoot "71-long-name-settings-$1"
  # The Games page's controls in focus order: the two tabs, the search field, the filter, the
  # add button, then the side panel's launch-file button of the selected CS2.
  destination 1
  settle
  focus_from_header 7
  key space
  settle
  shoot "72-games-launch-file-dialog-$1"
  key Escape
  settle 0.4
  # The Reports page's first control is the CSV export.
  destination 5
  settle
  focus_from_header 2
  key space
  settle
  shoot "73-reports-csv-dialog-$1"
  key Escape
  settle 0.4
}

# text_size STEPS: moves the text size on the Settings page by STEPS steps of 5 (down when
# negative) and saves it. From the size box, Tab passes the server picker's three choices, the
# help and the reset button to the save button.
text_size() {
  local key=Up steps=$1
  if [ "$steps" -lt 0 ]; then key=Down; steps=$((-steps)); fi
  destination 6
  settle
  focus_from_header 3
  for ((step = 0; step < steps; step++)); do key "$key"; done
  key Tab Tab Tab Tab Tab Tab space
  settle
}

toast_gone # a toast of an earlier state
run_size=${TEXT_SCALE:-100}
other_size=130
[ "$run_size" -lt 130 ] || other_size=100
long_name_states "$run_size"
text_size $(((other_size - run_size) / 5))
long_name_states "$other_size"
text_size $(((run_size - other_size) / 5))

service_answer me 200 '{"username": "player", "display_name": "Player One", "subscription": null}'
destination 7
settle
destination 0
settle
