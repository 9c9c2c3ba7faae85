/*
 * Checks AES-128-CBC, PBKDF2-HMAC-SHA1, Base64, Ed25519, hex and SHA-256 against published
 * vectors, then against malformed input that must be refused. Functions that can fail hand back a
 * Result, so the tests usually assert it before dereferencing; the portable functions return their
 * bytes directly and are compared as they come. The portable implementations are held to the main
 * ones, on inputs drawn from generators with fixed seeds, so a failing round can be repeated. The
 * Ed25519 vectors serve both implementations, which ties the comparison to known answers as well
 * as to mutual agreement.
 */
#include "platform/crypto.h"
#include "platform/crypto_portable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace durak::platform {
namespace {

// Meant for the literals in this test: a last odd digit is ignored ("abc" gives the single byte
// 0xab), and stoi throws on a pair that does not start with a digit. Tests of strict parsing use
// hex_decode instead.
Bytes from_hex(std::string_view hex)
{
    Bytes bytes;
    // Written as i + 1 < size() because size() - 1 would wrap round to a huge value for an empty
    // string.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// NIST SP 800-38A, F.2.1 and F.2.2: CBC-AES128, four chained blocks.
const Bytes kNistKey = from_hex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kNistIv = from_hex("000102030405060708090a0b0c0d0e0f");
// The adjacent literals join into one string of 128 digits, one source line per 16-byte block.
// Block n here pairs with block n of kNistCipher, which the single-block test below relies on.
const Bytes kNistPlain = from_hex("6bc1bee22e409f96e93d7e117393172a"
                                  "ae2d8a571e03ac9c9eb76fac45af8e51"
                                  "30c81c46a35ce411e5fbc1191a0a52ef"
                                  "f69f2445df4f9b17ad2b417be66c3710");
const Bytes kNistCipher = from_hex("7649abac8119b246cee98e9b12e9197d"
                                   "5086cb9b507219ee95db113a917678b2"
                                   "73bed6b8e3c1743b7116e69e22229516"
                                   "3ff1caa1681fac09120eca307586e1a7");

TEST(Aes128Cbc, EncryptsAndDecryptsTheNistVectors)
{
    // ASSERT leaves the test on an error, so *cipher is not read from a Result that holds no
    // value; an EXPECT would carry on into the dereference.
    Result<Bytes> cipher = aes128_cbc_encrypt(kNistKey, kNistIv, kNistPlain);
    ASSERT_TRUE(cipher) << cipher.error();
    EXPECT_EQ(*cipher, kNistCipher);

    // Decrypts the published cipher text rather than the output above, so that matching mistakes
    // in both directions cannot cancel out.
    Result<Bytes> plain = aes128_cbc_decrypt(kNistKey, kNistIv, kNistCipher);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(*plain, kNistPlain);
}

TEST(Aes128Cbc, AddsAndStripsNoPadding)
{
    // A single block stays a single block both ways: no padding block is appended on encryption,
    // and decryption does not try to interpret the last bytes as padding.
    const ByteView first_block = ByteView(kNistPlain).first(16);
    // In CBC the first cipher block depends on the key, the IV and the first plain block alone, so
    // encrypting that block by itself must give the first 16 bytes of the four-block result.
    Result<Bytes> cipher = aes128_cbc_encrypt(kNistKey, kNistIv, first_block);
    ASSERT_TRUE(cipher) << cipher.error();
    EXPECT_EQ(*cipher, Bytes(kNistCipher.begin(), kNistCipher.begin() + 16));

    // The decrypted content does not matter here. Code that stripped PKCS#7 padding would fail or
    // return fewer than 16 bytes, so a full block coming back shows that nothing was interpreted.
    const Bytes zeros(16, 0);
    Result<Bytes> decrypted = aes128_cbc_decrypt(kNistKey, kNistIv, zeros);
    ASSERT_TRUE(decrypted) << decrypted.error();
    EXPECT_EQ(decrypted->size(), 16u);

    // Zero blocks is a valid multiple of 16: it succeeds and stays empty, where a padding cipher
    // would return one whole block.
    Result<Bytes> empty = aes128_cbc_encrypt(kNistKey, kNistIv, {});
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->empty());
}

TEST(Aes128Cbc, RefusesWrongSizes)
{
    struct Case {
        const char* name;
        std::size_t key;
        std::size_t iv;
        std::size_t input;
    };
    // Each case breaks one size and keeps the other two at 16, so a refusal can be put down to
    // that size. The 32-byte key would suit AES-256 and still has to be refused rather than cut
    // down.
    const Case cases[] = {
        {"input of 1 byte", 16, 16, 1},   {"input of 15 bytes", 16, 16, 15}, {"input of 17 bytes", 16, 16, 17},
        {"key of 15 bytes", 15, 16, 16},  {"key of 32 bytes", 32, 16, 16},   {"empty key", 0, 16, 16},
        {"IV of 8 bytes", 16, 8, 16},     {"IV of 17 bytes", 16, 17, 16},
    };
    for (const Case& c : cases) {
        // The parentheses matter: they mean count and fill value, while braces would build a
        // two-byte list.
        const Bytes key(c.key, 1), iv(c.iv, 2), input(c.input, 3);
        Result<Bytes> encrypted = aes128_cbc_encrypt(key, iv, input);
        EXPECT_FALSE(encrypted) << c.name;
        Result<Bytes> decrypted = aes128_cbc_decrypt(key, iv, input);
        EXPECT_FALSE(decrypted) << c.name;
    }
}

TEST(Pbkdf2HmacSha1, DerivesTheRfc6070Vectors)
{
    // The 16 777 216-iteration vector is left out: it only exercises the loop count and takes
    // seconds.
    struct Case {
        // std::string keeps its length, so the case with NUL bytes inside reaches the function
        // whole. That case also needs the s suffix on its literals; a plain literal would end at
        // the first NUL.
        std::string password;
        std::string salt;
        int iterations;
        std::string expected_hex;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {"pass\0word"s, "sa\0lt"s, 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases) {
        // The expected text also sets the requested length: 40 digits ask for 20 bytes, exactly
        // one SHA-1 digest. The 50-digit case asks for 25, which needs a second derived block cut
        // to 5 bytes, and the 32-digit case cuts the first block to 16.
        const Bytes expected = from_hex(c.expected_hex);
        Result<Bytes> key = pbkdf2_hmac_sha1(bytes_of(c.password), bytes_of(c.salt), c.iterations, expected.size());
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(*key, expected) << c.password << " / " << c.iterations;
    }
}

TEST(Pbkdf2HmacSha1, RefusesNoIterationsAndNoOutput)
{
    Result<Bytes> no_iterations = pbkdf2_hmac_sha1(bytes_of("password"), bytes_of("salt"), 0, 16);
    EXPECT_FALSE(no_iterations);
    // The count is signed, so it has to be checked before any conversion to unsigned, which would
    // turn -1 into an enormous loop.
    Result<Bytes> negative = pbkdf2_hmac_sha1(bytes_of("password"), bytes_of("salt"), -1, 16);
    EXPECT_FALSE(negative);
    Result<Bytes> no_output = pbkdf2_hmac_sha1(bytes_of("password"), bytes_of("salt"), 1, 0);
    EXPECT_FALSE(no_output);
    // An empty password or salt is unusual but well defined.
    Result<Bytes> empty = pbkdf2_hmac_sha1({}, {}, 1, 16);
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->size(), 16u);
}

TEST(Base64, EncodesAndDecodesTheRfc4648Vectors)
{
    // The lengths run from 0 to 6 and so meet each remainder modulo 3 twice or more: remainder 1
    // ends in "==", remainder 2 in "=", remainder 0 in no padding.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
        Result<Bytes> decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded) << encoded << ": " << decoded.error();
        EXPECT_EQ(text_of(*decoded), plain);
    }
}

