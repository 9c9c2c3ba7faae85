#pragma once
// The stored nickname's cipher. The nickname's UTF-8 bytes, padded with zero bytes to a whole
// number of 16-byte blocks (nothing is added when they already fill whole blocks), are encrypted
// with AES-128 in CBC mode and stored as standard Base64 with '=' padding. The key is PBKDF2 with
// HMAC-SHA1 over the pass phrase and the salt, 1000 rounds, 16 bytes; the IV is the same for every
// nickname. Decryption reads all the decrypted bytes as UTF-8 and then drops every trailing NUL.
//
// The pass phrase, salt and IV are deployment secrets (DeploymentConfig): the values that wrote a
// stored nickname must be the ones that read it. Nothing here logs, and no error names a secret.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace durak::core {
struct DeploymentConfig;
}

namespace durak::startup {

// Borrowed for the length of a call. The salt and the IV are 16 bytes each.
struct NicknameSecrets {
    std::string_view pass_phrase;
    std::string_view salt;
    std::string_view iv;
};

// The deployment's cipher values; they borrow from `config`.
NicknameSecrets nickname_secrets(const core::DeploymentConfig& config);

// The stored form of a nickname; an error when the nickname is not valid UTF-8 (it could not be
// read back) or the salt or IV is not 16 bytes.
platform::Result<std::string> encrypt_nickname(std::string_view nickname, const NicknameSecrets& secrets);

// The nickname back from its stored form; an error when the text is not Base64 of whole blocks,
// the decrypted bytes are not UTF-8 (a wrong key gives such bytes), or the salt or IV is not 16 bytes.
platform::Result<std::string> decrypt_nickname(std::string_view stored, const NicknameSecrets& secrets);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view text);

} // namespace durak::startup
