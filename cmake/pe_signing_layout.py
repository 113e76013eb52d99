#!/usr/bin/env python3
# pe_signing_layout.py IMAGE... - puts each unsigned PE image in the layout an Authenticode
# signature is added to and removed from: the file padded with zeros to a multiple of 8 bytes
# and the header's checksum set. Signing tools do both when they sign and when they remove the
# signature, so a released image laid out like this comes back byte for byte from a signed
# copy with its signature removed.
import struct
import sys


def checksum(data, field):
    total = 0
    for offset in range(0, len(data), 2):
        if field <= offset < field + 4:
            continue
        word = data[offset] | (data[offset + 1] << 8 if offset + 1 < len(data) else 0)
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def lay_out(path):
    data = bytearray(open(path, "rb").read())
    if data[:2] != b"MZ":
        sys.exit("%s: not a PE image" % path)
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        sys.exit("%s: not a PE image" % path)
    optional = header + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    security = optional + (144 if magic == 0x20B else 128)  # data directory 4
    if struct.unpack_from("<II", data, security) != (0, 0):
        sys.exit("%s: already signed" % path)
    data += b"\0" * (-len(data) % 8)
    field = optional + 64
    struct.pack_into("<I", data, field, checksum(data, field))
    open(path, "wb").write(data)


for image in sys.argv[1:]:
    lay_out(image)
