#!/usr/bin/env python3
"""Writes the terminal benchmark's five deterministic streams into a folder:

  plain.vt       plain text lines
  colour.vt      lines with frequent colour and attribute changes
  fullscreen.vt  a full-screen program: cursor positioning, erasing, colours, no scrolling
  wrapping.vt    long lines that wrap at the 80th column and scroll
  unhandled.vt   mostly bytes the client's terminal does not handle: control characters
                 and escape and control sequences it drops, between a few words

Each is exactly 32 MiB of printable ASCII, CR, LF and escape sequences that the client's
terminal and the reference library read alike: no tabs, ESC [ 2 J always followed by
ESC [ H, cursor movement kept inside the 80 x 24 screen, and in the full-screen stream no
write that could wrap or scroll. The unhandled stream holds only what leaves the text of
the screen as it was in both (no control character that either reads as a line feed or
a character set switch, no sequence that answers or moves the cursor for good).

Usage: make_streams.py FOLDER
"""

import os
import sys

SIZE = 32 * 1024 * 1024


class Random:
    """A small linear congruential generator: the same bytes on every machine and version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.state >> 33) % n


WORDS = (b"the quick brown fox jumps over a lazy dog while seven kings count their gold "
         b"build test install compile linking error warning ok done failed passed total "
         b"student course grade enrolment semester invoice payment account record report").split()


def words(rng, width):
    out = b""
    while True:
        w = WORDS[rng.next(len(WORDS))]
        if len(out) + len(w) + 1 > width:
            return out
        out += (b" " if out else b"") + w


def sgr(rng):
    choices = [b"0", b"1", b"4", b"7", b"39", b"49"] + [b"3%d" % i for i in range(8)] + [b"4%d" % i for i in range(8)]
    params = [choices[rng.next(len(choices))] for _ in range(1 + rng.next(3))]
    return b"\x1b[" + b";".join(params) + b"m"


def plain(rng):
    return words(rng, rng.next(80)) + b"\r\n"


def colour(rng):
    line = b""
    visible = 0
    while True:
        w = words(rng, 4 + rng.next(14))
        if visible + len(w) + 1 > 79:
            return line + b"\x1b[0m\r\n"
        line += sgr(rng) + w + b" "
        visible += len(w) + 1


def fullscreen(rng):
    kind = rng.next(10)
    if kind == 0:
        return b"\x1b[2J\x1b[H"
    row = 1 + rng.next(24)
    col = 1 + rng.next(60)
    text = words(rng, 79 - col) or b"x"
    move = b"\x1b[%d;%dH" % (row, col)
    if kind == 1:
        return move + b"\x1b[K"
    if kind == 2:
        # Relative movement that stays on the screen: up, right, down, left.
        up = rng.next(row)
        right = rng.next(80 - col - len(text))
        return move + b"\x1b[%dA\x1b[%dC" % (up, right) + text
    return move + sgr(rng) + text + b"\x1b[0m"


def wrapping(rng):
    return words(rng, 100 + rng.next(300)) + b"\r\n"


# Control characters that neither terminal shows or acts on.
IGNORED_CONTROLS = bytes([0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                          0x19, 0x1C, 0x1D, 0x1E, 0x1F, 0x7F])
# Sequences the client's terminal drops: cursor visibility and blinking, bracketed paste,
# italic, blink and intensity attributes, and a cursor saved and restored at once.
DROPPED_SEQUENCES = [b"\x1b[?25l", b"\x1b[?25h", b"\x1b[?12l", b"\x1b[?2004h", b"\x1b[?2004l", b"\x1b[3m",
                     b"\x1b[23m", b"\x1b[5m", b"\x1b[25m", b"\x1b[22m", b"\x1b7\x1b8"]


def unhandled(rng):
    line = b""
    for _ in range(2 + rng.next(4)):
        run = bytes(IGNORED_CONTROLS[rng.next(len(IGNORED_CONTROLS))] for _ in range(8 + rng.next(40)))
        sequences = b"".join(DROPPED_SEQUENCES[rng.next(len(DROPPED_SEQUENCES))] for _ in range(1 + rng.next(6)))
        line += run + sequences + words(rng, 2 + rng.next(12)) + b" "
    return line + b"\r\n"


def write(path, seed, piece, prefix=b""):
    rng = Random(seed)
    out = bytearray(prefix)
    while len(out) < SIZE:
        out += piece(rng)
    # The cut may fall inside a sequence: both consumers then keep it pending alike.
    del out[SIZE:]
    with open(path, "wb") as f:
        f.write(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "plain.vt"), 1, plain)
    write(os.path.join(folder, "colour.vt"), 2, colour)
    write(os.path.join(folder, "fullscreen.vt"), 3, fullscreen, b"\x1b[2J\x1b[H")
    write(os.path.join(folder, "wrapping.vt"), 4, wrapping)
    write(os.path.join(folder, "unhandled.vt"), 5, unhandled)


if __name__ == "__main__":
    main()
