#pragma once
// AES-128-CBC, PBKDF2-HMAC-SHA1, SHA-256, SHA-512 and Ed25519 in plain C++, for the browser build,
// where OpenSSL is not at hand; platform/crypto.h uses them there and OpenSSL everywhere else, and
// the tests hold the two to the same results. Inputs are checked by crypto.h's callers: here the
// key is 16 bytes, the IV 16 and the data whole blocks; a seed is 32 bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace durak::platform::portable {

std::vector<std::uint8_t> aes128_cbc(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> input);
std::vector<std::uint8_t> pbkdf2_hmac_sha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                           int iterations, std::size_t length);

std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> sha512(std::span<const std::uint8_t> data);
// RFC 8032's Ed25519: the public key of a 32-byte seed, a signature, and its check (false for a
// key that is on no point, or a signature whose S is not below the group's order).
std::vector<std::uint8_t> ed25519_public_key(std::span<const std::uint8_t> seed);
std::vector<std::uint8_t> ed25519_sign(std::span<const std::uint8_t> seed, std::span<const std::uint8_t> message);
bool ed25519_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> signature);

} // namespace durak::platform::portable
