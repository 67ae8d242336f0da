#!/usr/bin/env python3
"""An independent check of the standard security handler's keys.

Written from ISO 32000 alone, with Python's hashlib, AES from
python3-cryptography and a few lines of RC4, so that the tests never compare
the engine's key derivation with itself.

  security_check.py vectors
      prints the expected values of the tables of crypto_test.cpp (paste them
      in when a case is added)
  security_check.py check FILE [--user PASSWORD] [--owner PASSWORD]
      checks the encryption dictionary of a PDF file we wrote (revision 3 or 6)
      against the passwords given: /O, /U and, for revision 6, /UE, /OE and
      /Perms. The passwords are text, taken as the printer takes them: in the
      code page 1252 for revision 3, in UTF-8 (127 bytes at most) for
      revision 6. Prints "ok R<revision>" or what is wrong; exit status 0 or 1.
"""
import hashlib
import re
import struct
import sys

PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")
ID16 = bytes(range(0x10, 0x20))


# ---- revision 3: MD5 and RC4 -------------------------------------------------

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
    return bytes(out)


def pad(pw):
    return (pw + PAD)[:32]


def owner_rc4_key(owner):
    d = hashlib.md5(pad(owner)).digest()
    for _ in range(50):
        d = hashlib.md5(d).digest()
    return d


def owner_key(owner, user):
    d = owner_rc4_key(owner)
    data = rc4(d, pad(user))
    for i in range(1, 20):
        data = rc4(bytes(b ^ i for b in d), data)
    return data


def user_password_from_owner(owner, o):
    """Algorithm 7: the padded user password that /O holds."""
    d = owner_rc4_key(owner)
    data = o
    for i in range(19, 0, -1):
        data = rc4(bytes(b ^ i for b in d), data)
    return rc4(d, data)


def file_key(user, o, p, id16):
    d = hashlib.md5(pad(user) + o + struct.pack("<i", p) + id16).digest()
    for _ in range(50):
        d = hashlib.md5(d).digest()
    return d


def user_key(fk, id16):
    data = rc4(fk, hashlib.md5(PAD + id16).digest())
    for i in range(1, 20):
        data = rc4(bytes(b ^ i for b in fk), data)
    return data + bytes(16)


def object_stream(fk, n, g, length):
    key = hashlib.md5(fk + struct.pack("<i", n)[:3] + struct.pack("<i", g)[:2]).digest()
    return rc4(key, bytes(length))


# ---- revision 6: SHA-2 and AES -------------------------------------------------

def aes(key, iv, data, decrypt=False):
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    cipher = Cipher(algorithms.AES(key), modes.CBC(iv))
    worker = cipher.decryptor() if decrypt else cipher.encryptor()
    return worker.update(data) + worker.finalize()


def hash_2b(password, salt, udata):
    """Hash algorithm 2.B of ISO 32000-2."""
    k = hashlib.sha256(password + salt + udata).digest()
    rounds = 0
    while True:
        e = aes(k[:16], k[16:32], (password + k + udata) * 64)
        k = (hashlib.sha256, hashlib.sha384, hashlib.sha512)[int.from_bytes(e[:16], "big") % 3](e).digest()
        rounds += 1
        if rounds >= 64 and e[-1] <= rounds - 32:
            return k[:32]


def fixed_random(seed, n):
    """The platform's fixed random source of the tests."""
    out = b""
    counter = 0
    while len(out) < n:
        out += hashlib.sha256(struct.pack("<QQ", seed, counter)).digest()
        counter += 1
    return out[:n]


def revision6_keys(user, owner, fk, p, random):
    """/U, /UE, /O, /OE and /Perms, the salts and the /Perms filler taken
    from `random` in the order the engine draws them."""
    u = hash_2b(user, random[0:8], b"") + random[0:16]
    ue = aes(hash_2b(user, random[8:16], b""), bytes(16), fk)
    o = hash_2b(owner, random[16:24], u) + random[16:32]
    oe = aes(hash_2b(owner, random[24:32], u), bytes(16), fk)
    perms = aes(fk, bytes(16), struct.pack("<i", p) + b"\xff" * 4 + b"Tadb" + random[32:36])
    return u, ue, o, oe, perms


# ---- files ---------------------------------------------------------------------

def unescape(raw):
    out = bytearray()
    k = 0
    while k < len(raw):
        c = raw[k]
        if c != 0x5C:
            out.append(c)
            k += 1
            continue
        nxt = raw[k + 1]
        out.append({ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}.get(nxt, nxt))
        k += 2
    return bytes(out)


def literal(dictionary, key):
    m = re.search(rb"/" + key + rb"\s*\(((?:\\.|[^\\)])*)\)", dictionary, re.S)
    if m:
        return unescape(m.group(1))
    m = re.search(rb"/" + key + rb"\s*<([0-9A-Fa-f\s]*)>", dictionary)
    return bytes.fromhex(m.group(1).decode()) if m else None


