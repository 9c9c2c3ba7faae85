/*
 * Computes AES-128 in CBC mode and PBKDF2 over HMAC-SHA1 with nothing but the standard library.
 * The cipher expands the key once and then sends block after block through encrypt_block or
 * decrypt_block, carrying the previous ciphertext block along as the chain. Key derivation builds
 * one HmacSha1 from the password and calls it for each round, and each such call is two runs of
 * sha1. Calls share no state except the S-boxes, which are built on first use and then only read.
 * The key and iv must hold at least 16 bytes each, as that many are copied from them.
 */
#include "platform/crypto_portable.h"

#include <array>
#include <cstring>

namespace durak::platform::portable {

namespace {

// ---- AES-128 (FIPS 197) ------------------------------------------------------------------------

using Block = std::array<std::uint8_t, 16>;
using RoundKeys = std::array<std::uint8_t, 176>;

// Doubles in AES's field of 256 elements. A bit pushed out at the top comes back as 0x1b: 0x80
// becomes 0x1b, while 0x57 simply becomes 0xae.
constexpr std::uint8_t xtime(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Adds, by exclusive or, the doublings of `a` that the bits of `b` select: 7 times 3 is 7 ^ 14 =
// 9. The loop ends with the highest set bit of `b`, so the small factor belongs there, as in
// mix_columns.
constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    for (; b; b >>= 1, a = xtime(a))
        if (b & 1)
            product ^= a;
    return product;
}

// The S-box from the field's inverses and the affine map, so no table is typed in by hand.
struct SBoxes {
    std::array<std::uint8_t, 256> forward{};
    std::array<std::uint8_t, 256> inverse{};
};

constexpr SBoxes make_sboxes()
{
    SBoxes boxes;
    for (int x = 0; x < 256; ++x) {
        std::uint8_t inverse = 0;
        // Tries each candidate until the product is 1. Zero has no inverse and keeps 0, so its
        // entry is 0x63.
        for (int y = 1; y < 256 && x != 0; ++y)
            if (multiply(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1)
                inverse = static_cast<std::uint8_t>(y);
        std::uint8_t s = inverse;
        // Mixes in the inverse rotated left by 1 to 4 bits. For x = 1 the inverse is 1, the
        // rotations give 0x1f, and 0x1f ^ 0x63 = 0x7c.
        for (int shift = 1; shift <= 4; ++shift)
            s ^= static_cast<std::uint8_t>((inverse << shift) | (inverse >> (8 - shift)));
        s ^= 0x63;
        boxes.forward[x] = s;
        boxes.inverse[s] = static_cast<std::uint8_t>(x);
    }
    return boxes;
}

const SBoxes& sboxes()
{
    // Building the tables takes some 65,000 field products, so it happens once; the language makes
    // the first call safe across threads.
    static const SBoxes boxes = make_sboxes();
    return boxes;
}

RoundKeys expand_key(std::span<const std::uint8_t> key)
{
    const auto& s = sboxes().forward;
    RoundKeys w{};
    std::memcpy(w.data(), key.data(), 16);
    std::uint8_t rcon = 1;
    for (std::size_t i = 16; i < w.size(); i += 4) {
        std::array<std::uint8_t, 4> t = {w[i - 4], w[i - 3], w[i - 2], w[i - 1]};
        // The first word of each 16-byte round key takes the previous word rotated by one byte,
        // substituted and marked with the round constant, which doubles each time. The other words
        // skip this step. The 176 bytes are eleven round keys: one before the first round and one
        // for each of the ten.
        if (i % 16 == 0) {
            t = {static_cast<std::uint8_t>(s[t[1]] ^ rcon), s[t[2]], s[t[3]], s[t[0]]};
            rcon = xtime(rcon);
        }
        for (int j = 0; j < 4; ++j)
            w[i + j] = w[i - 16 + j] ^ t[j];
    }
    return w;
}

void add_round_key(Block& state, const RoundKeys& w, int round)
{
    for (int i = 0; i < 16; ++i)
        state[i] ^= w[round * 16 + i];
}

// The state is column by column: byte r + 4c is row r of column c.
void shift_rows(Block& state, bool inverse)
{
    // The rows are read from a copy, because writing in place would overwrite bytes still to be
    // moved. In row 1, column 3 takes its byte from column 0 when encrypting, and column 0 from
    // column 3 when decrypting.
    Block copy = state;
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
            state[r + 4 * c] = copy[r + 4 * from];
        }
}

void mix_columns(Block& state, bool inverse)
{
    const std::array<std::uint8_t, 4> row = inverse ? std::array<std::uint8_t, 4>{14, 11, 13, 9}
                                                    : std::array<std::uint8_t, 4>{2, 3, 1, 1};
    for (int c = 0; c < 4; ++c) {
        std::array<std::uint8_t, 4> column = {state[4 * c], state[4 * c + 1], state[4 * c + 2], state[4 * c + 3]};
        for (int r = 0; r < 4; ++r) {
            std::uint8_t value = 0;
            for (int k = 0; k < 4; ++k)
                value ^= multiply(column[k], row[(k - r + 4) % 4]);
            // Row r uses the coefficients rotated right by r places, so one row of four describes
            // the whole matrix; adding 4 keeps the index from going negative.
            state[4 * c + r] = value;
        }
    }
}

void encrypt_block(Block& state, const RoundKeys& w)
{
    const auto& s = sboxes().forward;
    add_round_key(state, w, 0);
    for (int round = 1; round <= 10; ++round) {
        for (auto& byte : state)
            byte = s[byte];
        shift_rows(state, false);
        // The last round leaves the columns unmixed, and decrypt_block depends on that when it
        // starts.
        if (round != 10)
            mix_columns(state, false);
        add_round_key(state, w, round);
    }
}

void decrypt_block(Block& state, const RoundKeys& w)
{
    const auto& inverse = sboxes().inverse;
    // Undoes encrypt_block from the end. The round key comes off before the columns are unmixed,
    // because encryption added it after mixing; round 0 had no mixing to undo.
    add_round_key(state, w, 10);
    for (int round = 9; round >= 0; --round) {
        shift_rows(state, true);
        for (auto& byte : state)
            byte = inverse[byte];
        add_round_key(state, w, round);
        if (round != 0)
            mix_columns(state, true);
    }
}

// ---- SHA-1 (FIPS 180-4) and HMAC (RFC 2104) ----------------------------------------------------

using Digest = std::array<std::uint8_t, 20>;

std::uint32_t rotate_left(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Hashes `first` followed by `second`, which lets HMAC put its 64-byte pad before a message.
Digest sha1(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second = {})
{
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::vector<std::uint8_t> message(first.begin(), first.end());
    message.insert(message.end(), second.begin(), second.end());
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    message.push_back(0x80);
    while (message.size() % 64 != 56)
        message.push_back(0);
    for (int i = 7; i >= 0; --i)
        message.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    for (std::size_t chunk = 0; chunk < message.size(); chunk += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<std::uint32_t>(message[chunk + 4 * i]) << 24 |
                   static_cast<std::uint32_t>(message[chunk + 4 * i + 1]) << 16 |
                   static_cast<std::uint32_t>(message[chunk + 4 * i + 2]) << 8 | message[chunk + 4 * i + 3];
        for (int i = 16; i < 80; ++i)
            w[i] = rotate_left(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f = 0, k = 0;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t next = rotate_left(a, 5) + f + e + k + w[i];
            // The values move along from the back, so each takes its neighbour's old value before
            // that is overwritten.
            e = d;
            d = c;
            c = rotate_left(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    Digest digest;
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

class HmacSha1 {
public:
    explicit HmacSha1(std::span<const std::uint8_t> key)
    {
        std::array<std::uint8_t, 64> block{};
        // Keys over 64 bytes are replaced by their 20-byte digest, shorter ones are filled up with
        // zeros, and one of exactly 64 is used as it stands. An empty key skips the copy, since
        // its pointer may be null.
        if (key.size() > block.size()) {
            const Digest hashed = sha1(key);
            std::memcpy(block.data(), hashed.data(), hashed.size());
        } else if (!key.empty()) {
            std::memcpy(block.data(), key.data(), key.size());
        }
        for (std::size_t i = 0; i < block.size(); ++i) {
            m_inner[i] = block[i] ^ 0x36;
            m_outer[i] = block[i] ^ 0x5c;
        }
    }
    Digest operator()(std::span<const std::uint8_t> message) const
    {
        // The pads are kept ready from the constructor and not changed here, so one object serves
        // any number of messages.
        const Digest inner = sha1(m_inner, message);
        return sha1(m_outer, inner);
    }

private:
    std::array<std::uint8_t, 64> m_inner{};
    std::array<std::uint8_t, 64> m_outer{};
};

} // namespace

std::vector<std::uint8_t> aes128_cbc(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> input)
{
    const RoundKeys w = expand_key(key);
    Block chain;
    std::memcpy(chain.data(), iv.data(), chain.size());
    std::vector<std::uint8_t> output(input.size());
    // Handles whole blocks; an input whose length is not a multiple of 16 would leave zeros at the
    // end of the output.
    for (std::size_t at = 0; at + 16 <= input.size(); at += 16) {
        Block block;
        std::memcpy(block.data(), input.data() + at, 16);
        if (encrypt) {
            for (int i = 0; i < 16; ++i)
                block[i] ^= chain[i];
            encrypt_block(block, w);
            chain = block;
        } else {
            // The next block is chained to this ciphertext, which decrypt_block is about to
            // overwrite, so it is saved first.
            const Block cipher = block;
            decrypt_block(block, w);
            for (int i = 0; i < 16; ++i)
                block[i] ^= chain[i];
            chain = cipher;
        }
        std::memcpy(output.data() + at, block.data(), 16);
    }
    return output;
}

std::vector<std::uint8_t> pbkdf2_hmac_sha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                           int iterations, std::size_t length)
{
    const HmacSha1 hmac(password);
    std::vector<std::uint8_t> output;
    // Output grows by 20 bytes at a time and can pass `length` by up to 19, so this avoids
    // reallocating. For 32 bytes, two blocks make 40 and the last 8 are cut off below.
    output.reserve(length + 20);
    for (std::uint32_t index = 1; output.size() < length; ++index) {
        std::vector<std::uint8_t> first(salt.begin(), salt.end());
        // The block number, counted from 1 and written as four bytes with the highest first, makes
        // each 20-byte block start from a different message.
        for (int i = 3; i >= 0; --i)
            first.push_back(static_cast<std::uint8_t>(index >> (8 * i)));
        Digest u = hmac(first);
        Digest t = u;
        // Starts at 1 because the HMAC of salt and block number is already the first round; with
        // `iterations` of 1 the loop does not run.
        for (int round = 1; round < iterations; ++round) {
            u = hmac(u);
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] ^= u[i];
        }
        output.insert(output.end(), t.begin(), t.end());
    }
    output.resize(length);
    return output;
}

} // namespace durak::platform::portable
