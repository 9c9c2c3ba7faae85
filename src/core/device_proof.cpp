/*
 * Builds and checks the texts with which a device proves it holds an account's key, and handles
 * the digits of transfer codes. A client gets the nonce's hex from nonce_of and passes it to a
 * command builder, which signs it; device_proof_holds checks the fields on the other side. Both
 * take the signed bytes from device_proof_message, so role, nonce text and nickname must agree.
 * Nothing is kept between calls: tracking which nonces were issued or used is the caller's part.
 */
#include "core/device_proof.h"

#include "core/commands.h"
#include "core/unicode_text.h"

namespace durak::core {

namespace {

struct SignedKey {
    std::string public_key, signature;
};

platform::Result<SignedKey> sign(platform::ByteView seed, DeviceRole role, std::string_view nonce_hex,
                                 std::string_view nickname)
{
    auto public_key = platform::ed25519_public_key(seed);
    if (!public_key)
        return platform::Error{public_key.error()};
    const std::string message = device_proof_message(role, nonce_hex, nickname);
    auto signature = platform::ed25519_sign(seed, platform::bytes_of(message));
    if (!signature)
        return platform::Error{signature.error()};
    return SignedKey{platform::hex_encode(*public_key), platform::hex_encode(*signature)};
}

} // namespace

std::string_view proof_answer_text(ProofAnswer answer)
{
    switch (answer) {
    case ProofAnswer::Ok: return "DeviceProof:ok";
    case ProofAnswer::New: return "DeviceProof:new";
    case ProofAnswer::Taken: return "DeviceProof:taken";
    // Bad shares the final return with values outside the enum. Having no default label lets
    // compilers warn when a new answer lacks a case.
    case ProofAnswer::Bad: break;
    }
    return "DeviceProof:bad";
}

std::optional<ProofAnswer> parse_proof_answer(std::string_view text)
{
    // Compares with proof_answer_text's own output, so each spelling lives in one place; a new
    // answer must join this list or it will not parse.
    for (ProofAnswer answer : {ProofAnswer::Ok, ProofAnswer::New, ProofAnswer::Taken, ProofAnswer::Bad})
        if (text == proof_answer_text(answer))
            return answer;
    return std::nullopt;
}

std::optional<std::string> transfer_code_digits(std::string_view typed)
{
    std::string digits;
    for (char c : typed) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (c != ' ' && c != '-')
            return std::nullopt;
    }
    // Counted after separators are dropped: "012-345 678" gives "012345678", and staying text
    // keeps the leading zero.
    if (digits.size() != kTransferCodeDigits)
        return std::nullopt;
    return digits;
}

std::string transfer_code_shown(std::string_view digits)
{
    std::string shown;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Nine digits get a space before indexes 3 and 6, none at either end, and
        // transfer_code_digits reads the result back.
        if (i > 0 && i % 3 == 0)
            shown.push_back(' ');
        shown.push_back(digits[i]);
    }
    return shown;
}

// Any change to these bytes makes existing signers and verifiers disagree. The nonce enters as
// text, so "AB" and "ab" differ, while "Ivan" and "ivan" sign alike.
std::string device_proof_message(DeviceRole role, std::string_view nonce_hex, std::string_view nickname)
{
    std::string message = "durak device proof 1\n";
    message += role == DeviceRole::Entry ? "entry\n" : "game\n";
    message += nonce_hex;
    message += '\n';
    message += lower_case(nickname);
    return message;
}

std::optional<std::string> nonce_of(std::string_view text)
{
    if (!text.starts_with(kDeviceNoncePrefix))
        return std::nullopt;
    std::string_view hex = text.substr(kDeviceNoncePrefix.size());
    auto bytes = platform::hex_decode(hex);
    if (!bytes || bytes->size() != kDeviceNonceBytes)
        return std::nullopt;
    // The hex is returned as received because the signature covers that text; decoding merely
    // checks that it stands for 32 bytes.
    return std::string(hex);
}

platform::Result<std::string> device_proof_command(platform::ByteView seed, DeviceRole role,
                                                   std::string_view nonce_hex, std::string_view nickname)
{
    auto signed_key = sign(seed, role, nonce_hex, nickname);
    if (!signed_key)
        return platform::Error{signed_key.error()};
    // The nickname is sent in its given case; the verifier lowers it again when it rebuilds the
    // message.
    return command_text(CommandWord::DeviceProof, {nickname, signed_key->public_key, signed_key->signature});
}

platform::Result<std::string> device_transfer_command(platform::ByteView seed, std::string_view nonce_hex,
                                                      std::string_view nickname, std::string_view code_digits)
{
    // The role is fixed, so the signature must be checked with DeviceRole::Entry.
    auto signed_key = sign(seed, DeviceRole::Entry, nonce_hex, nickname);
    if (!signed_key)
        return platform::Error{signed_key.error()};
    return command_text(CommandWord::DeviceTransfer,
                        {nickname, code_digits, signed_key->public_key, signed_key->signature});
}

bool device_proof_holds(DeviceRole role, std::string_view nonce_hex, std::string_view nickname,
                        std::string_view public_key_hex, std::string_view signature_hex)
{
    auto public_key = platform::hex_decode(public_key_hex);
    auto signature = platform::hex_decode(signature_hex);
    if (!public_key || !signature)
        return false;
    const std::string message = device_proof_message(role, nonce_hex, nickname);
    return platform::ed25519_verify(*public_key, platform::bytes_of(message), *signature);
}

} // namespace durak::core
