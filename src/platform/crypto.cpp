#include "platform/crypto.h"

#include <array>
#include <climits>
#include <memory>

// A page has no OpenSSL: there the two primitives are our own (crypto_portable.h).
#ifdef __EMSCRIPTEN__
#include "platform/crypto_portable.h"
#else
#include <openssl/evp.h>
#endif

namespace durak::platform {

namespace {

#ifndef __EMSCRIPTEN__
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
#endif

enum class Direction { Encrypt, Decrypt };

Result<Bytes> aes128_cbc(Direction direction, ByteView key, ByteView iv, ByteView input)
{
    const char* what = direction == Direction::Encrypt ? "AES-128-CBC encrypt" : "AES-128-CBC decrypt";
    if (key.size() != kAes128KeySize) {
        return Error{std::string(what) + ": the key must be 16 bytes, not " + std::to_string(key.size())};
    }
    if (iv.size() != kAesBlockSize) {
        return Error{std::string(what) + ": the IV must be 16 bytes, not " + std::to_string(iv.size())};
    }
    if (input.size() % kAesBlockSize != 0) {
        return Error{std::string(what) + ": the input must be a multiple of 16 bytes, not " +
                     std::to_string(input.size())};
    }
    if (input.size() > static_cast<std::size_t>(INT_MAX)) {
        return Error{std::string(what) + ": input too large"};
    }
    if (input.empty()) {
        return Bytes{};
    }
#ifdef __EMSCRIPTEN__
    return portable::aes128_cbc(direction == Direction::Encrypt, key, iv, input);
#else
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        return Error{std::string(what) + ": out of memory"};
    }
    const int encrypt = direction == Direction::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        return Error{std::string(what) + ": cannot set up the cipher"};
    }
    Bytes output(input.size());
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size())) != 1) {
        return Error{std::string(what) + ": cipher failed"};
    }
    // Without padding and with whole blocks, the final step has nothing left to emit; it still
    // checks that no partial block is pending.
    int final_written = 0;
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &final_written) != 1 ||
        static_cast<std::size_t>(written + final_written) != input.size()) {
        return Error{std::string(what) + ": cipher failed"};
    }
    return output;
#endif
}

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kNotBase64 = 0xff;

constexpr std::array<std::uint8_t, 256> make_base64_values()
{
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotBase64);
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) {
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> kBase64Values = make_base64_values();

} // namespace

ByteView bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(ByteView bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Result<Bytes> aes128_cbc_encrypt(ByteView key, ByteView iv, ByteView plaintext)
{
    return aes128_cbc(Direction::Encrypt, key, iv, plaintext);
}

Result<Bytes> aes128_cbc_decrypt(ByteView key, ByteView iv, ByteView ciphertext)
{
    return aes128_cbc(Direction::Decrypt, key, iv, ciphertext);
}

Result<Bytes> pbkdf2_hmac_sha1(ByteView password, ByteView salt, int iterations, std::size_t length)
{
    if (iterations < 1) {
        return Error{"PBKDF2: at least one iteration is needed, not " + std::to_string(iterations)};
    }
    if (length < 1) {
        return Error{"PBKDF2: the output length must be at least 1"};
    }
    if (length > static_cast<std::size_t>(INT_MAX) || password.size() > static_cast<std::size_t>(INT_MAX) ||
        salt.size() > static_cast<std::size_t>(INT_MAX)) {
        return Error{"PBKDF2: input or output too large"};
    }
#ifdef __EMSCRIPTEN__
    return portable::pbkdf2_hmac_sha1(password, salt, iterations, length);
#else
    Bytes output(length);
    // OpenSSL wants a non-null pointer even for an empty password.
    static const char kEmpty = '\0';
    const char* password_data = password.empty() ? &kEmpty : reinterpret_cast<const char*>(password.data());
    static const unsigned char kEmptySalt = 0;
    const unsigned char* salt_data = salt.empty() ? &kEmptySalt : salt.data();
    if (PKCS5_PBKDF2_HMAC(password_data, static_cast<int>(password.size()), salt_data, static_cast<int>(salt.size()),
                          iterations, EVP_sha1(), static_cast<int>(length), output.data()) != 1) {
        return Error{"PBKDF2: derivation failed"};
    }
    return output;
#endif
}

std::string base64_encode(ByteView data)
{
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 6) & 0x3f]);
        text.push_back(kBase64Alphabet[group & 0x3f]);
    }
    const std::size_t rest = data.size() - i;
    if (rest == 1) {
        const std::uint32_t group = std::uint32_t{data[i]} << 16;
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3f]);
        text.append("==");
    } else if (rest == 2) {
        const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 6) & 0x3f]);
        text.push_back('=');
    }
    return text;
}

Result<Bytes> base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return Error{"Base64: the length must be a multiple of 4, not " + std::to_string(text.size())};
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    const std::size_t symbols = text.size() - padding;

    Bytes data;
    data.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        const std::uint8_t value = kBase64Values[static_cast<unsigned char>(text[i])];
        if (value == kNotBase64) {
            // '=' lands here too when it is anywhere but the last two places.
            return Error{"Base64: invalid character at offset " + std::to_string(i)};
        }
        group = (group << 6) | value;
        if (i % 4 == 3) {
            data.push_back(static_cast<std::uint8_t>(group >> 16));
            data.push_back(static_cast<std::uint8_t>(group >> 8));
            data.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    // The last quantum: 2 symbols carry one byte plus 4 unused bits, 3 symbols two bytes plus 2.
    // The unused bits must be zero, or two different texts would decode to the same bytes.
    if (padding == 2) {
        if ((group & 0x0f) != 0) {
            return Error{"Base64: stray bits before the padding"};
        }
        data.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (padding == 1) {
        if ((group & 0x03) != 0) {
            return Error{"Base64: stray bits before the padding"};
        }
        data.push_back(static_cast<std::uint8_t>(group >> 10));
        data.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return data;
}

} // namespace durak::platform
