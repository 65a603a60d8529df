#!/usr/bin/env python3
"""Reads a character archive on its own and checks its packaged files.

An archive is an 18-byte signature, a 32-bit little-endian header length H (also where the packaged data
starts), an XML manifest up to H, then the packaged files back to back in manifest order.

Usage: archive_check.py ARCHIVE [FILE ...]
Prints the archive type, one line per packaged file ("file NAME TYPE LENGTH DESCRIPTION"), the required
packages and products and the manifest's size; with FILEs, checks that the packaged files are exactly
those files, in order, by length and bytes. Exits 0 when the archive reads and every check passes.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

SIGNATURE_LENGTH = 18


def child_text(element, name):
    for child in element:
        if child.tag.lower() == name.lower():
            return child.text or ""
    return None


def read_archive(path):
    with open(path, "rb") as stream:
        data = stream.read()
    if len(data) < SIGNATURE_LENGTH + 4:
        raise ValueError("shorter than the fixed header")
    (header_length,) = struct.unpack_from("<I", data, SIGNATURE_LENGTH)
    if header_length < SIGNATURE_LENGTH + 4 or header_length > len(data):
        raise ValueError("header length %d outside the file" % header_length)
    manifest = data[SIGNATURE_LENGTH + 4:header_length]
    root = ElementTree.fromstring(manifest.rstrip(b"\0"))
    files = []
    for element in root.iter():
        length = child_text(element, "Length")
        name = child_text(element, "Name")
        if length is None or name is None:
            continue
        files.append({"name": name, "length": int(length), "type": child_text(element, "Type") or "",
                      "description": child_text(element, "Description") or ""})
    required = [element.text or "" for element in root.iter() if element.tag.lower() == "contentpack"]
    products = [element.text or "" for element in root.iter() if element.tag.lower() == "gameversion"]
    offset = header_length
    for entry in files:
        entry["bytes"] = data[offset:offset + entry["length"]]
        if len(entry["bytes"]) != entry["length"]:
            raise ValueError("%s runs past the end of the archive" % entry["name"])
        offset += entry["length"]
    if offset != len(data):
        raise ValueError("%d bytes after the last packaged file" % (len(data) - offset))
    return root.get("type", ""), files, required, products, len(manifest)


def main(arguments):
    if len(arguments) < 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        archive_type, files, required, products, manifest_size = read_archive(arguments[0])
    except (OSError, ValueError, ElementTree.ParseError) as error:
        print("unreadable archive: %s" % error)
        return 1
    print("type %s" % archive_type)
    for entry in files:
        print("file %s %s %d %s" % (entry["name"], entry["type"], entry["length"], entry["description"]))
    for name in required:
        print("requires %s" % name)
    for text in products:
        print("products %s" % text)
    print("manifest %d" % manifest_size)
    expected = arguments[1:]
    if not expected:
        return 0
    ok = len(expected) == len(files)
    if not ok:
        print("mismatch: %d packaged files, %d given" % (len(files), len(expected)))
    for entry, path in zip(files, expected):
        with open(path, "rb") as stream:
            wanted = stream.read()
        if wanted != entry["bytes"]:
            print("mismatch: %s differs from %s (%d and %d bytes)" % (entry["name"], path, entry["length"],
                                                                       len(wanted)))
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
