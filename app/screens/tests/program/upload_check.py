#!/usr/bin/env python3
"""Reads what the web upload sent and wrote, independently of the program.

  upload_check.py parts REQUESTS.jsonl OUTDIR   the last upload request's multipart parts, one line each:
      PART <name> <file name> <picture size WxH by Pillow, or ->; every part is written to OUTDIR/<file name>
  upload_check.py names REQUESTS.jsonl           the file names of the last files-exist request, one a line
  upload_check.py xml FILE                       the description read with xml.etree:
      CHILDREN <path> <child tags...> for every element, TEXT <path> <json of its text> for leaf elements,
      ATTR <path> <name> <value> for attributes (paths of tags joined by "/", repeated tags get [i])
Standard library and Pillow only.
"""
import json
import os
import sys
import xml.etree.ElementTree as ET

BOUNDARY = b"------Z-A-N-D-U--K-I-V-O-S-2--R-E-Q-U-E-S-T------"


def parts(body):
    out = []
    for chunk in body.split(b"--" + BOUNDARY)[1:-1]:
        head, _, data = chunk[2:].partition(b"\r\n\r\n")
        name = filename = ""
        for line in head.decode("latin-1").split("\r\n"):
            if line.startswith("Content-Disposition:"):
                for item in line.split(";"):
                    item = item.strip()
                    if item.startswith("name="):
                        name = item[6:-1]
                    elif item.startswith("filename="):
                        filename = item[10:-1]
        out.append((name, filename, data[:-2]))
    return out


def last_request(path, script):
    found = None
    with open(path) as f:
        for line in f:
            request = json.loads(line)
            if script in request["target"]:
                found = request
    return found


def main():
    mode = sys.argv[1]
    if mode in ("parts", "names"):
        request = last_request(sys.argv[2], "UploadKivo" if mode == "parts" else "CheckIfFilesExist")
        if request is None:
            print("NONE")
            return
        for name, filename, data in parts(request["body"].encode("latin-1")):
            if mode == "names":
                print(data.decode("latin-1"))
                continue
            target = os.path.join(sys.argv[3], filename)
            with open(target, "wb") as f:
                f.write(data)
            size = "-"
            if filename.endswith(".jpg"):
                from PIL import Image
                with Image.open(target) as im:
                    im.load()
                    size = "%dx%d" % im.size if im.format == "JPEG" else "not-jpeg"
            print("PART", name, filename, size)
        return
    root = ET.parse(sys.argv[2]).getroot()

    def walk(element, path):
        print("CHILDREN", path, *[child.tag for child in element])
        for name, value in element.attrib.items():
            print("ATTR", path, name, value)
        if len(element) == 0:
            print("TEXT", path, json.dumps(element.text or ""))
        seen = {}
        for child in element:
            index = seen.get(child.tag, 0)
            seen[child.tag] = index + 1
            walk(child, path + "/" + child.tag + ("[%d]" % index if index else ""))

    walk(root, root.tag)


if __name__ == "__main__":
    main()
