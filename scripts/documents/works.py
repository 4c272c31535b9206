# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
"""The works that a static sigsend links besides its own code: which files the linker took, who supplied
each (dpkg, or the files that scripts/from-source lays beside a build), and their licences."""
import gzip, os, re, subprocess
from documents import base, licences


def taken(linker_map):
    """[(file, member)] that a GNU ld map took by absolute path, which sigsend's own files are not; member
    "" for an object loaded whole."""
    found = []
    for line in linker_map.splitlines():
        took = re.fullmatch(r"(/[^(]*\.a)\(([^)]*)\)|LOAD (/.*\.o)", line)
        if took:
            found.append(took.group(1, 2) if took[1] else (took[3], ""))
    return found


def supplied(owner, os_release):
    """What OWNER (dpkg_owner's) says of the work, as a dict."""
    distro = os_release["ID"] + ("-" + os_release["VERSION_ID"] if os_release.get("VERSION_ID") else "")
    if "package" in owner:
        name, package = owner["package"].split(":")[0], owner["package"]
        folder, supplier, homepage = f"/usr/share/doc/{name}", "Organization: " + os_release["NAME"], owner["homepage"]
        qualifiers = f"arch={owner['architecture']}&distro={distro}&upstream={owner['source']}"
    else:
        name, package = owner["source"], "%s %s, built from source" % (owner["source"], owner["version"])
        folder, supplier, homepage = owner["dir"], "Organization: The sigsend developers", ""
        qualifiers = f"arch=source&distro={distro}"
    return {"source": owner["source"], "version": owner["version"], "package": package,
            "copyright": folder + "/copyright", "changelog": folder + "/changelog.Debian.gz",
            "purl": f"pkg:deb/{os_release['ID']}/{name}@{owner['version'].replace('+', '%2B')}?{qualifiers}",
            "supplier": supplier, "homepage": homepage}


def works(files, owner_of):
    """The works that FILES ([(path, member)]) come from, in the order first met: each what OWNER_OF says,
    with "dir", the folder of its first file, and "members", [(name, kind)] in the map's order."""
    found = {}
    for path, member in files:
        work = owner_of(path)
        if work["source"] not in found:
            found[work["source"]] = dict(work, dir=os.path.dirname(path), members=[])
        name = os.path.basename(path) + (f"({member})" if member else "")
        found[work["source"]]["members"].append((name, "src" if member else "crt"))
    return list(found.values())


def sed_ranges(text, start, end):
    """The lines from each line matching START to the next matching END, as
    sed -n '/START/,/END/p' prints them, without trailing newlines."""
    out, inside = [], False
    for line in text.split("\n"):
        if inside:
            out.append(line)
            inside = not re.search(end, line)
        elif re.search(start, line):
            out.append(line)
            inside = True
    return "\n".join(out).rstrip("\n")


def musl(work, text):
    """musl's facts, from its copyright file TEXT, for musl's name of the architecture (arm, x86_64,
    powerpc64), which names its folder."""
    arch = re.sub(r"le$", "", os.path.basename(work["dir"]).split("-")[0])
    covered = licences.covering(text, work["members"], arch)
    terms = [group["license"] for group in covered if group["license"] != "public-domain"]
    upstream = re.sub(r"-[^-]*$", "", work["version"].split(":", 1)[-1])
    # The holders that the first Copyright field names, one a line.
    made = "\n".join(line.lstrip(" \t") for line in licences.field(text, "Copyright").split("\n")).rstrip("\n")
    if not made:
        raise ValueError(f"{work['copyright']} names no copyright holder")
    said = "; ".join(
        "%s (Files: %s): %s" % (g["license"], " ".join(g["files"]), " ".join(g["members"]))
        + (", which stands in no licence expression: the public domain is no licence"
           if g["license"] == "public-domain" else "") for g in covered) + "."
    shared = sorted({name for g in covered for name in g["shared"]})
    if shared:
        said += (" Of " + " ".join(shared) + " the stripped archive does not say which of the files"
                 " that could have built it did, so the licences of all of them are taken.")
    text = text.rstrip("\n")
    return {"name": "musl", "version": work["version"], "upstream": upstream,
            "originator": "Organization: musl",
            "cpe": f"cpe:2.3:a:musl-libc:musl:{upstream}:*:*:*:*:*:*:*",
            "spdx": [s for s in (licences.spdx(g["license"]) for g in covered) if s], "debian": terms,
            "standalone": [licences.licence_paragraph(text, t) for t in terms if t != "MIT"],
            "made": made, "said": ". By its copyright file: " + said,
            "notice": "musl, the C library, under the licences that its copyright file gives:\n\n" + text,
            "embedded": "musl's copyright file, as its package ships it:\n\n" + text,
            "summary": "musl " + work["version"]}


