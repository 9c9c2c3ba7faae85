/*
 * Gives the client its cryptographic primitives and the text forms of binary data: AES-128-CBC,
 * PBKDF2, Ed25519, SHA-256, random bytes, Base64 and hex. Most functions check sizes first, then
 * hand the work to OpenSSL or to the portable code, and report failure as an Error; signature
 * checks answer false instead. The Ed25519, digest and random functions are written out once per
 * platform, so a change to the behaviour of one branch needs its match in the other. The functions
 * share only constant tables and keep no state between calls.
 */
#include "platform/crypto.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

// A page has no OpenSSL: there the primitives are our own (crypto_portable.h), and the random
// bytes the browser's (getentropy, which emscripten gives crypto.getRandomValues).
#ifdef __EMSCRIPTEN__
#include <unistd.h>

#include "platform/crypto_portable.h"
#else
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

namespace durak::platform {

namespace {

#ifndef __EMSCRIPTEN__
// Lets the early error returns below release the OpenSSL context without a cleanup path of their
// own.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
#endif

enum class Direction { Encrypt, Decrypt };

// Shared by both directions. It adds and strips no padding: the input must already be whole
// blocks, and the output is as long as the input.
Result<Bytes> aes128_cbc(Direction direction, ByteView key, ByteView iv, ByteView input)
{
    const char* what = direction == Direction::Encrypt ? "AES-128-CBC encrypt" : "AES-128-CBC decrypt";
    if (key.size() != kAes128KeySize) {
        return Error{std::string(what) + ": the key must be 16 bytes, not " + std::to_string(key.size())};
    }
    if (iv.size() != kAesBlockSize) {
        return Error{std::string(what) + ": the IV must be 16 bytes, not " + std::to_string(iv.size())};
    }
    // 32 bytes pass; 20 leave a remainder of 4 and are refused. Zero passes too and is answered
    // below.
    if (input.size() % kAesBlockSize != 0) {
        return Error{std::string(what) + ": the input must be a multiple of 16 bytes, not " +
                     std::to_string(input.size())};
    }
    // OpenSSL takes the length as an int, so this check must come before the cast in
    // EVP_CipherUpdate.
    if (input.size() > static_cast<std::size_t>(INT_MAX)) {
        return Error{std::string(what) + ": input too large"};
    }
    // Comes after the key and IV checks, so a wrong key size is reported even when there is
    // nothing to process.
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
    // OpenSSL pads by default. Left on, encrypting 32 bytes would produce 48 and run past the
    // output buffer, which is sized to the input.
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

// Cannot clash with a real value, since those run from 0 to 63.
constexpr std::uint8_t kNotBase64 = 0xff;

// Inverts the alphabet: 'A' becomes 0, 'a' 26, '0' 52 and '/' 63. Bytes outside it, '=' among
// them, keep kNotBase64. The cast to unsigned char keeps a negative char from becoming a huge
// index.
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

// A view, not a copy: the text must outlive the result.
ByteView bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Copies by length, so zero bytes inside the data are kept.
std::string text_of(ByteView bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Result<Bytes> aes128_cbc_encrypt(ByteView key, ByteView iv, ByteView plaintext)
{
    return aes128_cbc(Direction::Encrypt, key, iv, plaintext);
}

// Only sizes are checked. A wrong key gives wrong bytes rather than an Error, and padding inside
// the plaintext is left for the caller to remove.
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
    // OpenSSL takes these three lengths as int, so larger ones are refused before the casts.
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
    // The same for the salt. The byte pointed to is not read, since the size passed is 0.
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
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as a sum because data.size() - 3 would wrap around for inputs shorter than 3 bytes.
    for (; i + 3 <= data.size(); i += 3) {
        // Three bytes form 24 bits, read off as four 6-bit indexes from the top. "Man" is
        // 0x4d616e, which gives 19, 22, 5, 46 and so "TWFu".
        const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 6) & 0x3f]);
        text.push_back(kBase64Alphabet[group & 0x3f]);
    }
    const std::size_t rest = data.size() - i;
    if (rest == 1) {
        // One byte fills the first symbol and 2 bits of the second; the other 4 bits are zero, as
        // base64_decode demands. "M" becomes "TQ==".
        const std::uint32_t group = std::uint32_t{data[i]} << 16;
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3f]);
        text.append("==");
    } else if (rest == 2) {
        // Two bytes fill two symbols and 4 bits of the third, so "Ma" becomes "TWE=".
        const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 6) & 0x3f]);
        text.push_back('=');
    }
    return text;
}

// Strict: padding is required, and white space or a line break is an error. Empty text gives empty
// bytes.
Result<Bytes> base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return Error{"Base64: the length must be a multiple of 4, not " + std::to_string(text.size())};
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // The text is not empty and its length is a multiple of 4, so the index size - 2 is in
        // range. "====" counts as two of padding and then fails at offset 0.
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
        // Each symbol adds 6 bits at the bottom, so four make the 24 bits of three bytes. The
        // reset after each full group leaves only the last quantum's bits for the padding cases
        // below.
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
        // "TQ==" leaves 0x4d0: the low 4 bits are zero and the rest is 0x4d, "M". "TR==" leaves
        // 0x4d1 and is refused.
        if ((group & 0x0f) != 0) {
            return Error{"Base64: stray bits before the padding"};
        }
        data.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (padding == 1) {
        // "TWE=" leaves 0x13584: the low 2 bits are zero, shifting by 10 gives 0x4d and by 2 gives
        // 0x61, "Ma".
        if ((group & 0x03) != 0) {
            return Error{"Base64: stray bits before the padding"};
        }
        data.push_back(static_cast<std::uint8_t>(group >> 10));
        data.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return data;
}

