# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
"""An OCI image layout whose one reference, the tag VERSION, names a multi-platform index of one image
FROM scratch per build: its /sigsend, and its notices, SBOMs and VEX under /usr/share/doc/sigsend/. Every
byte comes from the builds, the version, the revision and SOURCE_DATE_EPOCH."""
import hashlib, json, os, re, shutil, subprocess, tarfile, tempfile, time
from documents import identity, licences

PREFIX = "application/vnd.oci.image."


def dumps(document):
    """A blob's bytes: compact JSON, members in the order written, one line."""
    return (json.dumps(document, separators=(",", ":"), ensure_ascii=False) + "\n").encode()


def layout(images, project, created):
    """The layout's files by path: IMAGES is [(platform text, layer tar, layer tar.gz, licences)], PROJECT
    the builds' identity. The index, each manifest and each image's Labels say the same of the project;
    each names its own image's licences, and the index every term of them all."""
    blobs, manifests = {}, []

    def blob(media_type, data, **extra):
        digest = hashlib.sha256(data).hexdigest()
        blobs["blobs/sha256/" + digest] = data
        return {"mediaType": PREFIX + media_type, "digest": "sha256:" + digest, "size": len(data), **extra}

    def annotations(licenses):
        key = "org.opencontainers.image."
        return {key + "created": created, key + "licenses": licenses, key + "title": project["name"],
                key + "version": project["version"], key + "revision": project["revision"],
                key + "source": project["homepage"], key + "url": project["homepage"],
                key + "description": project["description"]}
    for where, tar, gz, licenses in images:
        os_, arch, *variant = where.split("/")
        place = {"architecture": arch, "os": os_, **({"variant": variant[0]} if variant else {})}
        said, layer = annotations(licenses), blob("layer.v1.tar+gzip", gz)
        config = blob("config.v1+json", dumps({
            "created": created, **place, "config": {"Entrypoint": ["/sigsend"], "Labels": said},
            "rootfs": {"type": "layers", "diff_ids": ["sha256:" + hashlib.sha256(tar).hexdigest()]}}))
        manifests.append(blob("manifest.v1+json", dumps({
            "schemaVersion": 2, "mediaType": PREFIX + "manifest.v1+json", "config": config, "layers": [layer],
            "annotations": said}), platform=place))
    every = licences.join_once((t for i in images for t in i[3].split(" AND ")), " AND ")
    top = blob("index.v1+json", dumps({"schemaVersion": 2, "mediaType": PREFIX + "index.v1+json",
                                       "manifests": manifests, "annotations": annotations(every)}),
               # A tag alone, as oras, skopeo and umoci read ref.name; podman and
               # containerd name the image after io.containerd.image.name.
               annotations={"io.containerd.image.name": f"localhost/sigsend:{project['version']}",
                            "org.opencontainers.image.ref.name": project["version"]})
    return dict(blobs, **{"index.json": dumps({"schemaVersion": 2, "mediaType": PREFIX + "index.v1+json",
                                               "manifests": [top]}),
                          "oci-layout": dumps({"imageLayoutVersion": "1.0.0"})})


def tar(folder, epoch, names, mode=None):
    """A reproducible ustar archive of NAMES in FOLDER, by GNU tar."""
    command = ["tar", "-C", folder, "--create", "--format=ustar", "--sort=name", f"--mtime=@{epoch}",
               "--owner=0", "--group=0", "--numeric-owner"] + ([f"--mode={mode}"] if mode else []) + names
    return subprocess.run(command, capture_output=True, check=True, env=dict(os.environ, LC_ALL="C")).stdout


def read(archive):
    """The image index that ARCHIVE, an OCI image archive of one reference, names: its digest, the index,
    and blob(DIGEST), the bytes of the blob DIGEST, checked against it."""
    called = os.path.basename(archive)
    with tarfile.open(archive, "r:") as layout:
        files = {member.name: layout.extractfile(member).read() for member in layout if member.isfile()}

    def blob(digest):
        data = files.get(f"blobs/sha256/{digest[7:]}") if re.fullmatch(r"sha256:[0-9a-f]{64}", digest) else None
        if data is None or "sha256:" + hashlib.sha256(data).hexdigest() != digest:
            raise ValueError(f"{called}'s blob {digest!r} is missing or is not what it names")
        return data
    top = json.loads(files.get("index.json", b"{}")).get("manifests", [])
    if len(top) != 1 or top[0].get("mediaType") != PREFIX + "index.v1+json":
        raise ValueError(f"{called} does not name one image index")
    return top[0]["digest"], json.loads(blob(top[0]["digest"])), blob


def main(args):
    """oci-image ARCHIVE VERSION REVISION BUILD=PLATFORM..."""
    if len(args) < 4:
        raise ValueError("usage: oci-image ARCHIVE VERSION REVISION BUILD=PLATFORM...")
    archive, version, revision, *pairs = args
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    created = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch))
    images = []
    project = identity.agreed([identity.read(os.path.join(p.split("=", 1)[0], "notices")) for p in pairs],
                              "the image")
    if (project["version"], project["revision"]) != (version, revision):
        raise ValueError(f"the builds are of version {project['version']}, revision "
                         f"{project['revision'] or 'unrecorded'}, not {version}, {revision or 'unrecorded'}")
    with tempfile.TemporaryDirectory() as work:
        for pair in pairs:
            build, where = pair.split("=", 1)
            root = tempfile.mkdtemp(dir=work)
            docs = os.path.join(root, "usr", "share", "doc", "sigsend")
            os.makedirs(docs)
            # tar's --mode gives them their modes, 0755 where the build's file is executable, else 0644.
            shutil.copy(os.path.join(build, "sigsend"), root)
            for name in ("NOTICES", "sigsend.spdx.json", "sigsend.cdx.json", "sigsend.openvex.json"):
                shutil.copy(os.path.join(build, "notices", name), docs)
            with open(os.path.join(build, "notices", "sigsend.spdx.json")) as f:
                licenses = json.load(f)["packages"][0]["licenseConcluded"]
            layer = tar(root, epoch, ["sigsend", "usr"], mode="u=rwX,go=rX")
            gz = subprocess.run(["gzip", "-9n"], input=layer, capture_output=True, check=True).stdout
            images.append((where, layer, gz, licenses))
        out = os.path.join(work, "layout")
        for path, data in layout(images, project, created).items():
            os.makedirs(os.path.dirname(os.path.join(out, path)), mode=0o755, exist_ok=True)
            with open(os.path.join(out, path), "wb") as f:
                f.write(data)
            os.chmod(os.path.join(out, path), 0o644)
        for folder in ("", "blobs", "blobs/sha256"):
            os.chmod(os.path.join(out, folder), 0o755)
        data = tar(out, epoch, ["oci-layout", "index.json", "blobs"])
    with open(archive, "wb") as f:
        f.write(data)
    return 0
