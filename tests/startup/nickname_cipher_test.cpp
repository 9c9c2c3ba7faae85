// The stored nickname's cipher: its exact stored form under the deployment's values (answers
// computed once with `openssl kdf` / `openssl enc -aes-128-cbc -nopad`), the block lengths, the
// round trip of Cyrillic names, and what it refuses without naming a secret.

#include <gtest/gtest.h>

#include <string>

#include "core/deployment_config.h"
#include "platform/crypto.h"
#include "startup/nickname_cipher.h"

using namespace durak;
using startup::decrypt_nickname;
using startup::encrypt_nickname;
using startup::NicknameSecrets;

namespace {

const core::DeploymentConfig kDefaults;

NicknameSecrets defaults() { return startup::nickname_secrets(kDefaults); }

} // namespace

TEST(NicknameCipher, StoredFormIsFixedByTheConfiguredValues)
{
    // Key = PBKDF2-HMAC-SHA1(pass phrase, salt, 1000, 16) = 59a627cd8a58e574abe93ccedaae3b6c.
    struct Case {
        std::string nickname;
        std::size_t bytes;
        std::string stored;
    };
    const Case cases[] = {
        {"Вася", 8, "jFF2uGW12X7L3XTE8ykPFw=="},                                 // padded to one block
        {"abcdefghijklmnop", 16, "7/8Fv2yHw8EjG1/9X1Mrqg=="},                    // one block, no padding
        {"abcdefghijklmnopq", 17, "7/8Fv2yHw8EjG1/9X1MrqsWrowoHUz+URWu3IR/AuoU="}, // two blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nickname);
        ASSERT_EQ(c.nickname.size(), c.bytes);
        auto stored = encrypt_nickname(c.nickname, defaults());
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_EQ(*stored, c.stored);
        EXPECT_EQ(stored->size(), c.bytes <= 16 ? 24u : 44u);
        auto back = decrypt_nickname(c.stored, defaults());
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, c.nickname);
    }
}

TEST(NicknameCipher, OtherDeploymentValuesGiveAnotherStoredForm)
{
    const NicknameSecrets other{"OtherPass12345", "0123456789abcdef", "fedcba9876543210"};
    auto stored = encrypt_nickname("Вася", other);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "eQFku0uIkMaYrUUSCvBA7Q==");
    EXPECT_EQ(*decrypt_nickname(*stored, other), "Вася");
    // The values that wrote a nickname are the ones that read it.
    auto wrong = decrypt_nickname(*stored, defaults());
    EXPECT_TRUE(!wrong || *wrong != "Вася");
}

TEST(NicknameCipher, CyrillicAndMixedNicknamesComeBackExactly)
{
    for (std::string nickname : {"Ёжик", "Пётр Великий", "Дурак_2024", "z", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"}) {
        SCOPED_TRACE(nickname);
        auto stored = encrypt_nickname(nickname, defaults());
        ASSERT_TRUE(stored);
        EXPECT_EQ(platform::base64_decode(*stored)->size() % 16, 0u);
        auto back = decrypt_nickname(*stored, defaults());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, nickname);
    }
}

TEST(NicknameCipher, RefusesWhatCannotBeAStoredNicknameWithoutNamingASecret)
{
    struct Case {
        const char* what;
        std::string stored;
        NicknameSecrets secrets;
    };
    const Case cases[] = {
        {"not Base64", "Вася", defaults()},
        {"Base64 with stray characters", "jFF2uGW12X7L3XTE8ykPFw==\n", defaults()},
        {"not whole blocks", "YWJj", defaults()},
        // Sixteen bytes FF FE … encrypted under the default key: they decrypt, but are not UTF-8.
        {"decrypts to bytes that are not UTF-8", "pcg69XxmNU3yluo33uKtbg==", defaults()},
        {"a salt that is not 16 bytes", "jFF2uGW12X7L3XTE8ykPFw==", {kDefaults.cipher_pass_phrase, "short", kDefaults.cipher_iv}},
        {"an IV that is not 16 bytes", "jFF2uGW12X7L3XTE8ykPFw==", {kDefaults.cipher_pass_phrase, kDefaults.cipher_salt, "iv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = decrypt_nickname(c.stored, c.secrets);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().find(kDefaults.cipher_pass_phrase), std::string::npos);
        EXPECT_EQ(result.error().find(kDefaults.cipher_salt), std::string::npos);
        EXPECT_EQ(result.error().find(kDefaults.cipher_iv), std::string::npos);
    }
    EXPECT_FALSE(encrypt_nickname("\xff\xfe", defaults())) << "a nickname that could never be read back";
}

TEST(NicknameCipher, Utf8CheckFollowsTheStandard)
{
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},           {"abc", true},          {"Ж", true},           {"€", true},
        {"\xF0\x9F\x83\x8F", true},                   // a playing card, four bytes
        {"\xD0", false},                              // cut short
        {"\xC0\xAF", false},                          // overlong '/'
        {"\xED\xA0\x80", false},                      // a surrogate
        {"\xF4\x90\x80\x80", false},                  // past U+10FFFF
        {"\x80", false},                              // a lone continuation byte
        {std::string("a\0b", 3), true},               // NUL is a character like any other
    };
    for (const Case& c : cases)
        EXPECT_EQ(startup::is_valid_utf8(c.text), c.valid) << c.text;
}
