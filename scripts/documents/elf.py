# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
"""What an executable's ELF file says of it: its architecture, which neither the kernel's (a 32-bit build
on a 64-bit kernel) nor the configured processor is sure to match, and its package metadata note."""
import struct

PT_NOTE = 4
FDO_PACKAGING_METADATA = 0xCAFE1A7E


def header(data):
    """EI_CLASS, EI_DATA, e_machine and, for 32-bit ARM, e_flags' float ABI byte, as architectures.txt has them."""
    if len(data) < 52 or data[:4] != b"\x7fELF":
        raise ValueError("not an ELF file")
    machine = int.from_bytes(data[18:20], "little" if data[5] == 1 else "big")
    return {"class": "%02x" % data[4], "data": "%02x" % data[5], "machine": "%04x" % machine,
            "float": "%02x" % data[37] if machine == 0x28 else "-"}


def row(data, rows):
    """The row of the architecture table for an executable's first bytes."""
    said = header(data)
    for found in rows:
        if all(found[key] == value for key, value in said.items()):
            return found
    raise ValueError("no architecture is known for ELF class/data/machine/float %s; add its row to "
                     "cmake/architectures.txt" % "/".join(said.values()))


def note(data):
    """The JSON text of the note that the linker writes with --package-metadata (owner FDO, type
    0xcafe1a7e, ended by NUL) in the ELF file DATA, or None where it has none."""
    header(data)  # which refuses what is no ELF file
    order, wide = "<" if data[5] == 1 else ">", data[4] == 2
    phoff = struct.unpack_from(order + ("Q" if wide else "I"), data, 0x20 if wide else 0x1C)[0]
    size, count = struct.unpack_from(order + "HH", data, 0x36 if wide else 0x2A)
    for i in range(count):
        if wide:
            kind, _, offset, _, _, length, _, align = struct.unpack_from(order + "IIQQQQQQ", data, phoff + i * size)
        else:
            kind, offset, _, _, length, _, _, align = struct.unpack_from(order + "8I", data, phoff + i * size)
        if kind != PT_NOTE:
            continue
        step = 8 if align == 8 else 4
        at, end = offset, min(offset + length, len(data))
        while at + 12 <= end:
            namesz, descsz, ntype = struct.unpack_from(order + "III", data, at)
            desc = at + 12 + -(-namesz // step) * step
            if ntype == FDO_PACKAGING_METADATA and data[at + 12:at + 12 + namesz] == b"FDO\0":
                return data[desc:desc + descsz].rstrip(b"\0").decode("utf-8")
            at = desc + -(-descsz // step) * step
    return None
