#!/usr/bin/env python3
"""token_seeds.py VECTORS FOLDER - one token_fuzzer seed for each golden vector in VECTORS: the
token field (the last of four), hex turned into bytes."""
import os
import sys


def main():
    vectors, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    count = 0
    with open(vectors, encoding="ascii") as lines:
        for line in lines:
            fields = line.split()
            if line.startswith("#") or len(fields) != 4:
                continue
            count += 1
            with open(os.path.join(folder, f"vector-{count}"), "wb") as seed:
                seed.write(bytes.fromhex(fields[3]))
    if count == 0:
        sys.exit(f"{vectors}: no vectors")


if __name__ == "__main__":
    main()