def check_file(path, user_text, owner_text):
    data = open(path, "rb").read()
    ref = re.findall(rb"/Encrypt (\d+) 0 R", data)
    if not ref:
        return "no /Encrypt"
    start = re.search(rb"(?:^|[\r\n])" + ref[-1] + rb" 0 obj\s", data)
    dictionary = data[start.end():data.index(b"endobj", start.end())]
    revision = int(re.search(rb"/R (\d+)", dictionary).group(1))
    p = int(re.search(rb"/P (-?\d+)", dictionary).group(1))
    o, u = literal(dictionary, b"O"), literal(dictionary, b"U")
    encoding, longest = ("cp1252", 32) if revision == 3 else ("utf-8", 127)
    user, owner = (None if t is None else t.encode(encoding)[:longest] for t in (user_text, owner_text))
    if revision == 3:
        id16 = bytes.fromhex(re.findall(rb"/ID\s*\[\s*<([0-9A-Fa-f]{32})>", data)[-1].decode())
        if owner is not None:
            if user is None:
                user = user_password_from_owner(owner, o)
            if o != owner_key(owner, user):
                return "/O is not that of the owner password"
        if user is None:
            user = b""
        if u[:16] != user_key(file_key(user, o, p, id16), id16)[:16]:
            return "/U is not that of the user password"
        return "ok R3"
    if revision != 6:
        return "revision %d" % revision
    ue, oe, perms = literal(dictionary, b"UE"), literal(dictionary, b"OE"), literal(dictionary, b"Perms")
    if (len(u), len(o), len(ue), len(oe), len(perms)) != (48, 48, 32, 32, 16):
        return "lengths of /U /O /UE /OE /Perms: %s" % [len(x) for x in (u, o, ue, oe, perms)]
    keys = []
    if user is not None:
        if hash_2b(user, u[32:40], b"") != u[:32]:
            return "/U is not that of the user password"
        keys.append(aes(hash_2b(user, u[40:48], b""), bytes(16), ue, decrypt=True))
    if owner is not None:
        if hash_2b(owner, o[32:40], u) != o[:32]:
            return "/O is not that of the owner password"
        keys.append(aes(hash_2b(owner, o[40:48], u), bytes(16), oe, decrypt=True))
    if not keys:
        keys.append(aes(hash_2b(b"", u[40:48], b""), bytes(16), ue, decrypt=True))
    if any(k != keys[0] for k in keys):
        return "/UE and /OE hold different file keys"
    plain = aes(keys[0], bytes(16), perms, decrypt=True)
    if plain[:4] != struct.pack("<i", p) or plain[4:8] != b"\xff" * 4 or plain[8:12] != b"Tadb":
        return "/Perms does not hold /P: " + plain.hex()
    return "ok R6"


# ---- the tables of crypto_test.cpp -----------------------------------------------

CASES = [  # (name, user, owner, /P)
    ("both", b"user", b"owner", -3392),
    ("owner only", b"", b"owner", -4),
    ("user only", b"secret", b"", -3904),
    ("neither text", b"", b"", -1852),
]

HASH_CASES = [  # (name, password, salt, /U or empty)
    ("empty password", b"", bytes(range(8)), b""),
    ("user password", b"user", bytes.fromhex("A1B2C3D4E5F60718"), b""),
    ("owner password with /U", "Passwört".encode(), bytes.fromhex("0011223344556677"), bytes(range(48))),
    ("127 bytes", bytes(range(1, 128)), bytes(8), b""),
]


def print_vectors():
    for name, user, owner, p in CASES:
        o = owner_key(owner, user)
        fk = file_key(user, o, p, ID16)
        print(name)
        print("  O  ", o.hex().upper())
        print("  key", fk.hex().upper())
        print("  U  ", user_key(fk, ID16).hex().upper())
        print("  obj 7 0 ", object_stream(fk, 7, 0, 8).hex().upper())
        print("  obj 0x123456 0x10002 ", object_stream(fk, 0x123456, 0x10002, 8).hex().upper())
    for name, password, salt, udata in HASH_CASES:
        print("2.B", name, hash_2b(password, salt, udata).hex().upper())
    fk = bytes(range(0x40, 0x60))
    for name, value in zip(("U", "UE", "O", "OE", "Perms"),
                           revision6_keys(b"user", b"owner", fk, -3392, fixed_random(7, 36))):
        print("R6 seed 7", name, value.hex().upper())


if __name__ == "__main__":
    if sys.argv[1:2] == ["vectors"]:
        print_vectors()
    elif sys.argv[1:2] == ["check"] and len(sys.argv) >= 3:
        args = sys.argv[3:]
        given = {"--user": None, "--owner": None}
        while args:
            given[args[0]] = args[1]
            args = args[2:]
        verdict = check_file(sys.argv[2], given["--user"], given["--owner"])
        print(verdict)
        sys.exit(0 if verdict.startswith("ok") else 1)
    else:
        print(__doc__)
        sys.exit(2)
