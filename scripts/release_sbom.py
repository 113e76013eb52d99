#!/usr/bin/env python3
# release_sbom.py - the release's software bill of materials, SPDX 2.3 JSON: every file of
# dist/ and every binary inside its packages with its SHA-256, and what the compilers linked
# into each binary with its licence and the package version that supplied it (from the
# .buildinfo). Run by release.sh; the same dist/ gives the same bytes.
#
# Usage: release_sbom.py DIST VERSION COMMIT SOURCE_DATE_EPOCH > SBOM
import hashlib
import io
import json
import os
import subprocess
import sys
import tarfile
import time
import zipfile

GCC_RUNTIME = "GPL-3.0-or-later WITH GCC-exception-3.1"

# What each shipped binary has linked in: (component, licence, .buildinfo package, where).
LINUX_RUNTIME = [
    ("libstdc++", GCC_RUNTIME, "libstdc++-10-dev", "Build-Root-Packages"),
    ("libgcc", GCC_RUNTIME, "libgcc-10-dev", "Build-Root-Packages"),
]
ARM64_RUNTIME = [
    ("libstdc++", GCC_RUNTIME, "libstdc++-10-dev-arm64-cross", "Build-Root-Packages"),
    ("libgcc", GCC_RUNTIME, "libgcc-10-dev-arm64-cross", "Build-Root-Packages"),
]
WINDOWS_RUNTIME = [
    ("libstdc++", GCC_RUNTIME, "g++-mingw-w64-x86-64-posix", "Host-Packages"),
    ("libgcc", GCC_RUNTIME, "gcc-mingw-w64-x86-64-posix", "Host-Packages"),
]
WINDOWS_EXE_RUNTIME = WINDOWS_RUNTIME + [
    ("winpthreads", "MIT AND BSD-3-Clause", "mingw-w64-x86-64-dev", "Host-Packages"),
    ("mingw-w64-runtime", "ZPL-2.1 AND LicenseRef-public-domain", "mingw-w64-x86-64-dev",
     "Host-Packages"),
]


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def sha1(data):
    return hashlib.sha1(data).hexdigest()


def verification_code(sha1s):
    """SPDX's package verification code: the SHA1 of its files' SHA1s, sorted, concatenated."""
    return hashlib.sha1("".join(sorted(sha1s)).encode()).hexdigest()


def buildinfo_versions(path):
    versions, section = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(" ") and section:
                fields = line.split()
                versions[(section, fields[0])] = fields[1]
            elif ":" in line:
                section = line.split(":", 1)[0]
    return versions


