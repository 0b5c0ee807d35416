# Settings and Account pages; sourced by tools/screenshots after its common states.
destination 6
settle
shoot 60-settings-clean
