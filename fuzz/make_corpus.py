#!/usr/bin/env python3
"""make_corpus.py [FOLDER] - writes the seed corpus into FOLDER (fuzz/corpus by default): whole
connections and the failure paths, encoded the way fuzz_input.h and the calls in fuzz/ decode
them. The fuzz build's test fuzz_corpus_in_step fails while fuzz/corpus is not what this writes."""
import os
import struct
import sys

BOUNDARIES = [-2**31, -8193, -1, 0, 1, 2, 9, 10, 11, 12, 1063, 1064, 1065, 8191, 8192, 8193,
              2**31 - 1]
OP = {"password": 0, "token": 1, "release_cred": 2, "name": 3, "release_name": 5, "init": 6,
      "delete": 10, "release_buffer": 11, "display": 12, "trivial": 13, "entry": 14}
NONE = 4  # the "no slot" choice of a slot-or-null argument


def word(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def length(n):
    if n in BOUNDARIES:
        return bytes([0, BOUNDARIES.index(n)])
    if 0 <= n < 24:
        return bytes([3, n])
    if n >= 0 and n % 37 == 0 and n // 37 < 256:
        return bytes([1, n // 37])
    return bytes([2]) + word(n)


def host_string(cap, data=b"", n=None, null=False):
    """A length in 1..cap is backed in full; any other by a counted handful of bytes."""
    n = len(data) if n is None else n
    if null:
        return bytes([0]) + length(n)
    if 1 <= n <= cap:
        return bytes([1]) + length(n) + data[:n]
    data = data[:15]
    return bytes([1]) + length(n) + bytes([len(data)]) + data


def password(slot, user, pw, user_len=None, pw_len=None):
    return (bytes([OP["password"], slot]) + host_string(1064, user, user_len) +
            host_string(1064, pw, pw_len) + length(0) + bytes([1, 1]) + word(0) * 3)


def token(slot, data, api_key=False, n=None):
    return (bytes([OP["token"], slot, 1 if api_key else 0]) + host_string(8192, data, n) +
            bytes([1, 1]) + word(0) * 4)


def name(slot, data):
    return bytes([OP["name"], slot, 5]) + host_string(4096, data) + word(0)


def init(cred, ctx, target, flags=0, token_slot=0, input_token=None, outputs=7):
    out = bytes([OP["init"], cred, ctx, target, 1, flags]) + word(3600) + bytes([0, outputs,
                                                                                 token_slot])
    if input_token is None:
        return out + bytes([0])
    return out + bytes([2, len(input_token)]) + input_token


def delete(ctx):
    return bytes([OP["delete"], ctx, 1])


def release_buffer(slot):
    return bytes([OP["release_buffer"], 3, slot])


def release_cred(slot):
    return bytes([OP["release_cred"], 1, slot])


def release_name(slot):
    return bytes([OP["release_name"], 1, slot])


def display(value_index, type_index, slot):
    return bytes([OP["display"], 1, value_index, 1, type_index, 1, slot]) + word(7)


def trivial(which):
    return bytes([OP["trivial"]]) + word(9) + bytes([1, which])


def entry(version_index, log):
    return bytes([OP["entry"], 1, version_index, log]) + word(9)


OWN = b"QELVUXauth"
SEEDS = {
    "password_connection": password(0, b"alice", b"s3cret") + name(0, OWN) + init(0, 0, 0) +
    release_buffer(0) + delete(0) + release_name(0) + release_cred(0),
    "access_token_mutual": token(1, b"eyJhbGciOi.token") + name(1, OWN + b"\0tail") +
    init(1, 1, 1, flags=2, token_slot=1) + init(1, 1, 1, token_slot=2, input_token=b"reply") +
    release_buffer(1) + delete(1),
    "api_key_at_limit": token(2, b"k" * 8192, api_key=True) + init(2, 2, NONE) + delete(2),
    "completed_context_cycle": password(0, b"", b"") + init(0, 0, NONE) + init(0, 0, NONE) +
    init(0, 0, NONE) + init(0, 0, NONE) + init(0, 0, NONE),
    "context_failures": password(0, b"bob", b"pw") + name(1, b"qelvuxauth") +
    name(2, b"QELVUXauthX") + init(0, NONE, 1) + init(0, 0, 1) + init(0, 0, 2) +
    init(NONE, 0, NONE) + init(0, 0, NONE, input_token=b"") + init(0, 0, NONE),
    "length_limits": password(0, b"u" * 1065, b"p") + password(1, b"u", b"p" * 1065) +
    password(2, b"u" * 1064, b"p" * 1064) + token(3, b"t" * 24, n=8193) +
    token(3, b"t", n=-1) + password(1, b"u", b"p", user_len=-1),
    "display_status": display(0, 0, 0) + display(5, 1, 1) + display(6, 1, 2) +
    display(4, 3, 3) + release_buffer(0) + release_buffer(1),
    "trivial_and_entry": trivial(0) + trivial(1) + trivial(2) + trivial(3) + trivial(4) +
    entry(3, 1) + entry(4, 0) + entry(6, 2) + password(0, b"a", b"b") + init(0, NONE, NONE),
}


def main():
    if len(sys.argv) > 1:
        folder = sys.argv[1]
    else:
        folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for seed, data in SEEDS.items():
        with open(os.path.join(folder, seed), "wb") as out:
            out.write(data)
    print(f"{len(SEEDS)} seeds in {folder}", file=sys.stderr)


if __name__ == "__main__":
    main()
