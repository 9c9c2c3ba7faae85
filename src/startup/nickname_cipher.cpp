/*
 * Turns a nickname into Base64 text for local storage and back, using AES-128 in CBC mode with a
 * key derived from the pass phrase and salt. Both directions call derive_key with the same
 * secrets, so a change to any of them makes names stored earlier unreadable. Text is checked as
 * UTF-8 before encryption and again after decryption, and failures come back as an Error.
 */
#include "startup/nickname_cipher.h"

#include <cstdint>

#include "core/deployment_config.h"
#include "platform/crypto.h"

namespace durak::startup {

using platform::Bytes;
using platform::Error;
using platform::Result;

namespace {

// Part of the stored format: another count derives another key, and existing names would no longer
// decrypt.
constexpr int kRounds = 1000;

Result<Bytes> derive_key(const NicknameSecrets& secrets)
{
    if (secrets.salt.size() != 16 || secrets.iv.size() != platform::kAesBlockSize)
        return Error{"the nickname cipher needs a 16-byte salt and a 16-byte IV"};
    return platform::pbkdf2_hmac_sha1(platform::bytes_of(secrets.pass_phrase), platform::bytes_of(secrets.salt),
                                      kRounds, platform::kAes128KeySize);
}

} // namespace

NicknameSecrets nickname_secrets(const core::DeploymentConfig& config)
{
    return {config.cipher_pass_phrase, config.cipher_salt, config.cipher_iv};
}

bool is_valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code = byte & 0x07;
        } else {
            return false;
        }
        // Written as a subtraction from the size, so a sequence cut off at the end is caught
        // before its missing bytes are read.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits. For C3 A9 the lead gives 0x03, and 0x03 << 6 |
            // 0x29 is 0xE9.
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80
        // decodes to 0, below 0x80, and is refused as overlong; surrogates and values above
        // 0x10FFFF are refused too.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

Result<std::string> encrypt_nickname(std::string_view nickname, const NicknameSecrets& secrets)
{
    if (!is_valid_utf8(nickname))
        return Error{"the nickname is not valid UTF-8"};
    auto key = derive_key(secrets);
    if (!key)
        return Error{key.error()};
    Bytes plain(platform::bytes_of(nickname).begin(), platform::bytes_of(nickname).end());
    // Rounds up to whole blocks and fills with zero bytes: 5 bytes become 16, 16 stay 16 and 17
    // become 32. No length is stored.
    plain.resize((plain.size() + platform::kAesBlockSize - 1) / platform::kAesBlockSize * platform::kAesBlockSize, 0);
    auto cipher = platform::aes128_cbc_encrypt(*key, platform::bytes_of(secrets.iv), plain);
    if (!cipher)
        return Error{cipher.error()};
    return platform::base64_encode(*cipher);
}

Result<std::string> decrypt_nickname(std::string_view stored, const NicknameSecrets& secrets)
{
    auto cipher = platform::base64_decode(stored);
    if (!cipher)
        return Error{"the stored nickname is not Base64"};
    if (cipher->size() % platform::kAesBlockSize != 0)
        return Error{"the stored nickname is not a whole number of cipher blocks"};
    auto key = derive_key(secrets);
    if (!key)
        return Error{key.error()};
    auto plain = platform::aes128_cbc_decrypt(*key, platform::bytes_of(secrets.iv), *cipher);
    if (!plain)
        return Error{plain.error()};
    std::string text = platform::text_of(*plain);
    if (!is_valid_utf8(text))
        return Error{"the stored nickname does not decrypt to UTF-8 text"};
    // Removes the zero padding added by encrypt_nickname. Zero bytes at the end of the nickname
    // itself cannot be told from padding and go as well.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace durak::startup
