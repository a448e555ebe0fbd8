#!/usr/bin/env bash
# The program as a Linux desktop installs it: `cmake --install` into a scratch root, its
# desktop entry and AppStream data checked by their validators, an installation made by the
# installed kalvora-setup (the installation pointer in the test's own XDG folders), and the
# installed program started under Xvfb until its login window is up on that installation.
#
#   installed_test.sh BUILD_DIR
set -euo pipefail

build=$1
root=$(mktemp -d /tmp/kalvora-installed-XXXXXX)
cleanup() {
  if [ -s "$root/pid" ]; then
    kill -KILL "$(cat "$root/pid")" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
app_id=$(sed -n 's/^Icon=//p' "$usr"/share/applications/*.desktop)
[ -n "$app_id" ] || fail "no desktop entry with an icon"
for f in bin/kalvora bin/kalvora-setup share/kalvora/schema/company.sql \
  share/kalvora/translations/qtbase_tr.qm share/metainfo/$app_id.metainfo.xml \
  share/icons/hicolor/48x48/apps/$app_id.png share/icons/hicolor/scalable/apps/$app_id.svg \
  share/man/man1/kalvora.1.gz share/doc/kalvora/copyright; do
  [ -e "$usr/$f" ] || fail "not installed: /usr/$f"
done
desktop-file-validate "$usr/share/applications/$app_id.desktop" || fail "desktop entry refused"
grep -qx 'Categories=Office;' "$usr/share/applications/$app_id.desktop" || fail "not in Office"
appstreamcli validate --no-net --pedantic "$usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
  fail "AppStream data refused: $(appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml")"

# A user of the installed program, with configuration folders of the test's own. The tool
# finds its schema under share/ as installed, not through the build's variable.
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_CONFIG_DIRS=$root/etc/xdg
unset KALVORA_SCHEMA_DIR
mkdir -p "$HOME"
echo 'Kurulum.Şifre1' | "$usr/bin/kalvora-setup" init --db-folder "$root/data/db" \
  --program-dir "$root/data/program" --company KURULUM --user yonetici >"$root/init.log" ||
  fail "init: $(cat "$root/init.log")"
grep -q "$root/data/program" "$XDG_CONFIG_HOME/kalvora/installation.ini" ||
  fail "no installation pointer written"
[ ! -e "$usr/bin/Ayarlar" ] || fail "settings written beside the installed program"

# The login window shows the installation's companies once it has opened FIRMA.FDB: the
# installed program found the installation through the pointer and its Db_Ayar.ini.
cat >"$root/look.sh" <<'LOOK'
set -u
usr=$1 db=$2
"$usr/bin/kalvora" >"$3" 2>&1 &
echo $! >"$4"
for _ in $(seq 1 200); do
  windows=$(xwininfo -root -tree 2>/dev/null || true)
  if grep -q ' - Kalvora 1\.0\.2"' <<<"$windows"; then
    sleep 0.5
    windows=$(xwininfo -root -tree)
    # The general error box carries the program's title alone (Qt's 1x1 leader window of
    # the application does too).
    if grep -E '^ *0x[0-9a-f]+ "Nivra Kalvora 1\.0\.2":' <<<"$windows" | grep -vq ' 1x1+'; then
      echo "an error box is shown:"; grep "Kalvora" <<<"$windows"
      exit 1
    fi
    # The embedded company database is held open by the program.
    if isql-fb -q "$db/FIRMA.FDB" </dev/null 2>&1 | grep -q 'already opened'; then
      exit 0
    fi
    echo "the login window is up, but FIRMA.FDB is not open"
    exit 1
  fi
  sleep 0.1
done
echo "no login window within 20 seconds; windows:"
echo "$windows"
exit 1
LOOK
xvfb-run -a -s "-screen 0 1280x800x24" bash "$root/look.sh" "$usr" "$root/data/db" \
  "$root/kalvora.log" "$root/pid" || fail "the installed program; its output: $(cat "$root/kalvora.log")"
echo "installed program reached its login window"
