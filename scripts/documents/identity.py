# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
"""What the project says of itself and what a build adds, written as each build's identity.json: the
image, the VEX and the provenance take the homepage from there."""
import json, os, re

NAME = "identity.json"
PROJECT = re.compile(r'^[ \t]*project[ \t]*\(((?:[^()"#]|"(?:[^"\\]|\\.)*"|#[^\n]*)*)\)', re.M | re.I)
TOKEN = re.compile(r'"((?:[^"\\]|\\.)*)"|#[^\n]*|([^\s"()#]+)')


def homepage(url):
    """URL, an https URL, without a trailing slash, or ValueError."""
    if not re.fullmatch(r"https://[^\s\"'<>\\]+", url or ""):
        raise ValueError(f"the project's homepage {url!r} is no https URL")
    return url.rstrip("/")


def checked(found):
    """FOUND with its homepage checked and its description one line, or ValueError."""
    if not found.get("description") or "\n" in found["description"]:
        raise ValueError(f"the project's description {found.get('description')!r} is not one line")
    return dict(found, homepage=homepage(found.get("homepage")))


def version(text):
    """The VERSION of the first project() in the CMakeLists.txt TEXT, None where it names no numeric one.
    Read by hand: a release runs the tree's CMake code only inside its confined build."""
    call = PROJECT.search(text)
    words = [m[1] if m[1] is not None else m[2] for m in TOKEN.finditer(call[1] if call else "") if m[0][0] != "#"]
    found = words[words.index("VERSION", 1) + 1] if "VERSION" in words[1:-1] else ""
    return found if re.fullmatch(r"[0-9]+(\.[0-9]+){0,3}", found) else None


def make(homepage, description, version, revision):
    """A build's identity.json, as text."""
    return json.dumps(checked({"name": "sigsend", "version": version, "revision": revision,
                               "homepage": homepage, "description": description}), indent=2, ensure_ascii=False) + "\n"


def read(folder):
    """The identity that a build wrote into FOLDER (its notices/)."""
    path = os.path.join(folder, NAME)
    try:
        with open(path, encoding="utf-8") as f:
            return checked(json.load(f))
    except FileNotFoundError:
        raise ValueError(f"{path} is missing: the build wrote no identity") from None


def agreed(identities, what):
    """The one identity that every build of IDENTITIES (WHAT they are) gives, or ValueError."""
    if not identities or any(i != identities[0] for i in identities):
        raise ValueError(f"the builds of {what} do not give one identity: {identities}")
    return identities[0]