TEST(Base64, RoundTripsEveryByteValueAndUsesTheStandardAlphabet)
{
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    // Drop 0, 1 and 2 bytes from the end so that every padding length is round-tripped.
    for (std::size_t cut = 0; cut < 3; ++cut) {
        // 256 bytes leave remainder 1 and end in "==", 255 leave none, and 254 leave 2 and end in
        // "=". The uncut round is the one that holds all 256 values.
        const ByteView data = ByteView(all).first(all.size() - cut);
        const std::string text = base64_encode(data);
        for (char c : text) {
            // isalnum is undefined for negative values other than EOF, and char may be signed,
            // hence the cast.
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=') << c;
        }
        Result<Bytes> decoded = base64_decode(text);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, Bytes(data.begin(), data.end()));
    }
    // The bits of fb ff split into 111110, 111111 and 1111 filled up with 00, that is 62, 63 and
    // 60: '+', '/' and '8'. This pins the two symbols in which the URL-safe alphabet differs.
    EXPECT_EQ(base64_encode(from_hex("fbff")), "+/8=");
}

TEST(Base64, RefusesWhatTheEncoderWouldNotProduce)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the text after the embedded NUL; without it the case would shrink to
    // "Zm" and repeat the missing padding one. In the stray-bits cases the last symbol carries
    // bits that belong to no byte: 'h' is 33, 100001, whose low four bits should be zero as in 'g'
    // (32), and '9' is 61, 111101, whose low two should be zero as in '8' (60).
    const std::pair<const char*, std::string_view> cases[] = {
        {"missing padding", "Zg"},
        {"short padding", "Zg="},
        {"a lone symbol", "Z"},
        {"too much padding", "Z==="},
        {"only padding", "===="},
        {"padding in the middle", "Zg==Zm9v"},
        {"padding before a symbol", "Zm=v"},
        {"URL-safe alphabet", "Zm9-"},
        {"URL-safe alphabet", "Zm9_"},
        {"trailing newline", "Zm9v\n"},
        {"line break inside", "Zm9v\nYmFy"},
        {"leading space", " Zm9v"},
        {"space inside", "Zm9v YmFy"},
        {"tab inside", "Zm\t9v"},
        {"embedded NUL", "Zm\0v"sv},
        {"byte above ASCII", "Zm9\xd0"},
        {"stray bits before ==", "Zh=="},
        {"stray bits before =", "Zm9="},
    };
    for (const auto& [name, text] : cases) {
        Result<Bytes> decoded = base64_decode(text);
        EXPECT_FALSE(decoded) << name;
    }
}

} // namespace
} // namespace durak::platform

