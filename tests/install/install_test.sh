#!/usr/bin/env bash
# Installs the game into a staging folder the way a package does (DESTDIR, prefix /usr) and
# runs the installed binaries headless from an unrelated folder.
#   install_test.sh BUILD_DIR STAGE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="$1"
stage="$2"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

usr="$stage/usr"
app=games.evolve.Evolve
for f in bin/evolve bin/evolve-devserver \
         share/applications/$app.desktop \
         share/metainfo/$app.metainfo.xml \
         share/icons/hicolor/scalable/apps/$app.svg \
         share/icons/hicolor/48x48/apps/$app.png \
         share/icons/hicolor/256x256/apps/$app.png; do
  [ -s "$usr/$f" ] || { echo "install: missing $f"; exit 1; }
done
if [ -d "$(dirname "$0")/../../data" ]; then
  [ -d "$usr/share/evolve" ] || { echo "install: the game's data folder is missing"; exit 1; }
fi
desktop-file-validate "$usr/share/applications/$app.desktop"
appstreamcli validate --no-net --pedantic "$usr/share/metainfo/$app.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$usr/share/metainfo/$app.metainfo.xml"

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cd "$run"
"$usr/bin/evolve" --version | grep -q '^evolve '
"$usr/bin/evolve" --headless --seconds 4 --data-dir "$run/save" 2>"$run/log" ||
  { cat "$run/log"; echo "install: the installed game failed"; exit 1; }
[ -s "$run/save/prefs.sqlite3" ] || { echo "install: the installed game saved nothing"; exit 1; }
# The main scene ran and saved its board at quit.
count=$(sqlite3 "$run/save/prefs.sqlite3" "select count(*) from prefs where key like 'objectCount%'")
[ "$count" -ge 30 ] || { echo "install: the main scene saved no board ($count counts)"; exit 1; }
# Played as a player of the package plays it: offline, then with their own servers. This
# build's defaults point at the local servers, the package's have them off.
"$here/installed_game_check.sh" "$usr/bin" --servers-on-by-default
echo "install: ok"
