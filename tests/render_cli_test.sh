#!/usr/bin/env bash
# Drives lumoverb-render as a user would: the good paths write their files,
# every bad input gets one clear line on standard error, a non-zero exit and
# no output file.
set -u
render=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_DATA_HOME="$work/data"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A short stereo input, made by the renderer itself.
"$render" --impulse input.wav --algorithm room --tail 0.5 > /dev/null || fail "impulse render"
[[ -s input.wav ]] || fail "impulse file written"

expect_ok() {
    local name=$1; shift
    "$@" > out.txt 2> err.txt || fail "$name: exit $? ($(cat err.txt))"
}

expect_error() {
    local name=$1 output=$2; shift 2
    "$@" > out.txt 2> err.txt
    local code=$?
    [[ $code -ne 0 ]] || fail "$name: exit code 0"
    [[ $(wc -l < err.txt) -eq 1 ]] || fail "$name: expected one line on stderr, got: $(cat err.txt)"
    [[ -z $output || ! -e $output ]] || fail "$name: left $output behind"
    ls -a | grep -q '\.part' && fail "$name: left a temporary file"
    true
}

expect_ok "render" "$render" input.wav out.wav --algorithm plate --set decay="3.0 sec" --set predelayMs=35 --tail 1 --report
[[ -s out.wav ]] || fail "render wrote out.wav"
grep -q "peak" out.txt || fail "report printed"
rm -f out.wav

expect_ok "impulse report" "$render" --impulse ir.wav --algorithm hall --report --plot ir.png
grep -q "decay time (T30)" out.txt || fail "impulse report shows T30"
grep -q "decay setting 3.0 sec" out.txt || fail "impulse report shows the decay text"
[[ $(head -c 8 ir.png | od -An -c | tr -d ' ') == '211PNG\r\n032\n' ]] || fail "ir.png is a PNG"

expect_ok "list parameters" "$render" --list-parameters --edition plate
[[ $(wc -l < out.txt) -eq 15 ]] || fail "plate edition lists fifteen parameters"

expect_ok "demo" "$render" --demo demo --tail 1 --rate 22050
for f in dry hall room plate air; do [[ -s demo/$f.wav ]] || fail "demo/$f.wav"; done

# Settings saved as a preset load back as they were given.
expect_ok "save preset" "$render" --algorithm room --set decay="1.4 sec" --set-value mix=0.4 --set-value dampingFreq_room_tl=3000 --save-preset saved/Mine.lumopreset
grep -q 'presetName="Mine"' saved/Mine.lumopreset || fail "the saved preset carries its name"
grep -q '<PARAM id="mix" value="0.4"/>' saved/Mine.lumopreset || fail "the saved preset holds the stored mix"
expect_ok "load saved preset" "$render" --preset saved/Mine.lumopreset --list-parameters
grep -Eq '^decay .* 1\.40 sec' out.txt || fail "the saved decay loads back: $(grep '^decay' out.txt)"
grep -Eq '^dampingFreq_room_tl .* 3000 ' out.txt || fail "the saved damping loads back: $(grep '^dampingFreq_room_tl' out.txt)"
# A lowest value is written inside its range, not rounded below it.
expect_ok "save lowest values" "$render" --set-value duckingAmount=0.1 --set-value mix=0 --save-preset saved/Low.lumopreset
grep -q '<PARAM id="duckingAmount" value="0.1"/>' saved/Low.lumopreset || fail "lowest duckingAmount saved: $(grep duckingAmount saved/Low.lumopreset)"

printf 'not audio' > notes.wav
mkdir -p sub

