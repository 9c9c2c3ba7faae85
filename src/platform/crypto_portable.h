#pragma once
// AES-128-CBC and PBKDF2-HMAC-SHA1 in plain C++, for the browser build, where OpenSSL is not at
// hand; platform/crypto.h uses them there and OpenSSL everywhere else, and the tests hold the two to
// the same results. Inputs are checked by crypto.h's callers: here the key is 16 bytes, the IV 16
// and the data whole blocks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace durak::platform::portable {

std::vector<std::uint8_t> aes128_cbc(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> input);
std::vector<std::uint8_t> pbkdf2_hmac_sha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                           int iterations, std::size_t length);

} // namespace durak::platform::portable