def members(path):
    """(name, bytes) of every regular file inside a package or archive of dist/."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                if not info.is_dir():
                    yield info.filename, z.read(info)
    elif path.endswith(".tar.gz"):
        with tarfile.open(path) as t:
            for info in t.getmembers():
                if info.isfile():
                    yield info.name.lstrip("./"), t.extractfile(info).read()
    elif path.endswith(".rpm"):
        data = subprocess.run(["rpm2cpio", path], check=True, capture_output=True).stdout
        offset = 0
        while True:
            # cpio "newc": a 110-byte header of hex fields, name and data padded to 4 bytes.
            header = data[offset:offset + 110]
            mode = int(header[14:22], 16)
            size = int(header[54:62], 16)
            name_size = int(header[94:102], 16)
            name = data[offset + 110:offset + 110 + name_size - 1].decode()
            start = offset + 110 + name_size
            start += -start % 4
            if name == "TRAILER!!!":
                break
            if mode & 0o170000 == 0o100000:
                yield name.lstrip("./"), data[start:start + size]
            offset = start + size
            offset += -offset % 4
    elif path.endswith(".deb"):
        data = open(path, "rb").read()
        # ar archive: 8-byte magic, then 60-byte headers; data.tar.* holds the files.
        offset = 8
        while offset < len(data):
            name = data[offset:offset + 16].decode().strip().rstrip("/")
            size = int(data[offset + 48:offset + 58].decode().strip())
            body = data[offset + 60:offset + 60 + size]
            offset += 60 + size + (size % 2)
            if name.startswith("data.tar"):
                with tarfile.open(fileobj=io.BytesIO(body)) as t:
                    for info in t.getmembers():
                        if info.isfile():
                            yield info.name.lstrip("./"), t.extractfile(info).read()


def runtime_of(package, member):
    base = os.path.basename(member)
    if base == "authhost.exe":
        return WINDOWS_EXE_RUNTIME
    if base == "QELVUXAUTH64.dll":
        return WINDOWS_RUNTIME
    if base in ("authhost", "QELVUXAUTH64.so"):
        return ARM64_RUNTIME if ("arm64" in package or "aarch64" in package) else LINUX_RUNTIME
    return None


def main():
    dist, version, commit, epoch = sys.argv[1:5]
    names = sorted(n for n in os.listdir(dist)
                   if n.endswith((".deb", ".rpm", ".tar.gz", ".zip", ".buildinfo")))
    buildinfo = [n for n in names if n.endswith(".buildinfo")][0]
    versions = buildinfo_versions(os.path.join(dist, buildinfo))

    files, packages, relationships = [], [], []
    components = {}
    release_id = "SPDXRef-Package-qelvuxauth"
    # It CONTAINS the files of dist/, so its files are analysed: a package whose files are not
    # may contain none, and one whose files are carries their verification code (below).
    release = {
        "SPDXID": release_id, "name": "qelvuxauth", "versionInfo": version,
        "downloadLocation": "NOASSERTION", "filesAnalyzed": True,
        "licenseConcluded": "Apache-2.0", "licenseDeclared": "Apache-2.0",
        "copyrightText": "2026 The QELVUXauth authors",
        "sourceInfo": "built from commit " + commit,
    }
    packages.append(release)
    contained_sha1 = []
    relationships.append({"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                          "relatedSpdxElement": release_id})

    def add_file(name, data, licence):
        spdx_id = "SPDXRef-File-%d" % (len(files) + 1)
        # SHA1 is the checksum every SPDX 2.3 file must have; SHA256 the one to trust.
        files.append({"SPDXID": spdx_id, "fileName": "./" + name,
                      "checksums": [{"algorithm": "SHA1", "checksumValue": sha1(data)},
                                    {"algorithm": "SHA256", "checksumValue": sha256(data)}],
                      "licenseConcluded": licence, "copyrightText": "NOASSERTION"})
        return spdx_id

    for name in names:
        path = os.path.join(dist, name)
        package_data = open(path, "rb").read()
        package_file = add_file(name, package_data, "NOASSERTION")
        contained_sha1.append(sha1(package_data))
        relationships.append({"spdxElementId": release_id, "relationshipType": "CONTAINS",
                              "relatedSpdxElement": package_file})
        if name.endswith(".buildinfo") or name == "qelvuxauth-%s.tar.gz" % version:
            continue
        for member, data in sorted(members(path)):
            own = not member.endswith("THIRD-PARTY-NOTICES")
            binary = add_file(name + "/" + member, data, "Apache-2.0" if own else "NOASSERTION")
            relationships.append({"spdxElementId": package_file, "relationshipType": "CONTAINS",
                                  "relatedSpdxElement": binary})
            runtime = runtime_of(name, member)
            if runtime is None:
                continue
            for component, licence, source, section in runtime:
                supplied = versions.get((section, source), "NOASSERTION")
                key = (component, source, supplied)
                if key not in components:
                    spdx_id = "SPDXRef-Package-%d" % (len(components) + 1)
                    components[key] = spdx_id
                    packages.append({
                        "SPDXID": spdx_id, "name": component, "versionInfo": supplied,
                        "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
                        "licenseConcluded": licence, "licenseDeclared": licence,
                        "copyrightText": "NOASSERTION",
                        "sourceInfo": "Debian package %s %s" % (source, supplied),
                    })
                relationships.append({"spdxElementId": binary,
                                      "relationshipType": "STATIC_LINK",
                                      "relatedSpdxElement": components[key]})

    release["packageVerificationCode"] = {
        "packageVerificationCodeValue": verification_code(contained_sha1)}
    created = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(epoch)))
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": "qelvuxauth-" + version,
        "documentNamespace": "https://qelvuxauth.org/spdx/qelvuxauth-%s-%s" % (version, commit),
        "creationInfo": {"created": created, "creators": ["Tool: qelvuxauth-release.sh"]},
        "hasExtractedLicensingInfos": [{
            "licenseId": "LicenseRef-public-domain", "name": "public domain",
            "extractedText": "This file has no copyright assigned and is placed in the Public "
                             "Domain."}],
        "packages": packages,
        "files": files,
        "relationships": relationships,
    }
    json.dump(document, sys.stdout, indent=2, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
