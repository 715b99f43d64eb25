#!/usr/bin/env python3
"""Writes the two dictation cues, server/resources/sound/dictation-start.wav and
dictation-stop.wav: 16-bit PCM mono at 44100 Hz, 0.35 s each. The start cue rises a fifth,
the stop cue falls it; each note is a sine with a short fade in and a longer fade out, so
neither clicks. Run from anywhere; the files are committed."""

import math
import pathlib
import struct
import wave

RATE = 44100
LENGTH = 0.35
AMPLITUDE = 0.45
FADE_IN = 0.008


def note(frequency, seconds):
    count = int(seconds * RATE)
    samples = []
    for i in range(count):
        t = i / RATE
        envelope = min(1.0, t / FADE_IN) * (1.0 - i / count) ** 2
        samples.append(AMPLITUDE * envelope * math.sin(2 * math.pi * frequency * t))
    return samples


def cue(first, second):
    half = LENGTH / 2
    samples = note(first, half) + note(second, half)
    return samples[: int(LENGTH * RATE)]


def write(path, samples):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def main():
    folder = pathlib.Path(__file__).resolve().parents[2] / "server" / "resources" / "sound"
    folder.mkdir(parents=True, exist_ok=True)
    write(folder / "dictation-start.wav", cue(660.0, 990.0))
    write(folder / "dictation-stop.wav", cue(990.0, 660.0))


if __name__ == "__main__":
    main()
