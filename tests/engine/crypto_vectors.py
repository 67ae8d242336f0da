#!/usr/bin/env python3
"""Prints the expected values used by crypto_test.cpp.

An independent derivation of the standard security handler's keys (revision 3,
128-bit RC4) with Python's hashlib and a few lines of RC4, so the C++ tests do
not compare the implementation with itself. Run it and paste the printed hex
into the table of crypto_test.cpp when a case is added.
"""
import hashlib
import struct

PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")
ID16 = bytes(range(0x10, 0x20))


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for b in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out), bytes(s)


def pad(pw):
    return (pw + PAD)[:32]


def owner_key(owner, user):
    d = hashlib.md5(pad(owner)).digest()
    for _ in range(50):
        d = hashlib.md5(d).digest()
    data, _ = rc4(d, pad(user))
    for i in range(1, 20):
        data, _ = rc4(bytes(b ^ i for b in d), data)
    return data


def file_key(user, o, p, id16):
    d = hashlib.md5(pad(user) + o + struct.pack("<i", p) + id16).digest()
    for _ in range(50):
        d = hashlib.md5(d).digest()
    return d


def user_key(fk, id16):
    data, table = rc4(fk, hashlib.md5(PAD + id16).digest())
    for i in range(1, 20):
        data, table = rc4(bytes(b ^ i for b in fk), data)
    return data + bytes(16)


def object_stream(fk, n, g, length):
    key = hashlib.md5(fk + struct.pack("<i", n)[:3] + struct.pack("<i", g)[:2]).digest()
    return rc4(key, bytes(length))[0]


CASES = [  # (name, user, owner, /P)
    ("both", b"user", b"owner", -3392),
    ("owner only", b"", b"owner", -4),
    ("user only", b"secret", b"", -3904),
    ("neither text", b"", b"", -1852),
]

if __name__ == "__main__":
    for name, user, owner, p in CASES:
        o = owner_key(owner, user)
        fk = file_key(user, o, p, ID16)
        print(name)
        print("  O  ", o.hex().upper())
        print("  key", fk.hex().upper())
        print("  U  ", user_key(fk, ID16).hex().upper())
        print("  obj 7 0 ", object_stream(fk, 7, 0, 8).hex().upper())
        print("  obj 0x123456 0x10002 ", object_stream(fk, 0x123456, 0x10002, 8).hex().upper())
