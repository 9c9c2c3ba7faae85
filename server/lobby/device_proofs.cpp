/*
 * Ties a connection to a device key and makes the codes that move an account to another device.
 * issue_nonce stores a nonce, check_signature spends it, and check then asks the store about the
 * nickname and records the outcome in m_proven, which proves_new reads later. The transfer code
 * functions keep no state.
 */
#include "server/lobby/device_proofs.h"

#include "platform/crypto.h"

namespace durak::server {

using core::ProofAnswer;

platform::Result<std::string> DeviceProofs::issue_nonce()
{
    auto bytes = platform::random_bytes(core::kDeviceNonceBytes);
    if (!bytes)
        return platform::Error{bytes.error()};
    m_nonce = platform::hex_encode(*bytes);
    return std::string(core::kDeviceNoncePrefix) + m_nonce;
}

bool DeviceProofs::check_signature(core::DeviceRole role, std::string_view name, std::string_view public_key,
                                   std::string_view signature, std::string& why)
{
    // Taken out before the first return, so a failed verification spends it too and a second call
    // stops at the empty test.
    const std::string nonce = std::exchange(m_nonce, {});
    if (nonce.empty()) {
        why = "no nonce was asked for, or it was used already";
        return false;
    }
    if (!core::device_proof_holds(role, nonce, name, public_key, signature)) {
        why = "the signature does not verify";
        return false;
    }
    return true;
}

ProofAnswer DeviceProofs::check(AccountStore& store, core::DeviceRole role, std::string_view name,
                                std::string_view public_key, std::string_view signature, std::string& why)
{
    if (!check_signature(role, name, public_key, signature, why))
        return ProofAnswer::Bad;
    auto key = nickname_key(name);
    if (!key) {
        why = "the nickname is not valid UTF-8";
        return ProofAnswer::Bad;
    }
    auto account = store.find_account(name);
    if (!account) {
        why = "the store could not look the nickname up";
        return ProofAnswer::Bad;
    }
    // The outer result says whether the store answered, the inner one whether the account exists.
    // For a free nickname nothing is claimed in the store yet.
    if (!*account) {
        m_proven = ProvenDevice{*key, std::string(public_key), std::nullopt};
        return ProofAnswer::New;
    }
    // Must follow the signature check, since this call can bind the key to an account that has
    // none.
    auto held = store.claim_device_key(**account, public_key);
    if (!held) {
        why = "the store could not read the account's key";
        return ProofAnswer::Bad;
    }
    if (!*held) {
        why = "another device holds the account";
        return ProofAnswer::Taken;
    }
    m_proven = ProvenDevice{*key, std::string(public_key), **account};
    return ProofAnswer::Ok;
}

bool DeviceProofs::proves_new(std::string_view name) const
{
    // Once now_holds fills in the account, this turns false. Names compare in their lower-case
    // form.
    return m_proven && !m_proven->account && nickname_key(name) == m_proven->key;
}

std::string transfer_code_digest(std::string_view digits)
{
    // The digits are hashed as text, so leading zeros count.
    return platform::hex_encode(platform::sha256(platform::bytes_of(digits)));
}

platform::Result<std::string> new_transfer_code()
{
    std::string digits;
    // Rejection sampling keeps every digit equally likely: bytes of 250 and above would favour 0-5.
    while (digits.size() < core::kTransferCodeDigits) {
        auto bytes = platform::random_bytes(16);
        if (!bytes)
            return platform::Error{bytes.error()};
        for (std::uint8_t byte : *bytes)
            if (byte < 250 && digits.size() < core::kTransferCodeDigits)
                digits.push_back(static_cast<char>('0' + byte % 10));
    }
    return digits;
}

} // namespace durak::server
