#!/usr/bin/env bash
# Plays an installed Evolve the way a player of the package does, from an unrelated folder:
#   installed_game_check.sh BIN_DIR [--servers-on-by-default]
# 1. With the level and promotion servers switched off (the package's defaults; a build with
#    other defaults gets a settings file that switches them off): no network errors, the
#    built-in levels are stored and the first puzzle level is played (the built-in player),
#    the settings links are hidden.
# 2. With a settings file pointing at evolve-devserver (its own levels file, so that the
#    levels can only have come from it): the levels and the promotion come from the server,
#    and the links are offered.
set -euo pipefail
bin="$1"
defaults_off=true
[ "${2:-}" = "--servers-on-by-default" ] && defaults_off=false
work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
[ -n "${KEEP:-}" ] || trap cleanup EXIT
cd "$work"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME/evolve"

fail() { echo "installed game: $*"; exit 1; }
# The "active" of the first object named $2 in snapshot $1 ("true" or "false").
active_of() {
  awk -v name="\"name\": \"$2\"" '/"active":/ {a=$2} index($0, name) {gsub(",", "", a); print a; exit}' "$1"
}
pref_of() { grep -o "\"$2\": [-0-9]*" "$1" | head -1 | awk '{print $2}'; }
# Runs the game headless; $1 names the run, $2 is "autoplay" for the built-in player (which
# also closes the panels it meets) or "", the rest is the script.
play() {
  local name="$1" hand="${2:+--$2}"
  shift 2
  printf '%s\n' "$@" >"$work/$name.txt"
  "$bin/evolve" --headless $hand --seed 3 --data-dir "$work/$name-save" \
    --script "$work/$name.txt" --log "$work/$name.log" >"$work/$name.out" 2>"$work/$name.err" ||
    { cat "$work/$name.err"; fail "the $name run failed"; }
}

"$bin/evolve" --version | grep -q '^evolve ' || fail "no version"

# 1. Offline.
if $defaults_off; then
  rm -f "$XDG_CONFIG_HOME/evolve/settings.ini"
else
  printf 'level-server =\npromo-server =\nimage-base =\nprivacy-url =\nmore-games-url =\n' \
    >"$XDG_CONFIG_HOME/evolve/settings.ini"
fi
play offline autoplay "wait 3.5" "click SettingsButton" "frames 2" "dump $work/offline-settings.json" \
  "click CloseSettings" "frames 2" "click PlayButton" "wait 30" "dump $work/offline.json"
if grep -E -i 'ERROR|\*Error|refused|warning' "$work/offline.err"; then
  fail "the offline run logged network errors or warnings"
fi
grep -q '^settings: no level server' "$work/offline.err" || fail "no line saying the level server is off"
grep -q '^settings: no promotion server' "$work/offline.err" || fail "no line saying the promotion server is off"
[ "$(pref_of "$work/offline.json" levelcount)" = 20 ] || fail "the built-in levels were not stored"
grep -q '^autoplay: puzzle 1 solved' "$work/offline.out" || fail "the first puzzle level was not played"
[ "$(pref_of "$work/offline.json" currentLevel)" -ge 1 ] || fail "the first puzzle level did not count"
[ "$(active_of "$work/offline-settings.json" SoundBtn)" = true ] || fail "the settings panel did not open"
for link in PrivacyLink MoreGamesLink; do
  [ "$(active_of "$work/offline-settings.json" $link)" = false ] || fail "$link is offered with no address"
done

# 2. The player's own servers.
cat >"$work/levels.json" <<'LEVELS'
[{"id": "Own One", "level": 1,
  "puzzle": {"indices": [{"row": 0, "column": 0}, {"row": 0, "column": 1}]},
  "pieces": [{"indices": [{"row": 0, "column": 0}]}, {"indices": [{"row": 0, "column": 1}]}]},
 {"id": "Own Two", "level": 2,
  "puzzle": {"indices": [{"row": 0, "column": 0}]},
  "pieces": [{"indices": [{"row": 0, "column": 0}]}]}]
LEVELS
"$bin/evolve-devserver" --port 0 --promo-port 0 --levels "$work/levels.json" \
  --crash-dir "$work/crashes" >"$work/server.out" 2>"$work/server.err" &
server=$!
for _ in $(seq 100); do
  grep -q '^promo-port ' "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
level_port=$(awk '$1=="level-port"{print $2}' "$work/server.out")
promo_port=$(awk '$1=="promo-port"{print $2}' "$work/server.out")
[ -n "$level_port" ] && [ -n "$promo_port" ] || { cat "$work/server.err"; fail "evolve-devserver did not start"; }
cat >"$XDG_CONFIG_HOME/evolve/settings.ini" <<SETTINGS
# My own servers (evolve-devserver)
level-server = 127.0.0.1:$level_port
promo-server = 127.0.0.1:$promo_port
image-base = http://127.0.0.1:$promo_port/images/
privacy-url = http://127.0.0.1:$promo_port/privacy
more-games-url = http://127.0.0.1:$promo_port/more-games
SETTINGS
play online "" "pref-int timeSpentInGame 400" "wait 8" "sleep 2" "frames 5" "dump $work/online.json" \
  "click CloseAdContainer" "frames 2" "click SettingsButton" "frames 2" \
  "dump $work/online-settings.json"
grep -E 'ERROR|\*Error' "$work/online.err" && fail "the online run logged network errors"
[ "$(pref_of "$work/online.json" levelcount)" = 2 ] || fail "the levels did not come from the server"
grep -q '"level0id": "Own One"' "$work/online.json" || fail "the server's first level is not stored"
grep -q '^socket said:' "$work/online.err" || fail "no promotion came from the server"
[ "$(active_of "$work/online.json" AdContainer)" = true ] || fail "the promotion panel did not show"
for link in PrivacyLink MoreGamesLink; do
  [ "$(active_of "$work/online-settings.json" $link)" = true ] || fail "$link is hidden with an address"
done
echo "installed game: ok (offline: built-in levels, first level played; own servers: levels and promotion)"