// --- Ed25519 ----------------------------------------------------------------------------------

#ifdef __EMSCRIPTEN__

Result<Ed25519KeyPair> ed25519_generate()
{
    auto seed = random_bytes(kEd25519SeedSize);
    if (!seed)
        return Error{seed.error()};
    // Must run before the seed is moved into the result on the next line.
    Bytes public_key = portable::ed25519_public_key(*seed);
    return Ed25519KeyPair{std::move(*seed), std::move(public_key)};
}

Result<Bytes> ed25519_public_key(ByteView seed)
{
    if (seed.size() != kEd25519SeedSize)
        return Error{"Ed25519: the private key must be 32 bytes, not " + std::to_string(seed.size())};
    return portable::ed25519_public_key(seed);
}

Result<Bytes> ed25519_sign(ByteView seed, ByteView message)
{
    if (seed.size() != kEd25519SeedSize)
        return Error{"Ed25519: the private key must be 32 bytes, not " + std::to_string(seed.size())};
    return portable::ed25519_sign(seed, message);
}

bool ed25519_verify(ByteView public_key, ByteView message, ByteView signature)
{
    return portable::ed25519_verify(public_key, message, signature);
}

// --- Digests and randomness ---------------------------------------------------------------------

Bytes sha256(ByteView data)
{
    return portable::sha256(data);
}

Result<Bytes> random_bytes(std::size_t count)
{
    constexpr std::size_t kMostPerCall = 256;  // getentropy's limit
    Bytes bytes(count);
    // Asks in pieces: 600 bytes take calls of 256, 256 and 88. If one fails, the bytes gathered so
    // far are dropped.
    for (std::size_t done = 0; done < count; done += kMostPerCall) {
        if (getentropy(bytes.data() + done, std::min(kMostPerCall, count - done)) != 0)
            return Error{"random bytes: the browser's random source failed"};
    }
    return bytes;
}

#else

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Returns an empty Key for a seed of the wrong length or one OpenSSL does not accept, so callers
// must test it before use.
Key private_key_of(ByteView seed)
{
    if (seed.size() != kEd25519SeedSize)
        return nullptr;
    return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
}

} // namespace

Result<Ed25519KeyPair> ed25519_generate()
{
    // The random seed is itself the private key; the public key is derived from it, so storing the
    // seed is enough to recover the pair.
    auto seed = random_bytes(kEd25519SeedSize);
    if (!seed)
        return Error{seed.error()};
    auto public_key = ed25519_public_key(*seed);
    if (!public_key)
        return Error{public_key.error()};
    return Ed25519KeyPair{std::move(*seed), std::move(*public_key)};
}

Result<Bytes> ed25519_public_key(ByteView seed)
{
    Key key = private_key_of(seed);
    if (!key)
        return Error{"Ed25519: the private key must be 32 bytes, not " + std::to_string(seed.size())};
    Bytes public_key(kEd25519PublicKeySize);
    // Goes in as the buffer's size and comes back as the number of bytes written, hence the second
    // check.
    std::size_t length = public_key.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &length) != 1 || length != kEd25519PublicKeySize)
        return Error{"Ed25519: cannot derive the public key"};
    return public_key;
}

Result<Bytes> ed25519_sign(ByteView seed, ByteView message)
{
    Key key = private_key_of(seed);
    if (!key)
        return Error{"Ed25519: the private key must be 32 bytes, not " + std::to_string(seed.size())};
    DigestContext context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; OpenSSL refuses to set up if one is
    // given.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Error{"Ed25519: cannot set up the signature"};
    Bytes signature(kEd25519SignatureSize);
    std::size_t length = signature.size();
    // Signs the whole message in one call, since OpenSSL offers no piecewise signing for Ed25519.
    // The same seed and message give the same signature each time.
    if (EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
        length != kEd25519SignatureSize)
        return Error{"Ed25519: signing failed"};
    return signature;
}

// A malformed key, a wrong size, a setup failure and a signature that does not match all give
// false, so the caller cannot tell them apart.
bool ed25519_verify(ByteView public_key, ByteView message, ByteView signature)
{
    if (public_key.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
    if (!key)
        return false;
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Compare with 1 exactly: OpenSSL can report an error with a negative value, which a plain
    // truth test would take as a valid signature.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

// --- Digests and randomness ---------------------------------------------------------------------

Bytes sha256(ByteView data)
{
    Bytes digest(32);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32)
        digest.assign(32, 0);  // cannot happen with OpenSSL's built-in digest; never a half result
    return digest;
}

Result<Bytes> random_bytes(std::size_t count)
{
    if (count > static_cast<std::size_t>(INT_MAX))
        return Error{"random bytes: too many asked for"};
    Bytes bytes(count);
    // Zero bytes skip the call, as an empty vector may have a null data pointer.
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        return Error{"random bytes: the system's random source failed"};
    return bytes;
}

#endif

// --- Hex --------------------------------------------------------------------------------------

std::string hex_encode(ByteView data)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 2);
    for (std::uint8_t byte : data) {
        // High half first: 0x4f gives digits 4 and 15, so "4f".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

// Accepts only what hex_encode writes, lower case included, so each byte string has exactly one
// accepted text. Empty text gives empty bytes.
Result<Bytes> hex_decode(std::string_view text)
{
    if (text.size() % 2 != 0)
        return Error{"hex: an odd number of digits"};
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // The even length checked above keeps i + 1 in range.
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return Error{"hex: a character that is not a lower-case hex digit"};
        // "4f" gives 4 << 4 | 15, which is 79.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

} // namespace durak::platform
