#!/usr/bin/env python3
"""An example host of cssfilter in Python, through ctypes and the C interface alone.

    host.py [--library PATH] IN.css OUT.css

imports the CSS file, lists the records of the style document it gets back, places them in
an export-form document (the only form QZ_Export reads) and exports that document into
memory, writing the text to OUT.css. docs/host-format.md describes both forms.

It loads libcssfilter.so (--library, else $CSSFILTER_LIBRARY, else libcssfilter.so.1 found
as the system finds shared libraries), which also exports the global memory functions that
blocks are made and freed with. On Windows the library is cssfilter.dll and those functions come from kernel32.
"""
import argparse
import ctypes
import os
import struct
import sys

# ---- The C interface (include/cssfilter/cssfilter.h) -----------------------------------------

FILTER_OK = 0
GMEM_MOVEABLE = 0x0002
GMEM_ZEROINIT = 0x0040
INVALID_HANDLE_VALUE = ctypes.c_void_p(-1)
HGLOBAL = ctypes.c_void_p
FilterError = ctypes.c_uint16


class FilterInfo(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("minVersion", ctypes.c_uint32),
        ("maxVersion", ctypes.c_uint32),
        ("hostValue1", ctypes.c_uint32),
        ("unused1", ctypes.c_uint8 * 6),
        ("hostValue2", ctypes.c_uint16),
        ("unused2", ctypes.c_uint8 * 32),
    ]


def load(path):
    """The library with the argument and result type of every function this host calls."""
    library = ctypes.CDLL(path)
    signatures = {
        "GetFilterInfo": (None, [ctypes.POINTER(FilterInfo)]),
        "QZ_Import": (FilterError, [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p,
                                    ctypes.POINTER(HGLOBAL), ctypes.c_void_p, ctypes.c_void_p]),
        "QZ_Export": (FilterError, [HGLOBAL, ctypes.c_void_p, ctypes.POINTER(HGLOBAL), ctypes.c_void_p,
                                    ctypes.POINTER(ctypes.c_uint32)]),
        "GlobalAlloc": (HGLOBAL, [ctypes.c_uint, ctypes.c_size_t]),
        "GlobalLock": (ctypes.c_void_p, [HGLOBAL]),
        "GlobalUnlock": (ctypes.c_int, [HGLOBAL]),
        "GlobalSize": (ctypes.c_size_t, [HGLOBAL]),
        "GlobalFree": (HGLOBAL, [HGLOBAL]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


def block_bytes(library, block, length=None):
    """A copy of a global memory block's first `length` bytes (all of it by default)."""
    data = library.GlobalLock(block)
    if not data:
        raise RuntimeError("cannot lock the block")
    try:
        return ctypes.string_at(data, library.GlobalSize(block) if length is None else length)
    finally:
        library.GlobalUnlock(block)


def new_block(library, data):
    """A new movable block holding `data`; the caller frees it with GlobalFree."""
    block = library.GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, len(data))
    pointer = library.GlobalLock(block) if block else None
    if not pointer:
        raise MemoryError("GlobalAlloc failed")
    ctypes.memmove(pointer, data, len(data))
    library.GlobalUnlock(block)
    return block


# ---- The style document (docs/host-format.md) ------------------------------------------------

RECORD_HEADER = 274
KINDS = {0: "unclassified", 1: "paragraph", 2: "character"}


def records_of(imported):
    """The records of an import-form block: its 16-byte header, then records by recordSize."""
    block_size, first, _constant, count = struct.unpack_from("<IIII", imported)
    records, at = [], first
    for _ in range(count):
        (size,) = struct.unpack_from("<I", imported, at)
        if size < RECORD_HEADER or at + size > block_size:
            raise ValueError(f"record at offset {at} runs past the block")
        records.append(imported[at:at + size])
        at += size
    return records


def describe(record):
    """The record's name, kind and size, as one line."""
    (kind,) = struct.unpack_from("<H", record, 4)
    (name_length,) = struct.unpack_from("<H", record, 246)
    name = record[RECORD_HEADER:RECORD_HEADER + name_length].decode("utf-16-le").rstrip("\0")
    return f"{name!r}: {KINDS.get(kind, kind)} style, {len(record)} bytes"


def export_form(records, version):
    """An export-form document holding `records`: the 14-byte header, one named section
    "styles" without data, the 48-byte style table header (the records at table offset 48)
    and the records. Where a record sets no list (bit 0x800 of paragraphAttributeFlags at
    252 clear), listType at 212 becomes 1, "no list", as a host holds it: the import leaves
    0 there, which the export reads as a list."""
    name = "styles".encode("utf-16-le") + b"\0\0"
    section = struct.pack("<I", 0x00020000 | (len(name) // 2 - 1)) + name + struct.pack("<I", 0)
    body = bytearray()
    for record in records:
        record = bytearray(record)
        if not struct.unpack_from("<I", record, 252)[0] & 0x800:
            struct.pack_into("<H", record, 212, 1)
        body += record
    table = bytearray(48)
    struct.pack_into("<I", table, 4, len(table) + len(body))  # tableLength
    struct.pack_into("<H", table, 8, 40)  # baseLength: records at 8 + 40
    struct.pack_into("<H", table, 40, len(records))  # styleCount
    header = struct.pack("<HHIHI", version, 1, 14, 0, 0)
    return header + section + bytes(table) + bytes(body)


# ---- The host --------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description="Imports a CSS file and exports it back through cssfilter.")
    parser.add_argument("--library", default=os.environ.get("CSSFILTER_LIBRARY", "libcssfilter.so.1"),
                        help="the cssfilter shared library (default: $CSSFILTER_LIBRARY, else libcssfilter.so.1)")
    parser.add_argument("css", help="the CSS file to import")
    parser.add_argument("out", help="where the exported CSS goes")
    options = parser.parse_args()
    library = load(options.library)

    info = FilterInfo(size=ctypes.sizeof(FilterInfo))
    library.GetFilterInfo(ctypes.byref(info))
    print(f"filter accepts document versions {info.minVersion} to {info.maxVersion}")

    with open(options.css, "rb") as source:
        css = source.read()
    imported = HGLOBAL()
    result = library.QZ_Import(None, None, css, ctypes.byref(imported), None, None)
    if result != FILTER_OK:
        sys.exit(f"host.py: QZ_Import returned {result}")
    try:
        (block_size,) = struct.unpack("<I", block_bytes(library, imported, 4))
        records = records_of(block_bytes(library, imported, block_size))
    finally:
        library.GlobalFree(imported)  # the caller owns the block
    print(f"imported {len(records)} records")
    for record in records:
        print("  " + describe(record))

    document = new_block(library, export_form(records, info.maxVersion))
    text = HGLOBAL()
    count = ctypes.c_uint32()
    try:
        result = library.QZ_Export(document, INVALID_HANDLE_VALUE, ctypes.byref(text), None, ctypes.byref(count))
    finally:
        library.GlobalFree(document)
    if result != FILTER_OK:
        sys.exit(f"host.py: QZ_Export returned {result}")
    try:
        exported = block_bytes(library, text, count.value)  # the text; a zero byte follows it
    finally:
        library.GlobalFree(text)
    with open(options.out, "wb") as out:
        out.write(exported)
    print(f"exported {count.value} bytes to {options.out}")


if __name__ == "__main__":
    main()
