#!/usr/bin/env python3
"""Writes the zip fixtures whose members lie about their size.

bomb_declared.zip: "big.dat" declares 2^50 bytes (zip64) and holds 1 MiB of zeros, deflated.
bomb_understated.zip: "big.dat" declares 1000 bytes and inflates to 1 MiB of text.
"""
import struct
import zlib
from pathlib import Path


def archive(name, data, declared, zip64):
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = comp.compress(data) + comp.flush()
    crc = zlib.crc32(data)
    fname = name.encode()
    if zip64:
        extra_local = struct.pack("<HHQQ", 1, 16, declared, len(packed))
        size32, csize32, version = 0xFFFFFFFF, 0xFFFFFFFF, 45
    else:
        extra_local = b""
        size32, csize32, version = declared, len(packed), 20
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, 8, 0, 0x21, crc, csize32, size32,
                        len(fname), len(extra_local)) + fname + extra_local
    extra_central = extra_local
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0300 | version, version, 0, 8, 0,
                          0x21, crc, csize32, size32, len(fname), len(extra_central), 0, 0, 0,
                          0o100644 << 16, 0) + fname + extra_central
    cd_offset = len(local) + len(packed)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), cd_offset, 0)
    return local + packed + central + end


here = Path(__file__).resolve().parent
(here / "bomb_declared.zip").write_bytes(archive("big.dat", bytes(1 << 20), 1 << 50, True))
text = b"1 2\r\n" * ((1 << 20) // 5)
(here / "bomb_understated.zip").write_bytes(archive("big.dat", text, 1000, False))
