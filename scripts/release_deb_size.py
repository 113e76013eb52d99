#!/usr/bin/env python3
# release_deb_size.py - sets the Installed-Size of a .deb that cpack made to what its files
# need, as dpkg-gencontrol counts it: each regular file's size in KiB rounded up, and 1 KiB for
# each folder and link. cpack adds up the sizes the staging folder's filesystem gives its
# folders, which differ between filesystems (4 KiB each on ext4, a few bytes on a tmpfs), so the
# same files gave two .debs. Everything else of the .deb stays as it is.
#
# Usage: release_deb_size.py DEB
import gzip
import io
import re
import sys
import tarfile


def ar_members(data):
    """(header, body) of each member of an ar archive."""
    assert data[:8] == b"!<arch>\n", "not an ar archive"
    offset = 8
    while offset < len(data):
        header = data[offset:offset + 60]
        size = int(header[48:58].decode().strip())
        yield header, data[offset + 60:offset + 60 + size]
        offset += 60 + size + (size % 2)


def installed_size(data_tar):
    total = 0
    with tarfile.open(fileobj=io.BytesIO(data_tar)) as t:
        for info in t.getmembers():
            if info.name in (".", "./"):
                continue
            total += -(-info.size // 1024) if info.isfile() else 1
    return total


def with_size(control_tar, size):
    out = io.BytesIO()
    with tarfile.open(fileobj=io.BytesIO(control_tar)) as t, \
         tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as o:
        for info in t.getmembers():
            body = t.extractfile(info).read() if info.isfile() else None
            if info.name.lstrip("./") == "control":
                body, count = re.subn(rb"(?m)^Installed-Size: \d+$",
                                      b"Installed-Size: %d" % size, body)
                assert count == 1, "no Installed-Size in control"
                info.size = len(body)
            o.addfile(info, io.BytesIO(body) if body is not None else None)
    return out.getvalue()


def main():
    path = sys.argv[1]
    members = list(ar_members(open(path, "rb").read()))
    names = [header[:16].decode().strip().rstrip("/") for header, _ in members]
    data_tar = members[names.index("data.tar.gz")][1]
    size = installed_size(gzip.decompress(data_tar))
    out = io.BytesIO()
    out.write(b"!<arch>\n")
    for name, (header, body) in zip(names, members):
        if name == "control.tar.gz":
            # No name and no time in the gzip header.
            body = gzip.compress(with_size(gzip.decompress(body), size), 9, mtime=0)
            header = header[:48] + b"%-10d" % len(body) + header[58:]
        out.write(header + body + (b"\n" if len(body) % 2 else b""))
    open(path, "wb").write(out.getvalue())


if __name__ == "__main__":
    main()
