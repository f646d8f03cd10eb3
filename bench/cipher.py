"""The format in a few lines, for the benchmarks that encipher their corpora:
Level 1 swaps the bytes of every pair (an odd last byte stays), Level 2 adds
the shift to every byte."""


def swap_pairs(data):
    data = bytearray(data)
    data[0:len(data) - 1:2], data[1::2] = data[1::2], data[0:len(data) - 1:2]
    return bytes(data)


def encipher(data, level1, shift):
    if level1:
        data = swap_pairs(data)
    return bytes(data).translate(bytes((b + shift) % 256 for b in range(256)))
