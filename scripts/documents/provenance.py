# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
"""The SLSA provenance v1 that publish attests on a release's image index, made from its buildinfo, and
the image archive's platform manifests, which the other attestations are attached to."""

import os
import re
import urllib.parse

from documents import buildinfo, identity, oci, sums


def purl(name, arch, version):
    """A Debian package's purl, NAME and VERSION percent-encoded (g++ is g%2B%2B), ARCH where one is named."""
    quoted = f"pkg:deb/debian/{urllib.parse.quote(name, safe='.-')}@{urllib.parse.quote(version, safe='.-~:')}"
    return quoted + (f"?arch={arch}" if arch else "")


def make(info, tarball, archive, architectures):
    """The predicate of the build that the buildinfo INFO records, of TARBALL and the image ARCHIVE (copies
    checked against SHA256SUMS), its buildType under the homepage that the index names. A package without
    ':ARCH' is of the build's architecture or `all`, which the buildinfo does not tell apart: its purl names neither."""
    with open(info, "rb") as file:
        fields = buildinfo.parse(file.read())
    checked = buildinfo.check(fields, architectures)
    name = os.path.basename(tarball)
    if name != f"sigsend-{checked['version']}.tar.gz":
        raise ValueError(f"{name} is not the source of sigsend {checked['version']}")
    (_, _, tarball_sha256), _ = sums.digests(tarball)
    if checked["checksums"].get(name, (None,))[0] != tarball_sha256:
        raise ValueError(f"{os.path.basename(info)} does not list {name} with its SHA-256")
    (_, _, info_sha256), _ = sums.digests(info)
    home = identity.homepage(oci.read(archive)[1].get("annotations", {}).get("org.opencontainers.image.source"))
    internal = {"buildArchitecture": checked["architecture"], "buildSuites": checked["suites"],
                **{key: buildinfo.single(fields, field) for field, key in (
                    ("Build-Origin", "buildOrigin"), ("Build-Path", "buildPath")) if field in fields}}
    source = {"name": buildinfo.single(fields, "Source"), "version": checked["version"],
              "gitCommit": checked["revision"]}
    return {"buildDefinition": {
        "buildType": f"{home}/docs/build-type.md",
        "externalParameters": {"source": source, "sourceDateEpoch": checked["epoch"]},
        "internalParameters": internal,
        "resolvedDependencies": [{"name": name, "digest": {"sha256": tarball_sha256}},
                                 {"name": os.path.basename(info), "digest": {"sha256": info_sha256}}]
                                + [{"uri": purl(*entry)} for entry in checked["packages"]]},
        "runDetails": {"builder": {"id": f"{home}/docs/build-type.md#the-builder"}}}


def manifests(archive):
    """The image index that ARCHIVE (an OCI image archive of one reference) names, and its platform
    manifests: [("index", DIGEST), ("linux/arm/v7", DIGEST), ...]."""
    digest, index, blob = oci.read(archive)
    found = [("index", digest)]
    for manifest in index["manifests"]:
        platform = manifest["platform"]
        name = "/".join(filter(None, (platform["os"], platform["architecture"], platform.get("variant"))))
        if not re.fullmatch(r"[a-z0-9]+(/[a-z0-9]+){1,2}", name) or name in dict(found):
            raise ValueError(f"{os.path.basename(archive)} names the platform {name!r}")
        blob(manifest["digest"])
        found.append((name, manifest["digest"]))
    return found
