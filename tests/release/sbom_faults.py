#!/usr/bin/env python3
# sbom_faults.py DIST VERSION - scripts/check_release_sbom.py must fail on each fault of this
# table, planted in a copy of DIST's SBOM (the other files linked), and name it.
import json
import os
import subprocess
import sys
import tempfile

dist, version = sys.argv[1:3]
sbom_name = "qelvuxauth-%s.spdx.json" % version
checker = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check_release_sbom.py")


def package(doc, spdx_id):
    return next(p for p in doc["packages"] if p["SPDXID"] == spdx_id)


def set_in(entry, field, value):
    entry[field] = value


# name, fault, what the check must say
FAULTS = [
    ("a package holding files marked as not analysed",
     lambda d: set_in(package(d, "SPDXRef-Package-qelvuxauth"), "filesAnalyzed", False),
     "has filesAnalyzed false and contains files"),
    ("a file without its SHA1",
     lambda d: set_in(d["files"][0], "checksums",
                      [c for c in d["files"][0]["checksums"] if c["algorithm"] != "SHA1"]),
     "no SHA1 for"),
    ("a package without downloadLocation",
     lambda d: d["packages"][1].pop("downloadLocation"), "a package without downloadLocation"),
    ("an identifier not of SPDX's form",
     lambda d: set_in(d["packages"][1], "SPDXID", "SPDXRef-Package_1"), "not an SPDX identifier"),
    ("an identifier defined twice",
     lambda d: set_in(d["files"][1], "SPDXID", d["files"][0]["SPDXID"]), "defined twice"),
    ("a relationship to nothing",
     lambda d: set_in(d["relationships"][0], "relatedSpdxElement", "SPDXRef-Nowhere"),
     "which the document does not define"),
    ("a creation time in another form",
     lambda d: set_in(d["creationInfo"], "created", "2027-01-04 17:00:00"), "creationInfo needs"),
    ("a short SHA-256",
     lambda d: set_in(d["files"][0]["checksums"][-1], "checksumValue", "ab12"),
     "not 64 hex digits"),
    ("another document identifier",
     lambda d: set_in(d, "SPDXID", "SPDXRef-Doc"), "is not SPDXRef-DOCUMENT"),
]

problems = 0
for name, fault, says in FAULTS:
    with tempfile.TemporaryDirectory() as copy:
        for entry in os.listdir(dist):
            if entry != sbom_name:
                os.symlink(os.path.abspath(os.path.join(dist, entry)), os.path.join(copy, entry))
        doc = json.load(open(os.path.join(dist, sbom_name)))
        fault(doc)
        json.dump(doc, open(os.path.join(copy, sbom_name), "w"))
        run = subprocess.run([sys.executable, checker, copy, version], capture_output=True,
                             text=True)
    if run.returncode != 0 and says in run.stdout:
        print("pass: the SBOM check catches %s" % name)
    else:
        problems += 1
        print("FAIL: the SBOM check misses %s (exit %d): %s" % (name, run.returncode,
                                                                run.stdout.strip()))
sys.exit(1 if problems else 0)