def gcc_runtime(work, text, gcc, gpl):
    """GCC's runtime's facts, from the copyright file TEXT of Debian's GCC."""
    fsf = sed_ranges(text, r"^GCC is Copyright", r"^$")
    exception = sed_ranges(text, r"^GCC RUNTIME LIBRARY EXCEPTION$",
                           r"requirements of the license of GCC\.$")
    if not fsf or not exception:
        raise ValueError(f"the GCC runtime's notice or exception is not in {work['copyright']}")
    made = fsf.removeprefix("GCC is Copyright (C) ").replace("\n", " ").rstrip(" ")
    term = "GPL-3+ with GCC-exception-3.1 exception"
    return {"name": "gcc-runtime", "version": gcc, "upstream": gcc,
            "originator": "Organization: GNU Project",
            "cpe": f"cpe:2.3:a:gnu:gcc:{gcc}:*:*:*:*:*:*:*",
            "spdx": [licences.spdx(term)], "debian": [term], "standalone": [],
            "fsf": fsf, "exception": exception, "made": made, "said": "",
            "notice": "GCC's runtime (libgcc and the crt*.o start files), under the GNU General Public\n"
                      "License version 3 or later with the GCC Runtime Library Exception 3.1,\n"
                      "as the copyright file of Debian's GCC gives them:\n\n"
                      + fsf + "\n\n" + exception + "\n\n" + gpl.rstrip("\n"),
            "embedded": "", "summary": f"GCC {gcc}'s runtime"}


def describe(work, copyright_text, gcc, gpl):
    """A work's facts for the notices and the SBOM: WORK's own, and what its copyright file says."""
    if work["source"] == "musl":
        facts = musl(work, copyright_text)
    elif re.fullmatch(r"gcc-[0-9].*", work["source"]):
        facts = gcc_runtime(work, copyright_text, gcc, gpl)
    else:
        raise ValueError(f"the linker took code of {work['source']}, whose licence sigsend does not know")
    linked = "Linked statically from %s: %s" % (work["package"], " ".join(n for n, _ in work["members"]))
    return dict(work, packaged=work["version"], **dict(facts, comment=linked + facts.pop("said")))


def dpkg_owner(path):
    """What dpkg says of the package that owns PATH, or, where none does, the file `source` beside it."""
    owner = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if owner.returncode == 0:
        package = owner.stdout.split(": ", 1)[0].split(",")[0]
        fields = base.run(["dpkg-query", "-W", "-f=${source:Package}|${Version}|${Architecture}|${Homepage}", package])
        return {"package": package, **dict(zip(("source", "version", "architecture", "homepage"), fields.split("|")))}
    beside = os.path.join(os.path.dirname(path), "source")
    if os.path.exists(beside):
        source, version = open(beside).read().split()[:2]
        return {"source": source, "version": version, "dir": os.path.dirname(path)}
    raise ValueError(f"no package owns {path}, and no file 'source' lies beside it")


def changelog_names(path):
    """The advisories (CVE ids) that a gzipped changelog names, none where it is missing."""
    if not os.access(path, os.R_OK):
        return []
    with gzip.open(path, "rt", errors="replace") as f:
        return sorted(set(re.findall(r"CVE-[0-9]+-[0-9]+", f.read())))
