// The two cipher levels, applied in place to one block of a file.
//
// The enciphered format has no header and the plain file's length; files
// enciphered once must decipher with every later release, so nothing here may
// change what bytes come out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varnholt {

inline constexpr std::size_t BlockSize = 1024;

enum class Direction { Encrypt, Decrypt };

// The levels switched on for a copy.
struct Levels {
    bool Level1 = false;
    bool Level2 = false;
};

// The one block buffer of the program, shared with the cipher job.
extern std::array<std::uint8_t, BlockSize> BlockBuffer;

// Level 2's divisor: a password sum shifts by its remainder modulo 255, not
// 256, so the shifts are 0..254 and 255 never occurs. It fixes the format.
inline constexpr std::int32_t ShiftModulus = 255;

// The password sum. Level 2 reduces it modulo ShiftModulus on first use and
// keeps the reduced value, so later blocks of the same job see the same shift.
extern std::int32_t PasswordSum;

// Sum of the password's bytes (its encoding in the code page the password is
// taken in, see format/CodePage.h), each read as 0..255.
// Wraps like the original 32-bit integer would; no real password gets there.
std::int32_t ComputePasswordSum(std::span<const std::uint8_t> password);

// The shift Level 2 applies for a password sum: the sum modulo ShiftModulus.
std::uint8_t ShiftOf(std::int32_t passwordSum);

// The order of the levels per direction, the one rule every front end
// follows: enciphering flips the pairs and then shifts; deciphering undoes the
// shift and then flips. `shift` counts only with Level 2 on.
// Pairs are counted from the span's start, so a span must start at an even
// offset of the file for the pairs to line up with the block job's.
void TransformBlock(Direction direction, Levels levels, std::uint8_t shift,
                    std::span<std::uint8_t> bytes);

// Reduces PasswordSum modulo ShiftModulus in place, as Level 2 does on first use, and
// gives the shift it stands for.
std::uint8_t ReducePasswordSum();

// The single transforms on any run of bytes, for callers with their own (larger)
// buffers. Pairs are counted from the span's start, so a span must start at an
// even offset of the file for the pairs to line up with the block job's.
void FlipPairs(std::span<std::uint8_t> bytes);
void AddShift(std::span<std::uint8_t> bytes, std::uint8_t shift);
void SubtractShift(std::span<std::uint8_t> bytes, std::uint8_t shift);

// Level 1: exchanges bytes 2k and 2k+1 for every pair within the first n bytes.
// Its own inverse.
void FlipBlock(std::size_t n);

// Level 2, enciphering: reduces PasswordSum to the shift s and adds s (mod 256)
// to every byte of the buffer.
void SubstituteBlock();

// Level 2, deciphering: reduces PasswordSum to s and subtracts s (mod 256).
void UnsubstituteBlock();

} // namespace varnholt
