#!/usr/bin/env python3
# check_release_sbom.py DIST VERSION - the release check's reading of the SBOM: SPDX 2.3, every
# file of DIST with its SHA-256, each shipped binary statically linked to exactly the runtime
# libraries it carries, each of those with a licence and a version; and SPDX 2.3's rules that
# a schema does not say: every file with a SHA1, a package whose files are not analysed
# contains none, one whose files are has their verification code; and the fields SPDX 2.3 makes
# mandatory, the identifiers' form and the relationships' ends (no copy of SPDX's JSON schema is
# packaged for Debian 12 or on npm, so it is not run).
import hashlib
import json
import os
import re
import sys

dist, version = sys.argv[1:3]
doc = json.load(open(os.path.join(dist, "qelvuxauth-%s.spdx.json" % version)))
problems = []
if doc.get("spdxVersion") != "SPDX-2.3" or doc.get("dataLicense") != "CC0-1.0":
    problems.append("not an SPDX 2.3 document")
files = {f["fileName"]: f for f in doc["files"]}
packages = {p["SPDXID"]: p for p in doc["packages"]}
links = {}
contains = {}
by_id = {f["SPDXID"]: f for f in doc["files"]}


def checksum(entry, algorithm):
    return {c["algorithm"]: c["checksumValue"] for c in entry["checksums"]}.get(algorithm)


for r in doc["relationships"]:
    if r["relationshipType"] == "CONTAINS" and r["relatedSpdxElement"] in by_id:
        contains.setdefault(r["spdxElementId"], []).append(by_id[r["relatedSpdxElement"]])
    if r["relationshipType"] == "STATIC_LINK":
        linked = packages.get(r["relatedSpdxElement"], {"name": r["relatedSpdxElement"]})
        links.setdefault(r["spdxElementId"], set()).add(linked["name"])
for name in sorted(os.listdir(dist)):
    if name in ("SHA256SUMS", "SHA256SUMS.asc") or name.endswith(".spdx.json"):
        continue
    entry = files.get("./" + name)
    digest = hashlib.sha256(open(os.path.join(dist, name), "rb").read()).hexdigest()
    if not entry:
        problems.append("no entry for " + name)
    elif checksum(entry, "SHA256") != digest:
        problems.append("the SHA-256 of %s is not the file's" % name)
    elif checksum(entry, "SHA1") != hashlib.sha1(
            open(os.path.join(dist, name), "rb").read()).hexdigest():
        problems.append("the SHA1 of %s is not the file's" % name)
for entry in doc["files"]:
    if not checksum(entry, "SHA1"):
        problems.append("no SHA1 for " + entry["fileName"])
for p in doc["packages"]:
    held = contains.get(p["SPDXID"], []) + [by_id[i] for i in p.get("hasFiles", [])]
    if not p["filesAnalyzed"]:
        if held:
            problems.append("%s has filesAnalyzed false and contains files" % p["name"])
        continue
    sha1s = sorted(checksum(f, "SHA1") or "" for f in held)
    code = hashlib.sha1("".join(sha1s).encode()).hexdigest()
    if p.get("packageVerificationCode", {}).get("packageVerificationCodeValue") != code:
        problems.append("%s: no packageVerificationCode, or not that of its files" % p["name"])
want = {"authhost": {"libstdc++", "libgcc"}, "QELVUXAUTH64.so": {"libstdc++", "libgcc"},
        "QELVUXAUTH64.dll": {"libstdc++", "libgcc"},
        "authhost.exe": {"libstdc++", "libgcc", "winpthreads", "mingw-w64-runtime"}}
binaries = 0
for name, entry in files.items():
    base = os.path.basename(name)
    if base in want:
        binaries += 1
        if links.get(entry["SPDXID"]) != want[base]:
            problems.append("%s links %s, not %s" % (name, links.get(entry["SPDXID"]), want[base]))
# Two of each in the .debs, the RPMs and the Linux archives, two in the zip.
if binaries != 14:
    problems.append("%d binaries, not 14" % binaries)
for p in doc["packages"]:
    if "NOASSERTION" in (p["licenseConcluded"], p["versionInfo"]):
        problems.append("no licence or version for " + p["name"])
# What every SPDX 2.3 document, package, file and relationship must have, with identifiers of
# SPDX's form, each defined once, and every relationship between elements the document defines.
spdx_id = re.compile(r"^SPDXRef-[A-Za-z0-9.-]+$")
mandatory = [("the document", [doc], ("SPDXID", "name", "documentNamespace", "creationInfo"))]
mandatory += [("package", doc["packages"], ("SPDXID", "name", "downloadLocation"))]
mandatory += [("file", doc["files"], ("SPDXID", "fileName", "checksums"))]
mandatory += [("relationship", doc["relationships"],
               ("spdxElementId", "relationshipType", "relatedSpdxElement"))]
for kind, entries, fields in mandatory:
    for entry in entries:
        missing = [f for f in fields if entry.get(f) in (None, "", [])]
        if missing:
            problems.append("a %s without %s: %s" % (kind, ", ".join(missing),
                                                     entry.get("SPDXID", entry)))
if doc.get("SPDXID") != "SPDXRef-DOCUMENT":
    problems.append("the document's SPDXID is not SPDXRef-DOCUMENT")
created = doc["creationInfo"].get("created", "")
if not re.match(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$", created) or \
        not doc["creationInfo"].get("creators"):
    problems.append("creationInfo needs created (YYYY-MM-DDThh:mm:ssZ) and creators")
defined = [e.get("SPDXID", "") for e in doc["packages"] + doc["files"]]
for element in defined:
    if not spdx_id.match(element):
        problems.append("not an SPDX identifier: %r" % element)
if len(set(defined)) != len(defined):
    problems.append("an SPDX identifier defined twice")
known = set(defined) | {"SPDXRef-DOCUMENT"}
for r in doc["relationships"]:
    for end in (r.get("spdxElementId"), r.get("relatedSpdxElement")):
        if end not in known and end not in ("NONE", "NOASSERTION"):
            problems.append("a relationship names %r, which the document does not define" % end)
for entry in doc["files"]:
    for c in entry["checksums"]:
        size = {"SHA1": 40, "SHA256": 64}.get(c["algorithm"])
        if size and not re.match("^[0-9a-f]{%d}$" % size, c["checksumValue"]):
            problems.append("a %s of %s that is not %d hex digits" % (c["algorithm"],
                                                                     entry["fileName"], size))
for problem in problems:
    print(problem)
if problems:
    sys.exit(1)
print("%d files, %d binaries with what they link" % (len(files), binaries))
