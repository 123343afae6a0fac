#!/usr/bin/env python3
"""Writes the roll-call screen's warning sound: a hi-lo alarm of one second
that the screen loops while a member is lost.

    make_warning_sound.py OUT.wav

Each tone lasts a whole number of its own periods and starts at phase zero,
so the signal is continuous from tone to tone and from the end of the file
back to its start: looping it makes no click. Only odd harmonics are mixed
in, and a short fade opens and closes each tone, so the samples average to
zero and the first and last samples are silent.
"""

import math
import struct
import sys
import wave

SAMPLE_RATE = 44100
TONE_SAMPLES = SAMPLE_RATE // 4          # four tones of 0.25 s: hi, lo, hi, lo
HIGH_PERIOD = 49                         # 900 Hz: 225 whole periods per tone
LOW_PERIOD = 63                          # 700 Hz: 175 whole periods per tone
PEAK = 0.7 * 32767                       # loud, with room left for the mixer
THIRD_HARMONIC = 0.25                    # a brighter, more piercing timbre
SHAPE_STEPS = 3600
FADE_SAMPLES = SAMPLE_RATE // 200        # 5 ms


def fade(index):
    """Raised-cosine gain at both ends of a tone, 1 in between."""
    edge = min(index, TONE_SAMPLES - 1 - index)
    if edge >= FADE_SAMPLES:
        return 1.0
    return 0.5 - 0.5 * math.cos(math.pi * edge / FADE_SAMPLES)


def shape(phase):
    return math.sin(phase) + THIRD_HARMONIC * math.sin(3.0 * phase)


def shape_peak():
    return max(abs(shape(2.0 * math.pi * step / SHAPE_STEPS)) for step in range(SHAPE_STEPS))


def tone(period):
    assert TONE_SAMPLES % period == 0, "a tone must hold whole periods"
    gain = PEAK / shape_peak()
    return [round(gain * fade(index) * shape(2.0 * math.pi * index / period))
            for index in range(TONE_SAMPLES)]


def alarm():
    high, low = tone(HIGH_PERIOD), tone(LOW_PERIOD)
    return high + low + high + low


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)              # 16-bit PCM
        out.setframerate(SAMPLE_RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_warning_sound.py OUT.wav\n")
        return 2
    write(argv[1], alarm())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
