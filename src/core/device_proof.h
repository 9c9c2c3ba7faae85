#pragma once
// Device keys: how a device proves to a server that it holds the key of an account. At
// registration the client makes an Ed25519 key pair and keeps the private half beside the stored
// nickname; the servers keep only the public half. A sign-in asks the server for a fresh nonce
// ("DeviceNonce") and answers with "DeviceProof:" name ":" public key ":" signature, the signature
// covering the server's role, the nonce and the nickname's lower-case form, so a proof seen once
// is worth nothing on another connection, another server role or for another name. A one-time
// transfer code moves an account to a new device. docs/server-protocol.md describes the commands.
//
// The client's start-up, its game connection, the servers and the test and load clients share
// these texts, so that none of them can drift.

#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto.h"
#include "platform/result.h"

namespace durak::core {

inline constexpr std::size_t kDeviceNonceBytes = 32;

// Which server a proof is for: part of what is signed.
enum class DeviceRole { Entry, Game };

// --- What the servers send --------------------------------------------------------------------

// The nonce: "DeviceNonce:" and 64 lower-case hex digits (hex, not Base64, so that no notification
// pattern of the client can ever appear inside it).
inline constexpr std::string_view kDeviceNoncePrefix = "DeviceNonce:";

// The answer to a proof.
enum class ProofAnswer {
    Ok,     // the device holds the account's key (or just gave a key to an account that had none)
    New,    // the key is proven, and no account has that nickname yet: it may register
    Taken,  // another device holds the account
    Bad,    // no nonce asked for, a nonce used already, or a signature that does not verify
};
std::string_view proof_answer_text(ProofAnswer answer);  // "DeviceProof:ok", ":new", ":taken", ":bad"
std::optional<ProofAnswer> parse_proof_answer(std::string_view text);

// The transfer code shown on the old device: "TransferCode:" and the code's digits.
inline constexpr std::string_view kTransferCodePrefix = "TransferCode:";
// The entry server's answer to a transfer it refused (a wrong, used or expired code).
inline constexpr std::string_view kTransferRefused = "DeviceTransfer:bad";

// --- Transfer codes ---------------------------------------------------------------------------

inline constexpr std::size_t kTransferCodeDigits = 9;
// The digits of what a player typed, with the spaces and dashes of the shown form left out;
// nothing unless exactly nine digits remain.
std::optional<std::string> transfer_code_digits(std::string_view typed);
// "123 456 789", as the settings panel shows it.
std::string transfer_code_shown(std::string_view digits);

// --- The proof --------------------------------------------------------------------------------

// The bytes a device signs: the role, the nonce's hex and the nickname's lower-case form, one a line.
std::string device_proof_message(DeviceRole role, std::string_view nonce_hex, std::string_view nickname);

// The nonce's hex from a "DeviceNonce:" text; nothing for any other text.
std::optional<std::string> nonce_of(std::string_view text);

// The command string that proves `seed`'s key for `nickname` against `nonce_hex`:
// "DeviceProof:" name ":" public key ":" signature, or with a transfer code
// "DeviceTransfer:" name ":" code ":" public key ":" signature (the entry server only).
platform::Result<std::string> device_proof_command(platform::ByteView seed, DeviceRole role,
                                                   std::string_view nonce_hex, std::string_view nickname);
platform::Result<std::string> device_transfer_command(platform::ByteView seed, std::string_view nonce_hex,
                                                      std::string_view nickname, std::string_view code_digits);

// Whether `signature_hex` is `public_key_hex`'s signature of the proof message; false for any
// malformed field.
bool device_proof_holds(DeviceRole role, std::string_view nonce_hex, std::string_view nickname,
                        std::string_view public_key_hex, std::string_view signature_hex);

} // namespace durak::core
