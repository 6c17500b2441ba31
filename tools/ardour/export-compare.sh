#!/usr/bin/env bash
# Ardour against `r318 render`, by hand (not in CI: Ardour's own export crashes now and then, with or without
# plug-ins). Builds a session headless with ardour7-lua on Ardour's dummy backend (session.lua), with the LV2 and
# the VST3 face inserted on tracks that recorded the same input as a dry track; saves it, exports each track with
# ardour7-export (a fresh load of the saved session, so the faces' saved state comes back), renders the dry
# export with `r318 render` and prints how far each face's export is from it.
#
#   tools/ardour/export-compare.sh [BUILD_DIR [WORK_DIR]]     # needs Debian's ardour package and python3
#
# BUILD_DIR defaults to build/; WORK_DIR (default: a new folder under /tmp) keeps the session and the WAV files.
# Ardour runs with HOME set to WORK_DIR/home, so it finds only this build's module and leaves the user's
# configuration alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
work=$(realpath -m "${2:-$(mktemp -d /tmp/r318-ardour.XXXXXX)}")
seconds=5

for tool in ardour7-lua ardour7-export python3; do
  command -v "$tool" >/dev/null || { echo "export-compare: $tool is missing (apt-get install ardour python3)" >&2; exit 2; }
done
for f in "$build/tools/r318/r318" "$build/vst3/r318.vst3" "$build/lv2-bundles/r318.lv2"; do
  [ -e "$f" ] || { echo "export-compare: $f is missing; build first" >&2; exit 2; }
done

# Channel B at gain 7, oversampling 4x, the input reference fixed at 0 dBFS, some reverb: by parameter index for
# Ardour, by name for r318 render.
ardour_settings=("6=1" "7=7" "20=2" "25=1" "23=3")
render_settings=(-p "Channel (A/B)=B" -p "B: Gain=7" -p "Oversampling=4x" -p "Input reference=0 dBFS" -p "Reverb=3")

mkdir -p "$work/home/.vst3" "$work/home/.lv2"
ln -sfn "$build/vst3/r318.vst3" "$work/home/.vst3/r318.vst3"
ln -sfn "$build/lv2-bundles/r318.lv2" "$work/home/.lv2/r318.lv2"
export HOME="$work/home"
rm -rf "$work/session"
# Headless Ardour reads VST3 plug-ins only from its scan cache: its own scanner fills it.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/r318.vst3"

echo "== session: $work/session ($seconds s recorded from the dummy backend)"
ardour7-lua "$here/session.lua" "$work/session" "$seconds" "urn:clap:com.wrenfield.sorvane-r318-212ii:mono" \
  "Sorvane R318-212II Guitar Amp" "${ardour_settings[@]}" >"$work/session.log" 2>&1 ||
  { tail -n 20 "$work/session.log"; echo "export-compare: building the session failed" >&2; exit 1; }

for name in dry lv2 vst3; do
  ok=0
  for attempt in 1 2 3; do  # Ardour's export crashes now and then: try again
    if ardour7-export -b float -o "$work/$name.wav" "$work/session" "$name" >"$work/export-$name.log" 2>&1 &&
       [ -s "$work/$name.wav" ]; then
      ok=1
      break
    fi
    echo "== export of $name failed (attempt $attempt), see $work/export-$name.log"
  done
  [ $ok = 1 ] || { echo "export-compare: no export of $name" >&2; exit 1; }
done

python3 "$here/wavtool.py" left "$work/dry.wav" "$work/dry-left.wav"
"$build/tools/r318/r318" render "$work/dry-left.wav" "$work/render.wav" "${render_settings[@]}" --block 1024 >/dev/null
for name in lv2 vst3; do
  python3 "$here/wavtool.py" compare "$work/$name.wav" "$work/render.wav" "$name"
done
