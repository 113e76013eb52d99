#!/usr/bin/env python3
"""input_seeds.py FOLDER - input_fuzzer's seeds: command lines authhost's help and tests show,
their arguments joined by NUL bytes, and the contents of credential files (line ends of each
kind, none, and a first chunk of the reader's filled to its edge)."""
import os
import sys

COMMAND_LINES = [
    [],
    ["--help"],
    ["-V"],
    ["--user", "alice", "--password-file", "-", "--target", "QELVUXauth", "--mutual"],
    ["--user=alice", "--password-file=pw.txt", "--out", "token.bin", "--timeout", "30"],
    ["--access-token-file", "-", "--plugin", "./QELVUXAUTH64.so", "--json"],
    ["--api-key-file=key.txt", "--allow-empty-secret", "--in-process", "-q"],
    ["decode", "token.bin", "--reveal-secret", "--json"],
    ["--", "decode", "-"],
    ["--password=hunter2"],
    ["--user", "alice", "--user", "bob"],
    ["--timeout=3601"],
    ["--timeout", "99999999999"],
]
FILES = [b"", b"secret\n", b"secret\r\n", b"secret\n\n", b"\r\n", b"no line end",
         b"x" * 4095 + b"\n", b"y" * 4096 + b"\r\n"]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    seeds = [b"\0".join(a.encode() for a in line) for line in COMMAND_LINES] + FILES
    for number, seed in enumerate(seeds, 1):
        with open(os.path.join(folder, f"input-{number}"), "wb") as out:
            out.write(seed)


if __name__ == "__main__":
    main()
