# Sourced by the Windows build scripts: fetches Debian source packages of the configured mirror.
# The deb-src entries go into files of their own, removed again whatever happens.
#   fetch_debian_sources NAME TAG PACKAGE=VERSION...   (call in a subshell, in the target folder)
# NAME names the entry files; TAG is printed in errors.

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The configured Debian mirror's entries, as source entries.
debian_source_entries() {
  local deb822=/etc/apt/sources.list.d/debian.sources
  if [ -f "$deb822" ]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$deb822"
  fi
}
debian_source_lines() {
  [ -f /etc/apt/sources.list ] || return 0
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list
}

fetch_debian_sources() {
  local name=$1
  shift
  local entries=/etc/apt/sources.list.d/$name.sources lines=/etc/apt/sources.list.d/$name.list
  trap '"${sudo_cmd[@]}" rm -f "'"$entries"'" "'"$lines"'"' EXIT
  debian_source_entries | "${sudo_cmd[@]}" tee "$entries" >/dev/null
  debian_source_lines | "${sudo_cmd[@]}" tee "$lines" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
  # As root the download cannot be handed to apt's own user; say so instead of being warned.
  local as_root=()
  [ "$(id -u)" -ne 0 ] || as_root=(-o APT::Sandbox::User=root)
  apt-get source -qq "${as_root[@]}" "$@" >/dev/null
}
