# Settings and Account pages; sourced by tools/screenshots after its common states.

# The controls below are reached from the keyboard (focus_from_header), so that they are
# found at every text size.

# Settings: as saved; with the text size one step on (down from the largest size) and not
# saved yet; the help dialog.
# The page's controls in focus order: the motion switch, the text-size box, the three
# choices of the server picker, the help button.
toast_gone
destination 6
settle
shoot 60-settings-clean
focus_from_header 3
if [ "${TEXT_SCALE:-100}" -ge 130 ]; then key Down; else key Up; fi
scroll 380 300 30
settle
shoot 61-settings-dirty
key Tab Tab Tab Tab space
settle
shoot 62-settings-help
key Escape
settle 0.3

# Account: the page asks for the subscription each time it opens, so every state below is the
# service's answer to "me" followed by a fresh visit.
account_with() {
  service_answer me 200 "{\"username\": \"player\", \"display_name\": \"Player One\"$1}"
  destination 6
  settle 0.3
  destination 7
  settle
}
account_with ', "subscription": {"name": "Pro 30", "trial": false, "status": "active", "remaining_seconds": 1314000, "used_bytes": 13314398618, "quota_bytes": 53687091200, "sample_pending": false}'
shoot 63-account-active
account_with ', "subscription": {"name": "Trial", "trial": true, "status": "active", "remaining_seconds": 5400, "used_bytes": 1536, "quota_bytes": 0, "sample_pending": true}'
shoot 64-account-unlimited-trial
account_with ', "subscription": null'
shoot 65-account-no-plan
account_with ''
shoot 66-account-unknown
account_with ', "subscription": {"name": "Pro 30", "trial": false, "status": "exhausted", "remaining_seconds": 86400, "used_bytes": 60000000000, "quota_bytes": 53687091200}'
service_answer me 500 '{}'
destination 6
settle 0.3
destination 7
settle
shoot 67-account-refresh-failed
# The account page's controls in focus order: the plans, the refresh, the sign-out.
focus_from_header 4
key space
settle
shoot 68-account-sign-out
# Cancelled: the client stays signed in.
key Escape
settle 0.3

service_answer me 200 '{"username": "player", "display_name": "Player One", "subscription": null}'
destination 0
settle
