#!/usr/bin/env python3
"""WAV helpers of export-compare.sh, standard library only.

  wavtool.py left IN.wav OUT.wav        channel 1 of IN as a mono 32-bit float WAV
  wavtool.py compare EXPORT.wav RENDER.wav LABEL
                                        how far EXPORT's channel 1 is from RENDER, at its best alignment
"""
import math
import struct
import sys

RATE = 48000
STARTUP = int(0.2 * RATE)  # a host that has run the plug-in before does not hear its start-up


def read(path):
    """Channel 1 of a 16/24/32-bit integer or 32-bit float WAV, as floats; and the sample rate."""
    data = open(path, "rb").read()
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    kind, channels, rate, _, _, bits = fmt
    if kind == 0xFFFE:
        kind = struct.unpack("<H", data[data.index(b"fmt ") + 8 + 24:data.index(b"fmt ") + 8 + 26])[0]
    width = bits // 8
    frames = len(samples) // (width * channels)
    out = []
    for i in range(frames):
        raw = samples[i * width * channels:i * width * channels + width]
        if kind == 3:
            out.append(struct.unpack("<f", raw)[0])
        else:
            out.append(int.from_bytes(raw, "little", signed=True) / float(1 << (bits - 1)))
    return out, rate


def write(path, x, rate):
    body = struct.pack("<%df" % len(x), *x)
    head = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(body), b"WAVE", b"fmt ", 16, 3, 1, rate,
                       rate * 4, 4, 32, b"data", len(body))
    open(path, "wb").write(head + body)


def db(x):
    return 20 * math.log10(x) if x > 0 else float("-inf")


def compare(export, render, label):
    a, _ = read(export)
    b, _ = read(render)
    peak = max(abs(v) for v in b) or 1.0
    best = None
    for shift in range(-64, 65):  # Ardour compensates the plug-in's latency; find out how exactly
        n = min(len(a) - max(shift, 0), len(b)) - max(-shift, 0)
        worst = max(abs(a[i + shift] - b[i]) for i in range(max(-shift, 0) + STARTUP, n, 7))
        if best is None or worst < best[1]:
            best = (shift, worst)
    shift = best[0]
    n = min(len(a) - max(shift, 0), len(b)) - max(-shift, 0)
    diffs = [abs(a[i + shift] - b[i]) for i in range(max(-shift, 0), n)]
    later = max(diffs[STARTUP:]) if len(diffs) > STARTUP else 0.0
    print("%-5s %d samples compared, shift %+d: largest difference %.3g (%.1f dB re peak) overall, "
          "%.3g (%.1f dB) after the first 0.2 s; render peak %.3f"
          % (label, len(diffs), shift, max(diffs), db(max(diffs) / peak), later, db(later / peak), peak))


if __name__ == "__main__":
    if sys.argv[1] == "left":
        x, rate = read(sys.argv[2])
        write(sys.argv[3], x, rate)
    elif sys.argv[1] == "compare":
        compare(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
