"""The format in a few lines, the one copy outside the C++ core that the
benchmarks, the command line's tests and the fuzz seeds encipher with:
Level 1 swaps the bytes of every pair (an odd last byte stays), Level 2 adds
the shift to every byte. The command line's tests hold it to varnholt-cli's
bytes."""


def swap_pairs(data):
    data = bytearray(data)
    data[0:len(data) - 1:2], data[1::2] = data[1::2], data[0:len(data) - 1:2]
    return bytes(data)


def encipher(data, level1, shift):
    if level1:
        data = swap_pairs(data)
    return bytes(data).translate(bytes((b + shift) % 256 for b in range(256)))
