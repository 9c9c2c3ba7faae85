#pragma once
// The servers' side of the device keys (core/device_proof.h): the nonce a connection asks for, the
// proof it sends back, and what that proof makes of the account it names. One per connection; the
// entry server and the game server each keep theirs. docs/server-protocol.md, "Access control".
//
// A nonce is good for one proof: checking a proof uses it up whatever the outcome, so a proof seen
// in one datagram can never be sent again. A proof for an account that has no key yet (made before
// device keys existed) gives it this key: the first device to sign in after the change keeps it.
// Nothing here logs a key, a signature or a nonce.

#include "core/device_proof.h"
#include "server/store/account_store.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace durak::server {

// How a nickname's game session stands, as the entry server's session check asks: a connection
// that has heard nothing from its client for a while (a crash, a dead link) may be taken over by
// the owner's device.
enum class SessionState { None, Live, Silent };

// Whether "MyNameInfo:" needs the account's device key proven first. Only harnesses that drive the
// lobby and the tables for measurements or fuzzing turn the check off; no setting a file or a flag
// reads does.
enum class DeviceKeys { Required, NotChecked };

// What a proof on one connection established.
struct ProvenDevice {
    std::string key;                  // the nickname's lower-case form
    std::string public_key;           // hex
    std::optional<AccountId> account; // none: no account has that nickname yet
};

class DeviceProofs {
public:
    // A fresh nonce for this connection, replacing one not yet used; the text to send back
    // ("DeviceNonce:" + hex). An error only when the system's random source fails.
    platform::Result<std::string> issue_nonce();

    // Checks "DeviceProof:" name ":" public key ":" signature against the outstanding nonce and
    // the account store; the nonce is used up. `why` receives the reason of a refusal, for the
    // caller's log line.
    core::ProofAnswer check(AccountStore& store, core::DeviceRole role, std::string_view name,
                            std::string_view public_key, std::string_view signature, std::string& why);

    // Checks the signature of a transfer ("DeviceTransfer:") the same way, without looking at the
    // account: the transfer code decides that. True when the signature holds.
    bool check_signature(core::DeviceRole role, std::string_view name, std::string_view public_key,
                         std::string_view signature, std::string& why);

    // What the last accepted proof established on this connection; nothing before one.
    const std::optional<ProvenDevice>& proven() const { return m_proven; }
    // Whether the connection proved the key of `account`.
    bool proves(AccountId account) const { return m_proven && m_proven->account == account; }
    // Whether it proved a key for `name` that no account holds yet (it may register that name).
    bool proves_new(std::string_view name) const;
    // A registration or a transfer made the proven key the account's.
    void now_holds(AccountId account) { if (m_proven) m_proven->account = account; }
    void accept(ProvenDevice device) { m_proven = std::move(device); }

private:
    std::string m_nonce; // hex; empty when none is outstanding
    std::optional<ProvenDevice> m_proven;
};

// How long a transfer code shown on the old device can be typed on the new one.
inline constexpr std::chrono::minutes kTransferCodeLifetime{15};

// The digest a transfer code is kept as (hex of SHA-256): the store never holds the code itself.
std::string transfer_code_digest(std::string_view digits);
// A fresh transfer code, nine decimal digits from the system's random source.
platform::Result<std::string> new_transfer_code();

} // namespace durak::server
