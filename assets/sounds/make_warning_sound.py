#!/usr/bin/env python3
"""Writes the roll-call screen's warning sound: three short beeps and a
pause, two seconds in all, that the screen loops while a member is lost.

    make_warning_sound.py OUT.wav

A teacher may hear it for minutes on end. An unbroken tone is noticed at
first and then tunes out or wears the listener down; a burst of beeps that
comes back every two seconds keeps announcing itself, and the pause leaves
room to talk. The bursts follow the usual "medium priority" alarm pattern:
a few pulses of under a quarter second, then silence longer than the burst.

Each beep lasts a whole number of its own periods and starts at phase zero,
and a short fade opens and closes it, so every beep starts and ends at
silence: looping the file makes no click. Only odd harmonics are mixed in,
so the samples average to zero.
"""

import math
import struct
import sys
import wave

SAMPLE_RATE = 44100
BEEP_SAMPLES = SAMPLE_RATE * 15 // 100   # 0.15 s beeps
GAP_SAMPLES = SAMPLE_RATE // 10          # 0.10 s between the beeps of a burst
LOOP_SAMPLES = SAMPLE_RATE * 2           # a burst every 2 s; the rest is pause
BEEP_PERIODS = (49, 45, 35)              # 900, 980 and 1260 Hz, rising: whole periods per beep
PEAK = 0.7 * 32767                       # loud, with room left for the mixer
THIRD_HARMONIC = 0.25                    # a brighter timbre that carries outdoors
SHAPE_STEPS = 3600
FADE_SAMPLES = SAMPLE_RATE // 200        # 5 ms


def fade(index):
    """Raised-cosine gain at both ends of a beep, 1 in between."""
    edge = min(index, BEEP_SAMPLES - 1 - index)
    if edge >= FADE_SAMPLES:
        return 1.0
    return 0.5 - 0.5 * math.cos(math.pi * edge / FADE_SAMPLES)


def shape(phase):
    return math.sin(phase) + THIRD_HARMONIC * math.sin(3.0 * phase)


def shape_peak():
    return max(abs(shape(2.0 * math.pi * step / SHAPE_STEPS)) for step in range(SHAPE_STEPS))


def beep(period):
    assert BEEP_SAMPLES % period == 0, "a beep must hold whole periods"
    gain = PEAK / shape_peak()
    return [round(gain * fade(index) * shape(2.0 * math.pi * index / period))
            for index in range(BEEP_SAMPLES)]


def alarm():
    samples = []
    for number, period in enumerate(BEEP_PERIODS):
        if number:
            samples += [0] * GAP_SAMPLES
        samples += beep(period)
    assert len(samples) < LOOP_SAMPLES // 2, "the pause must be longer than the burst"
    return samples + [0] * (LOOP_SAMPLES - len(samples))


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
