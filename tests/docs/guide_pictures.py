#!/usr/bin/env python3
"""Every picture the documents show is there, and every picture of docs/images is shown.

  guide_pictures.py IMAGES DOCUMENT.md...

A picture is a Markdown image, ![text](path), or an HTML <img src="path" alt="text">;
its path is taken from the document's folder, and it needs a text for readers who
cannot see it. Exit status 1 with one line per fault.
"""
import os
import re
import sys

MARKDOWN = re.compile(r"!\[([^\]]*)\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HTML = re.compile(r"<img\s[^>]*>", re.IGNORECASE)
ATTRIBUTE = re.compile(r"(\w+)\s*=\s*\"([^\"]*)\"")


def pictures(text):
    """(alternative text, path) of every picture of a Markdown text."""
    for m in MARKDOWN.finditer(text):
        yield m.group(1), m.group(2)
    for m in HTML.finditer(text):
        attributes = dict((k.lower(), v) for k, v in ATTRIBUTE.findall(m.group(0)))
        yield attributes.get("alt", ""), attributes.get("src", "")


def main(images, documents):
    faults, shown = [], set()
    for document in documents:
        with open(document, encoding="utf-8") as f:
            text = f.read()
        folder = os.path.dirname(os.path.abspath(document))
        for alt, path in pictures(text):
            if re.match(r"^[a-z]+:", path):
                faults.append(f"{document}: {path} is not a file of the project")
                continue
            where = os.path.normpath(os.path.join(folder, path))
            if not os.path.isfile(where):
                faults.append(f"{document}: {path} does not exist")
            if not alt.strip():
                faults.append(f"{document}: {path} has no text for readers who cannot see it")
            shown.add(where)
    for name in sorted(os.listdir(images)):
        where = os.path.normpath(os.path.join(os.path.abspath(images), name))
        if name.endswith(".png") and where not in shown:
            faults.append(f"{images}/{name} is shown by no document")
    for line in faults:
        print(line)
    print("guide pictures: " + ("FAILED" if faults else "ok"))
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: guide_pictures.py IMAGES DOCUMENT.md...")
    sys.exit(main(sys.argv[1], sys.argv[2:]))