expect_error "missing input"        out.wav "$render" missing.wav out.wav
expect_error "not audio"            out.wav "$render" notes.wav out.wav
expect_error "output is the input"  ""      "$render" input.wav input.wav
expect_error "output via a link"    ""      bash -c "ln -sf input.wav link.wav && '$render' input.wav link.wav"
expect_error "unknown parameter"    out.wav "$render" input.wav out.wav --set nothing=3
expect_error "value does not parse" out.wav "$render" input.wav out.wav --set size=big
expect_error "unknown preset"       out.wav "$render" input.wav out.wav --preset "No Such Preset"
expect_error "missing preset file"  out.wav "$render" input.wav out.wav --preset nowhere.lumopreset
expect_error "unknown algorithm"    out.wav "$render" input.wav out.wav --algorithm cathedral
expect_error "plate edition hall"   out.wav "$render" input.wav out.wav --edition plate --algorithm hall
expect_error "unwritable output"    ""      "$render" input.wav no/such/folder/out.wav
expect_error "output is a folder"   ""      "$render" input.wav sub
expect_error "bad block size"       out.wav "$render" input.wav out.wav --block zero
expect_error "stored value above"   x.lumopreset "$render" --set-value mix=2 --save-preset x.lumopreset
expect_error "stored value text"    x.lumopreset "$render" --set-value mix=half --save-preset x.lumopreset
expect_error "preset not .lumopreset" x.wav    "$render" --save-preset x.wav
expect_error "preset and audio"     x.lumopreset "$render" input.wav out.wav --save-preset x.lumopreset
expect_error "unknown option"       out.wav "$render" input.wav out.wav --louder

