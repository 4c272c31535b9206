# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
"""What one build writes beside its executable, into OUTDIR: identity.json, NOTICES and copyright; and
with a linker map, its SBOMs, its VEX and packaging.json. A linked work whose licence is not known here
stops it, and so does linked code that an advisory names, unfixed: then only the notices are written."""
import functools, hashlib, json, os, platform, shutil, subprocess, time
from documents import architectures, base, elf, identity, notices, sbom, vex, works

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def dumps(document):
    return json.dumps(document, indent=2, ensure_ascii=False) + "\n"


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def write(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def sbom_and_vex(described, build, advisories):
    """The SBOMs, the VEX and packaging.json by name, each work of DESCRIBED with "named", the advisories
    that its changelog names. A binary that links code an advisory names, unfixed, gets none."""
    said = vex.statements(advisories, described, build)
    refused = vex.refused(said)
    if refused:
        raise ValueError("the binary links code that an advisory names, and its supplier does not "
                         f"say it is fixed: {refused}")
    document = sbom.sbom(described, build)
    # What cmake/package-fields.cmake gives the packages: Debian's Static-Built-Using names each source
    # package at its exact version, Fedora's bundled() each work at its upstream one.
    packaging = {"license": document["packages"][0]["licenseConcluded"],
                 "static_built_using": ", ".join(dict.fromkeys(
                     "%s (= %s)" % (w["source"], w["packaged"]) for w in described)),
                 "bundled": ", ".join("bundled(%s) = %s" % (w["name"], w["upstream"]) for w in described)}
    return {"sigsend.spdx.json": dumps(document), "sigsend.cdx.json": dumps(sbom.cyclonedx(described, build)),
            "sigsend.openvex.json": dumps(vex.vex(said, build)), "packaging.json": dumps(packaging)}


def identities(version, row, system, note_text):
    """The purls that a scanner gives the binary of ROW: in the .deb, in the .rpm (release 1, as
    cmake/packaging.cmake has it) and from its package note, as Syft reads it."""
    found = [f"pkg:deb/{system['ID']}/sigsend@{version}?arch={row['debian']}",
             f"pkg:rpm/fedora/sigsend@{version}-1?arch={row['rpm']}"]
    said = json.loads(note_text) if note_text else None
    if not said:
        return found
    distro = "-".join(said[k] for k in ("os", "osVersion") if said.get(k))
    return found + [f"pkg:{said.get('type', 'generic')}/{said['name']}@{said['version']}"
                    + (f"?distro={distro}" if distro else "")]


def main(args):
    """notices OUTDIR BINARY MAP|"" VERSION REVISION|"" COMPILER LICENSE HOMEPAGE DESCRIPTION"""
    if len(args) != 9:
        raise ValueError("usage: notices OUTDIR BINARY MAP VERSION REVISION COMPILER LICENSE HOMEPAGE DESCRIPTION")
    out, binary, linker_map, version, revision, compiler, license_file, homepage, description = args
    said = identity.make(homepage, description, version, revision)
    system = platform.freedesktop_os_release()
    license_text = read(license_file)
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, identity.NAME), said)
    for name in ("sigsend.spdx.json", "sigsend.cdx.json", "sigsend.openvex.json", "packaging.json"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    files = [(os.path.realpath(path), member)
             for path, member in works.taken(read(linker_map) if linker_map else "")]
    owner_of = functools.cache(lambda path: works.supplied(works.dpkg_owner(path), system))
    gcc = base.run([compiler, "-dumpfullversion"]).strip() if linker_map else ""
    gpl = "/usr/share/common-licenses/GPL-3"
    described = [works.describe(w, read(w["copyright"]), gcc, read(gpl) if os.path.exists(gpl) else "")
                 for w in works.works(files, owner_of)]
    write(os.path.join(out, "NOTICES"), notices.notices(license_text, described))
    write(os.path.join(out, "copyright"), notices.copyright(license_text, described))
    if not linker_map:
        return 0

    data = read(binary, "rb")
    row = elf.row(data, architectures.read(os.path.join(HERE, "..", "cmake", "architectures.txt")))
    path = os.path.realpath(shutil.which(compiler))
    owner = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    built_by = "\n".join(line.split(":")[0] for line in owner.stdout.splitlines())
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or time.time())
    package_note = elf.note(data)
    build = {"homepage": json.loads(said)["homepage"], "version": version, "revision": revision,
             "platform": row["platform"], "purl": f"pkg:generic/sigsend@{version}?arch={row['debian']}",
             "also": identities(version, row, system, package_note),
             "sha256": hashlib.sha256(data).hexdigest(), "note": package_note,
             "holder": notices.holder(license_text),
             "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
             "machine": base.run([compiler, "-dumpmachine"]).strip(), "os_release": system,
             "compiler": os.path.basename(path) + " " + gcc + (f" ({built_by})" if built_by else "")}
    for w in described:
        w["named"] = works.changelog_names(w["changelog"])
    advisories = json.loads(read(os.path.join(HERE, "advisories.json")))["advisories"]
    try:
        made = sbom_and_vex(described, build, advisories)
    except ValueError as e:
        raise ValueError(f"{binary}: {e}") from None
    for name, text in made.items():
        write(os.path.join(out, name), text)
    return 0