// The browser build's own AES and PBKDF2 against OpenSSL's, on inputs of every shape the cipher
// of the stored nickname uses and beyond: one key, IV and text after another from a fixed seed.
TEST(PortableCrypto, AgreesWithOpenSslOnEveryInput)
{
    // The standard fixes mt19937's sequence, so the seed gives the same inputs everywhere. Adding,
    // removing or reordering a draw changes the inputs that follow it.
    std::mt19937 random(2027);
    auto bytes = [&](std::size_t count) {
        durak::platform::Bytes out(count);
        for (auto& byte : out)
            byte = static_cast<std::uint8_t>(random());
        return out;
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const auto key = bytes(16);
        const auto iv = bytes(16);
        // One to seven whole blocks, 16 to 112 bytes, since the cipher takes no partial block.
        const auto text = bytes(16 * static_cast<std::size_t>(round % 7 + 1));
        const auto cipher = durak::platform::aes128_cbc_encrypt(key, iv, text);
        ASSERT_TRUE(cipher);
        // The first argument picks the direction: true encrypts, false decrypts.
        EXPECT_EQ(durak::platform::portable::aes128_cbc(true, key, iv, text), *cipher);
        EXPECT_EQ(durak::platform::portable::aes128_cbc(false, key, iv, *cipher), text);

        // Grows from 0 to 117 bytes. From round 22 (66 bytes) it exceeds SHA-1's 64-byte block,
        // where HMAC hashes the key first, a separate path in the code.
        const auto password = bytes(static_cast<std::size_t>(round * 3));  // empty, and above a block
        const auto salt = bytes(static_cast<std::size_t>(round % 5 * 4));
        // Evaluates as 1 + ((round % 4) * 50), so the counts are 1, 51, 101 and 151.
        const int iterations = 1 + round % 4 * 50;
        // Runs from 1 to 79 bytes. Round 10 asks for 21, the first length past a 20-byte digest,
        // and the last rounds need four derived blocks.
        const std::size_t length = 1 + static_cast<std::size_t>(round) * 2;  // within and past one digest
        const auto derived = durak::platform::pbkdf2_hmac_sha1(password, salt, iterations, length);
        ASSERT_TRUE(derived);
        EXPECT_EQ(durak::platform::portable::pbkdf2_hmac_sha1(password, salt, iterations, length), *derived);
    }
}

