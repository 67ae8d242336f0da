# EMF pictures written by hand for the tests and fuzz seeds: records of
# 32-bit words (and raw bytes), a header of a 100 by 80 mm frame on a
# reference device of 10 pixels a millimetre, and the end-of-file record.
import struct


class Picture:
    def __init__(self):
        self.records = []

    def rec(self, type_, *words, raw=b''):
        body = b''.join(struct.pack('<I', w & 0xFFFFFFFF) for w in words) + raw
        while len(body) % 4:
            body += b'\0'
        self.records.append(struct.pack('<II', type_, 8 + len(body)) + body)

    def write(self, path, handles=8):
        body = b''.join(self.records)
        eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
        size = 88 + len(body) + len(eof)
        header = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, 0, 0, 999, 799, 0, 0, 10000, 8000, 0x464D4520, 0x10000,
                             size, len(self.records) + 2, handles, 0, 0, 0, 0, 1000, 1000, 100, 100)
        with open(path, 'wb') as f:
            f.write(header + body + eof)
