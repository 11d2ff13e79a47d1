#!/usr/bin/env python3
"""Applies a BPS patch, written from the format's definition alone and sharing
nothing with ruraza-put's encoder: the tests apply the encoder's patches with
it. Standard library only.

    bps_apply.py PATCH SOURCE TARGET

Checks the patch's own CRC32, the source's size and CRC32 before anything is
written, and the target's size and CRC32 after; exits 1 with the reason on
standard error when one does not hold (TARGET is then not written), 2 for a
usage error.
"""

import sys
import zlib


class PatchError(Exception):
    pass


class Reader:
    def __init__(self, data, end):
        self.data = data
        self.at = 0
        self.end = end

    def byte(self):
        if self.at >= self.end:
            raise PatchError("the patch ends inside its actions")
        value = self.data[self.at]
        self.at += 1
        return value

    def number(self):
        # 7 bits a byte, lowest first; the top bit ends it; each further byte
        # counts from one past the previous range.
        value, shift = 0, 1
        while True:
            x = self.byte()
            value += (x & 0x7F) * shift
            if x & 0x80:
                return value
            shift <<= 7
            value += shift


def apply(patch, source):
    if len(patch) < 4 + 12 or patch[:4] != b"BPS1":
        raise PatchError("not a BPS patch")
    footer = len(patch) - 12
    source_crc = int.from_bytes(patch[footer:footer + 4], "little")
    target_crc = int.from_bytes(patch[footer + 4:footer + 8], "little")
    patch_crc = int.from_bytes(patch[footer + 8:], "little")
    if zlib.crc32(patch[:footer + 8]) != patch_crc:
        raise PatchError("the patch's CRC32 does not match: the patch is damaged")

    reader = Reader(patch, footer)
    reader.at = 4
    source_size = reader.number()
    target_size = reader.number()
    metadata_size = reader.number()
    reader.at += metadata_size  # skipped
    if len(source) != source_size:
        raise PatchError("wrong source: %d bytes, the patch wants %d" % (len(source), source_size))
    if zlib.crc32(source) != source_crc:
        raise PatchError("wrong source: its CRC32 is %08x, the patch wants %08x"
                         % (zlib.crc32(source), source_crc))

    target = bytearray()
    source_relative = 0
    target_relative = 0
    while reader.at < footer:
        command = reader.number()
        kind, length = command & 3, (command >> 2) + 1
        if kind == 0:  # SourceRead: the source's bytes at the same offset
            start = len(target)
            if start + length > source_size:
                raise PatchError("SourceRead past the source's end")
            target += source[start:start + length]
        elif kind == 1:  # TargetRead: the bytes follow in the patch
            if reader.at + length > footer:
                raise PatchError("TargetRead past the patch's actions")
            target += patch[reader.at:reader.at + length]
            reader.at += length
        else:  # SourceCopy, TargetCopy: a signed offset, then copied bytes
            offset = reader.number()
            offset = -(offset >> 1) if offset & 1 else offset >> 1
            if kind == 2:
                source_relative += offset
                if source_relative < 0 or source_relative + length > source_size:
                    raise PatchError("SourceCopy outside the source")
                target += source[source_relative:source_relative + length]
                source_relative += length
            else:
                target_relative += offset
                if target_relative < 0 or target_relative >= len(target):
                    raise PatchError("TargetCopy outside the target")
                for _ in range(length):  # may overlap what it writes
                    target.append(target[target_relative])
                    target_relative += 1
        if len(target) > target_size:
            raise PatchError("the actions write past the target's size")
    if len(target) != target_size:
        raise PatchError("the actions write %d bytes, the target has %d" % (len(target), target_size))
    if zlib.crc32(target) != target_crc:
        raise PatchError("the target's CRC32 does not match")
    return bytes(target)


def main(argv):
    if len(argv) != 4:
        print("usage: bps_apply.py PATCH SOURCE TARGET", file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        patch = f.read()
    with open(argv[2], "rb") as f:
        source = f.read()
    try:
        target = apply(patch, source)
    except PatchError as error:
        print("bps_apply.py: %s" % error, file=sys.stderr)
        return 1
    with open(argv[3], "wb") as f:
        f.write(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