namespace durak::platform {
namespace {

// RFC 8032, section 7.1, test 1 (the empty message) and test 2 (one byte).
struct Ed25519Vector {
    // The fields are lowercase hex, because hex_encode's output is compared with them as text.
    const char* seed;
    const char* public_key;
    const char* message;
    const char* signature;
};
const Ed25519Vector kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
};

TEST(Ed25519, SignsAndVerifiesTheRfcVectors)
{
    for (const auto& v : kRfc8032) {
        const Bytes seed = *hex_decode(v.seed), message = *hex_decode(v.message);
        auto public_key = ed25519_public_key(seed);
        ASSERT_TRUE(public_key) << public_key.error();
        EXPECT_EQ(hex_encode(*public_key), v.public_key);
        auto signature = ed25519_sign(seed, message);
        ASSERT_TRUE(signature) << signature.error();
        EXPECT_EQ(hex_encode(*signature), v.signature);
        EXPECT_TRUE(ed25519_verify(*public_key, message, *signature));
    }
}

TEST(Ed25519, RefusesAnyChangeOfKeyMessageOrSignature)
{
    auto pair = ed25519_generate();
    ASSERT_TRUE(pair) << pair.error();
    auto other = ed25519_generate();
    ASSERT_TRUE(other);
    EXPECT_NE(pair->seed, other->seed) << "each pair is fresh";
    const Bytes message = Bytes{'n', 'o', 'n', 'c', 'e'};
    const Bytes signature = *ed25519_sign(pair->seed, message);
    // The untouched key, message and signature must verify first; otherwise a verifier that
    // refused everything would pass the checks below.
    ASSERT_TRUE(ed25519_verify(pair->public_key, message, signature));

    Bytes flipped = signature;
    flipped[10] ^= 1;
    Bytes longer = message;
    longer.push_back('!');
    EXPECT_FALSE(ed25519_verify(other->public_key, message, signature)) << "another device's key";
    EXPECT_FALSE(ed25519_verify(pair->public_key, longer, signature)) << "another message";
    EXPECT_FALSE(ed25519_verify(pair->public_key, message, flipped)) << "a changed signature";
    // Verification returns a plain yes or no, so a wrong size counts as a failed check, while
    // signing reports a short seed through its Result.
    EXPECT_FALSE(ed25519_verify(pair->public_key, message, ByteView(signature).first(63))) << "a short signature";
    EXPECT_FALSE(ed25519_verify(ByteView(pair->public_key).first(31), message, signature)) << "a short key";
    EXPECT_FALSE(ed25519_sign(ByteView(pair->seed).first(16), message)) << "a short seed";
}

TEST(Hex, DecodesOnlyWhatItEncodes)
{
    const Bytes bytes{0x00, 0x7f, 0x80, 0xff};
    EXPECT_EQ(hex_encode(bytes), "007f80ff");
    EXPECT_EQ(*hex_decode("007f80ff"), bytes);
    // Covers an odd length, a letter outside hex, upper case, which hex_encode does not write, and
    // a space at either end.
    for (const char* bad : {"0", "0g", "7F", " 00", "00 "})
        EXPECT_FALSE(hex_decode(bad)) << bad;
    EXPECT_TRUE(hex_decode("")->empty());
}

TEST(Sha256, DigestsTheFipsExample)
{
    EXPECT_EQ(hex_encode(sha256(bytes_of("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The browser build's own Ed25519 and SHA-256: the RFC's vectors, then OpenSSL's keys, signatures
// and digests on seeds and messages of every length up to past two SHA-512 blocks, and both refuse
// the same forgeries (a changed bit, S pushed past the group's order, a key on no point).
TEST(PortableCrypto, Ed25519AndSha256AgreeWithOpenSsl)
{
    for (const auto& v : kRfc8032) {
        const Bytes seed = *hex_decode(v.seed), message = *hex_decode(v.message);
        EXPECT_EQ(hex_encode(portable::ed25519_public_key(seed)), v.public_key);
        EXPECT_EQ(hex_encode(portable::ed25519_sign(seed, message)), v.signature);
    }
    std::mt19937 random(8032);
    auto bytes = [&](std::size_t count) {
        Bytes out(count);
        for (auto& byte : out)
            byte = static_cast<std::uint8_t>(random());
        return out;
    };
    // L, the group's order, little-endian: S + L is the same scalar, and a forgery.
    const Bytes order = *hex_decode("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    // Steps through 24 lengths, 0 to 299. With the seed or the prefix hashed in front, they fall
    // at varied offsets within SHA-512's 128-byte blocks.
    for (std::size_t length = 0; length <= 300; length += 13) {
        SCOPED_TRACE(length);
        const Bytes seed = bytes(32), message = bytes(length);
        EXPECT_EQ(portable::sha256(message), sha256(message));
        const Bytes public_key = *ed25519_public_key(seed);
        // Asserted rather than expected, since the checks below reuse this key for both
        // implementations.
        ASSERT_EQ(portable::ed25519_public_key(seed), public_key);
        const Bytes signature = *ed25519_sign(seed, message);
        ASSERT_EQ(portable::ed25519_sign(seed, message), signature);
        EXPECT_TRUE(portable::ed25519_verify(public_key, message, signature));

        Bytes flipped = signature;
        // The changed bit moves with the length: 13 flips bit 5 of byte 13, in the signature's
        // first half, and 39 flips bit 7 of byte 39, in S.
        flipped[length % 64] ^= static_cast<std::uint8_t>(1u << (length % 8));
        Bytes past_order = signature;
        unsigned carry = 0;
        // Adds the order to S, the signature's last 32 bytes, from the lowest byte up. For example
        // 0xff + 0xed gives 0x1ec: 0xec is stored and 1 is carried. A valid S is below the order,
        // so the sum still fits in 32 bytes and no carry is lost at the end.
        for (std::size_t i = 0; i < 32; ++i) {
            const unsigned sum = past_order[32 + i] + order[i] + carry;
            past_order[32 + i] = static_cast<std::uint8_t>(sum);
            carry = sum >> 8;
        }
        Bytes off_curve = public_key;
        off_curve[0] ^= 1;  // about half of all encodings are on no point; either way the check fails
        // Each forgery changes one thing and keeps the rest valid, and both implementations must
        // refuse it, so neither accepts what the other turns down.
        for (const auto& [key, sig] : {std::pair{public_key, flipped}, std::pair{public_key, past_order},
                                       std::pair{off_curve, signature}}) {
            EXPECT_FALSE(ed25519_verify(key, message, sig));
            EXPECT_FALSE(portable::ed25519_verify(key, message, sig));
        }
    }
}

} // namespace
} // namespace durak::platform
