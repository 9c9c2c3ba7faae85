#pragma once
// Cryptographic primitives: AES-128 in CBC mode without padding, PBKDF2 with HMAC-SHA1, Base64,
// Ed25519 signatures, SHA-256, hex and random bytes. The first three serve the stored nickname's
// cipher, which pads with zero bytes itself, so the block cipher adds and strips nothing; the rest
// serve the device keys that prove a player's own device to the servers. Nothing here logs: inputs
// may be keys or pass phrases, and the caller knows what a refusal means for it.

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

// --- Ed25519 ----------------------------------------------------------------------------------

inline constexpr std::size_t kEd25519SeedSize = 32;      // the private key as stored
inline constexpr std::size_t kEd25519PublicKeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

struct Ed25519KeyPair {
    Bytes seed;        // a secret: never logged
    Bytes public_key;
};

// A fresh key pair from the system's random source.
Result<Ed25519KeyPair> ed25519_generate();
// The public key of a stored seed; an error for a seed that is not 32 bytes.
Result<Bytes> ed25519_public_key(ByteView seed);
// The 64-byte signature of `message` under `seed`.
Result<Bytes> ed25519_sign(ByteView seed, ByteView message);
// Whether `signature` is `public_key`'s signature of `message`; false for any malformed input.
bool ed25519_verify(ByteView public_key, ByteView message, ByteView signature);

// --- Digests and randomness ---------------------------------------------------------------------

// SHA-256 of `data`, 32 bytes.
Bytes sha256(ByteView data);
// `count` bytes from the system's cryptographic random source.
Result<Bytes> random_bytes(std::size_t count);

// --- Hex --------------------------------------------------------------------------------------

// Lower-case, two digits a byte.
std::string hex_encode(ByteView data);
// The exact inverse of hex_encode: an odd length or any character outside 0-9 and a-f is an error.
Result<Bytes> hex_decode(std::string_view text);

} // namespace durak::platform
