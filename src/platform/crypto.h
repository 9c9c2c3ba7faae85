#pragma once
// Cryptographic primitives: AES-128 in CBC mode without padding, PBKDF2 with HMAC-SHA1, Base64.
// They serve the stored nickname's cipher, which pads with zero bytes itself, so the block cipher
// adds and strips nothing. Nothing here logs: inputs may be keys or pass phrases, and the caller
// knows what a refusal means for it.

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace durak::platform {

// --- Byte buffers -----------------------------------------------------------------------------

// Results own their bytes; arguments are borrowed for the length of the call.
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kAes128KeySize = 16;

// The bytes of a text as it stands (UTF-8 for our texts), borrowed from `text`.
ByteView bytes_of(std::string_view text);
// A copy of `bytes` as a text, byte for byte; no check that it is valid UTF-8.
std::string text_of(ByteView bytes);

// --- AES-128-CBC, no padding ------------------------------------------------------------------

// `key` and `iv` are 16 bytes each and the input a multiple of 16 bytes (empty is fine); anything
// else is an error. The output has the length of the input.
Result<Bytes> aes128_cbc_encrypt(ByteView key, ByteView iv, ByteView plaintext);
Result<Bytes> aes128_cbc_decrypt(ByteView key, ByteView iv, ByteView ciphertext);

// --- Key derivation ---------------------------------------------------------------------------

// PBKDF2 with HMAC-SHA1: `length` bytes (at least 1) derived from `password` and `salt` with
// `iterations` rounds (at least 1).
Result<Bytes> pbkdf2_hmac_sha1(ByteView password, ByteView salt, int iterations, std::size_t length);

// --- Base64 -----------------------------------------------------------------------------------

// Standard alphabet, '=' padding, one line.
std::string base64_encode(ByteView data);
// The exact inverse of base64_encode: anything it would not have produced (a character outside
// the alphabet, whitespace, a length that is not a multiple of 4, misplaced or missing '=', stray
// bits in the last character) is an error rather than a best guess.
Result<Bytes> base64_decode(std::string_view text);

} // namespace durak::platform