# More than two channels: a four-channel WAV written by hand (16-bit, 4 frames).
python3 - <<'PY'
import struct
frames, channels = 4, 4
data = b"\0" * (frames * channels * 2)
fmt = struct.pack("<HHIIHH", 1, channels, 48000, 48000 * channels * 2, channels * 2, 16)
body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
open("quad.wav", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
expect_error "four channels" out.wav "$render" quad.wav out.wav

# Headers that claim more than the file holds: 4 GB of data in a 4 KB file,
# data a few frames short, and a header cut before its data chunk. Each is
# refused before any audio memory is set aside for it.
python3 - <<'PY'
import struct
def wav(claimed, data, with_data_chunk=True):
    fmt = struct.pack("<HHIIHH", 1, 2, 48000, 48000 * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt
    if with_data_chunk:
        body += b"data" + struct.pack("<I", claimed) + data
    return b"RIFF" + struct.pack("<I", min(len(body) + 4 + claimed, 0xffffffff)) + body
open("claims4gb.wav", "wb").write(wav(0xfffffff0, b"\1" * 4000))
open("short.wav", "wb").write(wav(4000, b"\1" * 3988))
open("cut.wav", "wb").write(wav(0, b"", with_data_chunk=False))
PY
expect_error "header claims 4 GB"     out.wav "$render" claims4gb.wav out.wav
grep -q "shorter than its header" err.txt || fail "header claims 4 GB: $(cat err.txt)"
expect_error "data shorter than said" out.wav "$render" short.wav out.wav
grep -q "shorter than its header" err.txt || fail "data shorter than said: $(cat err.txt)"
expect_error "header cut"             out.wav "$render" cut.wav out.wav

# A WAV written to a pipe leaves both lengths at 0xFFFFFFFF: it is read to its
# end. One whose header says no audio while audio follows is refused.
python3 - <<'PY'
import struct
def wav(riff, claimed, frames):
    fmt = struct.pack("<HHIIHH", 1, 2, 48000, 48000 * 4, 4, 16)
    return (b"RIFF" + struct.pack("<I", riff) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt
            + b"data" + struct.pack("<I", claimed) + struct.pack("<h", 1000) * (2 * frames))
open("streamed.wav", "wb").write(wav(0xffffffff, 0xffffffff, 4800))
open("saysempty.wav", "wb").write(wav(36 + 8, 0, 4800))
PY
expect_ok "streamed input" "$render" streamed.wav out.wav --tail 0
frames=$(python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); i = d.find(b"data"); print(int.from_bytes(d[i + 4:i + 8], "little") // 6)' out.wav)
[[ $frames -eq 4800 ]] || fail "streamed input renders all 4800 frames, not $frames"
rm -f out.wav
expect_error "header says no audio"   out.wav "$render" saysempty.wav out.wav
grep -q "says it holds no audio" err.txt || fail "header says no audio: $(cat err.txt)"

# Interrupted while the output is written (two minutes of stereo, some 70 MB
# to write): the temporary file goes with the process, which ends by the signal.
python3 - "$render" <<'PY' || fail "interrupted write"
import os, signal, struct, subprocess, sys, time
frames = 48000 * 120
fmt = struct.pack("<HHIIHH", 1, 2, 48000, 48000 * 4, 4, 16)
body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", frames * 4) + bytes(frames * 4)
open("long.wav", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
failed = False
for sig in (signal.SIGINT, signal.SIGTERM):
    p = subprocess.Popen([sys.argv[1], "long.wav", "long-out.wav", "--tail", "0"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    caught = False
    while p.poll() is None and not caught:
        if any(f.endswith(".part") for f in os.listdir(".")):
            p.send_signal(sig)
            caught = True
        time.sleep(0.0002)
    p.wait()
    left = [f for f in os.listdir(".") if f.endswith(".part")]
    if not caught:
        print(f"FAIL: {sig.name}: the write ended before it could be interrupted"); failed = True
    elif left or p.returncode != -sig or os.path.exists("long-out.wav"):
        print(f"FAIL: {sig.name}: exit {p.returncode}, left {left}"); failed = True
    for f in left + ["long-out.wav"]:
        if os.path.exists(f): os.remove(f)
os.remove("long.wav")
sys.exit(1 if failed else 0)
PY

# Every file to be written is checked before anything is rendered: a bad plot
# leaves an existing output as it was, and nothing is written.
if [[ $(id -u) -eq 0 ]]; then
    unwritable=/sys            # even root cannot make a file there
else
    mkdir -p locked && chmod 555 locked && unwritable=locked
fi
mkdir -p plots.png
"$render" --impulse keep.wav --algorithm air --tail 0.2 > /dev/null || fail "impulse for keep.wav"
while IFS='|' read -r name plot; do
    for mode in render impulse; do
        cp keep.wav out.wav
        if [[ $mode == render ]]; then
            expect_error "$mode, plot $name" "" "$render" input.wav out.wav --tail 0.2 --plot "$plot"
        else
            expect_error "$mode, plot $name" "" "$render" --impulse out.wav --tail 0.2 --plot "$plot"
        fi
        cmp -s keep.wav out.wav || fail "$mode, plot $name: the existing output was replaced"
        grep -q wrote out.txt && fail "$mode, plot $name: wrote a file: $(cat out.txt)"
    done
done <<EOF
not a PNG name|ir.txt
in a missing folder|no/such/folder/ir.png
in an unwritable folder|$unwritable/ir.png
that is a folder|plots.png
in a file, not a folder|input.wav/ir.png
EOF
expect_error "impulse into an unwritable folder" "" "$render" --impulse "$unwritable/ir.wav" --tail 0.2
expect_error "plot alone into a missing folder"  "" "$render" --plot no/such/folder/ir.png --tail 0.2
rm -f out.wav keep.wav

# Values are checked, not cut or limited.
expect_error "value out of range"     out.wav "$render" input.wav out.wav --set mix=150
expect_error "decay below its range"  out.wav "$render" input.wav out.wav --algorithm room --set decay="0.1 sec"
expect_error "text after a number"    out.wav "$render" input.wav out.wav --set predelayMs=35abc
expect_error "block size with text"   out.wav "$render" input.wav out.wav --block 512x
expect_error "fractional block size"  out.wav "$render" input.wav out.wav --block 1.5
expect_error "fractional rate"        rate.wav "$render" --impulse rate.wav --rate 44100.5
expect_error "tail with an exponent"  out.wav "$render" input.wav out.wav --tail 1e3999999999
expect_ok "values in their own words" "$render" input.wav out.wav --tail 0.1 --set tilt="50% drk" --set character=balanced \
    --set predelayMs="35 ms" --set mix="40 %" --set modulationFrequency="3 Hz" --set decay="3.0 sec"
rm -f out.wav

# A long category name stays apart from its presets.
category="$XDG_DATA_HOME/Mirren Effects/LumoVerb/Presets/Factory Presets/Pads and Ambient Textures"
mkdir -p "$category"
printf '<Parameters><PARAM id="mix" value="0.5"/></Parameters>' > "$category/Frozen Plate.lumopreset"
expect_ok "list presets" "$render" --list-presets
grep -q "^Pads and Ambient Textures  *Frozen Plate$" out.txt || fail "long category name runs into the preset: $(cat out.txt)"

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all renderer command-line checks passed"
