// SHA-256, SHA-512 and Ed25519 in plain C++, for the browser build (crypto_portable.h). Ed25519
// follows RFC 8032, section 5.1: field elements of GF(2^255 - 19) in sixteen 16-bit limbs held in
// 64-bit integers, points in extended coordinates, a scalar multiplication that swaps the same way
// whatever the scalar's bits. It is small rather than fast: a page signs once per sign-in.

#include "platform/crypto_portable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

namespace durak::platform::portable {

namespace {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// ---- SHA-256 and SHA-512 (FIPS 180-4) ----------------------------------------------------------

constexpr std::uint32_t kSha256Rounds[64] = {
    0x428a2f98U, 0x71374491U, 0xb5c0fbcfU, 0xe9b5dba5U, 0x3956c25bU, 0x59f111f1U, 0x923f82a4U, 0xab1c5ed5U,
    0xd807aa98U, 0x12835b01U, 0x243185beU, 0x550c7dc3U, 0x72be5d74U, 0x80deb1feU, 0x9bdc06a7U, 0xc19bf174U,
    0xe49b69c1U, 0xefbe4786U, 0x0fc19dc6U, 0x240ca1ccU, 0x2de92c6fU, 0x4a7484aaU, 0x5cb0a9dcU, 0x76f988daU,
    0x983e5152U, 0xa831c66dU, 0xb00327c8U, 0xbf597fc7U, 0xc6e00bf3U, 0xd5a79147U, 0x06ca6351U, 0x14292967U,
    0x27b70a85U, 0x2e1b2138U, 0x4d2c6dfcU, 0x53380d13U, 0x650a7354U, 0x766a0abbU, 0x81c2c92eU, 0x92722c85U,
    0xa2bfe8a1U, 0xa81a664bU, 0xc24b8b70U, 0xc76c51a3U, 0xd192e819U, 0xd6990624U, 0xf40e3585U, 0x106aa070U,
    0x19a4c116U, 0x1e376c08U, 0x2748774cU, 0x34b0bcb5U, 0x391c0cb3U, 0x4ed8aa4aU, 0x5b9cca4fU, 0x682e6ff3U,
    0x748f82eeU, 0x78a5636fU, 0x84c87814U, 0x8cc70208U, 0x90befffaU, 0xa4506cebU, 0xbef9a3f7U, 0xc67178f2U,
};
constexpr std::uint64_t kSha512Rounds[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

template <typename Word>
Word rotate_right(Word x, int n)
{
    // `n` must lie strictly between 0 and the word's width, since a shift by the full width is
    // undefined. The rotation amounts in the two shapes below run from 1 to 61 and fit their
    // words.
    return (x >> n) | (x << (sizeof(Word) * 8 - n));
}

// The message padded to whole blocks: 0x80, zeros, and its length in bits in the last
// `length_bytes` bytes of a block.
Bytes padded(std::initializer_list<ByteView> parts, std::size_t block, std::size_t length_bytes)
{
    Bytes message;
    for (ByteView part : parts)
        message.insert(message.end(), part.begin(), part.end());
    // Counted before the 0x80 goes in, because the length field covers the message alone.
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    message.push_back(0x80);
    // A 3-byte message in 64-byte blocks gets 0x80, 52 zeros and 8 length bytes: one block. A
    // 56-byte one has no room left for the length after 0x80, so the zeros run on to byte 120 and
    // it takes two blocks.
    while (message.size() % block != block - length_bytes)
        message.push_back(0);
    // SHA-512 asks for 16 length bytes but `bits` holds 8. The test on `i` writes the upper ones
    // as zero and avoids shifting a 64-bit value by 64 or more.
    for (std::size_t i = length_bytes; i-- > 0;)
        message.push_back(i < 8 ? static_cast<std::uint8_t>(bits >> (8 * i)) : 0);
    return message;
}

template <typename Word>
Word big_endian(const std::uint8_t* bytes)
{
    Word word = 0;
    for (std::size_t i = 0; i < sizeof(Word); ++i)
        word = static_cast<Word>(word << 8) | bytes[i];
    return word;
}

// The two digests differ in their word, their rounds and rotations, and their first values.
struct Sha256Shape {
    using Word = std::uint32_t;
    static constexpr int kRounds = 64;
    // The third number here is a plain shift, while in kState it is a rotation; sha2 has a
    // separate lambda for each table, so they can't be exchanged.
    static constexpr int kMessage[2][3] = {{7, 18, 3}, {17, 19, 10}};  // σ0, σ1: two rotations, a shift
    static constexpr int kState[2][3] = {{2, 13, 22}, {6, 11, 25}};    // Σ0, Σ1
    static constexpr const Word* kConstants = kSha256Rounds;
    static constexpr Word kStart[8] = {
        0x6a09e667U, 0xbb67ae85U, 0x3c6ef372U, 0xa54ff53aU, 0x510e527fU, 0x9b05688cU, 0x1f83d9abU, 0x5be0cd19U,
    };
};
struct Sha512Shape {
    using Word = std::uint64_t;
    static constexpr int kRounds = 80;
    static constexpr int kMessage[2][3] = {{1, 8, 7}, {19, 61, 6}};
    static constexpr int kState[2][3] = {{28, 34, 39}, {14, 18, 41}};
    static constexpr const Word* kConstants = kSha512Rounds;
    static constexpr Word kStart[8] = {
        0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
        0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
    };
};

// Hashes the concatenation of `parts`, so callers can put a prefix or a key before a message
// without joining them first. Word size settles the rest: 4-byte words give 64-byte blocks and a
// 32-byte digest, 8-byte words 128 and 64. An empty message still gives one block of padding.
template <typename Shape>
Bytes sha2(std::initializer_list<ByteView> parts)
{
    using Word = typename Shape::Word;
    constexpr std::size_t kWordBytes = sizeof(Word);
    constexpr std::size_t kBlock = 16 * kWordBytes;
    auto sigma = [](Word x, const int (&amounts)[3]) {
        return rotate_right(x, amounts[0]) ^ rotate_right(x, amounts[1]) ^ (x >> amounts[2]);
    };
    auto big_sigma = [](Word x, const int (&amounts)[3]) {
        return rotate_right(x, amounts[0]) ^ rotate_right(x, amounts[1]) ^ rotate_right(x, amounts[2]);
    };
    Word h[8];
    std::memcpy(h, Shape::kStart, sizeof h);
    const Bytes message = padded(parts, kBlock, 2 * kWordBytes);
    for (std::size_t chunk = 0; chunk < message.size(); chunk += kBlock) {
        Word w[Shape::kRounds];
        for (std::size_t i = 0; i < 16; ++i)
            w[i] = big_endian<Word>(&message[chunk + kWordBytes * i]);
        // Each new word needs the ones 2, 7, 15 and 16 places back, so the schedule is filled
        // upwards from the 16 words of the block. Sums wrap modulo the word size, as the unsigned
        // types guarantee.
        for (int i = 16; i < Shape::kRounds; ++i)
            w[i] = w[i - 16] + sigma(w[i - 15], Shape::kMessage[0]) + w[i - 7] + sigma(w[i - 2], Shape::kMessage[1]);
        Word v[8];
        std::memcpy(v, h, sizeof v);
        for (int i = 0; i < Shape::kRounds; ++i) {
            const Word choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const Word t1 = v[7] + big_sigma(v[4], Shape::kState[1]) + choice + Shape::kConstants[i] + w[i];
            const Word majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            // Moves the first seven working values up one place; the ranges overlap, hence
            // memmove. From here v[4] holds the former v[3], and v[1] the former v[0], which is
            // why the next two lines use those indices. `t1` and `majority` need the old positions
            // and so come before the move.
            std::memmove(v + 1, v, 7 * sizeof v[0]);
            v[4] += t1;
            v[0] = t1 + big_sigma(v[1], Shape::kState[0]) + majority;
        }
        for (int i = 0; i < 8; ++i)
            h[i] += v[i];
    }
    Bytes digest(8 * kWordBytes);
    // Words go out most significant byte first. For SHA-256, digest byte 5 is h[1] >> 16, the
    // second byte of the second word.
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(h[i / kWordBytes] >> (8 * (kWordBytes - 1 - i % kWordBytes)));
    return digest;
}

Bytes sha512_of(std::initializer_list<ByteView> parts)
{
    return sha2<Sha512Shape>(parts);
}

// ---- The field GF(2^255 - 19) --------------------------------------------------------------------

using Field = std::array<std::int64_t, 16>;  // little-endian 16-bit limbs, not always reduced

const Field kZero{};
const Field kOne = {1};
// The curve constant d, lowest limb first like the other constants.
const Field kD = {0x78a3, 0x1359, 0x4dca, 0x75eb, 0xd8ab, 0x4141, 0x0a4d, 0x0070,
                  0xe898, 0x7779, 0x4079, 0x8cc7, 0xfe73, 0x2b6f, 0x6cee, 0x5203};
// 2d modulo p, which add_to needs. Doubling kD passes 2^255, so that bit is dropped and 19 comes
// back in at the bottom: 2 * 0x78a3 + 19 = 0xf159 in the lowest limb, and 2 * 0x5203 - 0x8000 =
// 0x2406 in the highest.
const Field kD2 = {0xf159, 0x26b2, 0x9b94, 0xebd6, 0xb156, 0x8283, 0x149a, 0x00e0,
                   0xd130, 0xeef3, 0x80f2, 0x198e, 0xfce7, 0x56df, 0xd9dc, 0x2406};
const Field kBaseX = {0xd51a, 0x8f25, 0x2d60, 0xc956, 0xa7b2, 0x9525, 0xc760, 0x692c,
                      0xdc5c, 0xfdd6, 0xe231, 0xc0a4, 0x53fe, 0xcd6e, 0x36d3, 0x2169};
const Field kBaseY = {0x6658, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666,
                      0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666};
// A square root of -1 modulo p. decode_negated multiplies by it when its first candidate has the
// square with the wrong sign.
const Field kSqrtMinus1 = {0xa0b0, 0x4a0e, 0x1b27, 0xc4ee, 0xe478, 0xad2f, 0x1806, 0x2f43,
                           0xd7a7, 0x3dfb, 0x0099, 0x2b4d, 0xdf0b, 0x4fc1, 0x2480, 0x2b83};

// Each limb into [0, 2^16), what spills over the top coming back in as 38 (2^256 = 38 mod p).
void carry(Field& o)
{
    for (int i = 0; i < 16; ++i) {
        // The shift rounds towards minus infinity, so negative limbs from subtract work too: -1
        // gives c = -1, becomes 65535 and borrows 1 from the next limb. Limb 0 is handled before
        // the top limb's spill returns to it, so a single pass can leave it out of range; callers
        // therefore carry more than once.
        const std::int64_t c = o[i] >> 16;
        o[i] -= c * 65536;
        if (i < 15)
            o[i + 1] += c;
        else
            o[0] += 38 * c;
    }
}

// Swaps p and q when `swap` is 1, and does the same work when it is 0.
void select(Field& p, Field& q, std::int64_t swap)
{
    // 1 gives a mask of all ones and 0 a mask of zeros, so the exchange happens by arithmetic,
    // with no branch on a bit that may belong to a secret scalar.
    const std::int64_t mask = ~(swap - 1);
    for (int i = 0; i < 16; ++i) {
        const std::int64_t t = mask & (p[i] ^ q[i]);
        p[i] ^= t;
        q[i] ^= t;
    }
}

// Adds limb by limb without carrying. Sums and differences may be chained a few times before a
// multiply, which brings the limbs back to size; long chains without one would eat into the
// headroom multiply relies on.
Field add(const Field& a, const Field& b)
{
    Field o;
    for (int i = 0; i < 16; ++i)
        o[i] = a[i] + b[i];
    return o;
}

// Limbs may come out negative; carry and multiply accept that.
Field subtract(const Field& a, const Field& b)
{
    Field o;
    for (int i = 0; i < 16; ++i)
        o[i] = a[i] - b[i];
    return o;
}

Field multiply(const Field& a, const Field& b)
{
    // The 31 columns of a schoolbook product. With limbs below 2^18 in size, a column after
    // folding weighs at most 571 products, which stays under 2^46 and far from overflowing 64
    // bits.
    std::int64_t t[31] = {};
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            t[i + j] += a[i] * b[j];
    // Column i + 16 stands for 2^256 times column i, and 2^256 is 38 modulo p, so the upper 15
    // columns fold onto the lower ones. Column 15 has no partner.
    for (int i = 0; i < 15; ++i)
        t[i] += 38 * t[i + 16];
    Field o;
    std::memcpy(o.data(), t, sizeof(o));
    // The first pass can push a large spill back into limb 0; the second spreads it over the limbs
    // above.
    carry(o);
    carry(o);
    return o;
}

Field square(const Field& a) { return multiply(a, a); }

// a^(p - 2), the inverse; a^((p - 5) / 8), the root's first step (RFC 8032, 5.1.3).
Field invert(const Field& a)
{
    Field c = a;
    // Square and multiply over the exponent 2^255 - 21, whose bits are all ones except bits 2 and
    // 4 (2^255 - 1 - 4 - 16). Starting from `a` accounts for bit 254. The skipped steps depend on
    // the fixed exponent and not on `a`. Zero has no inverse and yields zero.
    for (int bit = 253; bit >= 0; --bit) {
        c = square(c);
        if (bit != 2 && bit != 4)
            c = multiply(c, a);
    }
    return c;
}

Field power_2_252_minus_3(const Field& a)
{
    Field c = a;
    // The exponent 2^252 - 3 has 252 bits, all ones except bit 1; starting from `a` accounts for
    // bit 251.
    for (int bit = 250; bit >= 0; --bit) {
        c = square(c);
        if (bit != 1)
            c = multiply(c, a);
    }
    return c;
}

// The canonical 32 bytes: reduced below p once and for all.
std::array<std::uint8_t, 32> pack(const Field& n)
{
    Field t = n;
    carry(t);
    carry(t);
    carry(t);
    // After the carries the value is below 2^256 = 2p + 38, so taking p away at most twice brings
    // it below p. Each round computes t - p in m and keeps it unless it went negative. For t = p
    // the first round gives 0, and the second borrows and leaves 0 in place.
    for (int round = 0; round < 2; ++round) {
        Field m{};
        m[0] = t[0] - 0xffed;
        for (int i = 1; i < 15; ++i) {
            // Bit 16 of the limb below is set exactly when that limb went negative, so it serves
            // as the borrow. It must be read before the mask on the next line clears it.
            m[i] = t[i] - 0xffff - ((m[i - 1] >> 16) & 1);
            m[i - 1] &= 0xffff;
        }
        m[15] = t[15] - 0x7fff - ((m[14] >> 16) & 1);
        const std::int64_t borrow = (m[15] >> 16) & 1;
        m[14] &= 0xffff;
        select(t, m, 1 - borrow);
    }
    std::array<std::uint8_t, 32> out;
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(t[i] & 0xff);
        out[2 * i + 1] = static_cast<std::uint8_t>(t[i] >> 8);
    }
    return out;
}

Field unpack(const std::uint8_t* bytes)
{
    Field o;
    for (int i = 0; i < 16; ++i)
        o[i] = bytes[2 * i] + (std::int64_t{bytes[2 * i + 1]} << 8);
    // The top bit is not part of y: it holds the parity of x, which decode_negated reads from the
    // bytes itself.
    o[15] &= 0x7fff;
    return o;
}

// One field element can have several limb forms, such as 0 and p, so comparing and testing for
// oddness both go through the canonical bytes.
bool equal(const Field& a, const Field& b) { return pack(a) == pack(b); }
int parity(const Field& a) { return pack(a)[0] & 1; }

// ---- Points of the curve, extended coordinates (X, Y, Z, T) -----------------------------------

using Point = std::array<Field, 4>;

// p += q (RFC 8032, 5.1.4; it doubles as well).
void add_to(Point& p, const Point& q)
{
    // p and q are read in full before p is first written, so both may be the same point; the
    // ladder doubles with add_to(p, p). The formula needs no special case for the neutral point or
    // for equal points. It relies on T = XY/Z in both inputs and keeps that true for the result.
    const Field a = multiply(subtract(p[1], p[0]), subtract(q[1], q[0]));
    const Field b = multiply(add(p[0], p[1]), add(q[0], q[1]));
    const Field c = multiply(multiply(p[3], q[3]), kD2);
    Field d = multiply(p[2], q[2]);
    d = add(d, d);
    const Field e = subtract(b, a), f = subtract(d, c), g = add(d, c), h = add(b, a);
    p[0] = multiply(e, f);
    p[1] = multiply(h, g);
    p[2] = multiply(g, f);
    p[3] = multiply(e, h);
}

void select(Point& p, Point& q, std::int64_t swap)
{
    for (int i = 0; i < 4; ++i)
        select(p[i], q[i], swap);
}

std::array<std::uint8_t, 32> encode(const Point& p)
{
    // Divides out Z to get the plain x and y. Since y is below 2^255, the top bit of the last byte
    // is free to carry the parity of x.
    const Field z_inverse = invert(p[2]);
    std::array<std::uint8_t, 32> out = pack(multiply(p[1], z_inverse));
    out[31] ^= static_cast<std::uint8_t>(parity(multiply(p[0], z_inverse)) << 7);
    return out;
}

// s·q for a 32-byte little-endian scalar, the same steps whatever its bits.
Point multiply(Point q, const std::uint8_t* scalar)
{
    // Starts at the neutral point (0, 1). Throughout the loop q stays ahead of p by exactly the
    // original point. For the scalar 5, binary 101, p passes through 1, 2 and 5 times the point
    // once the leading zeros are done.
    Point p = {kZero, kOne, kOne, kZero};
    for (int i = 255; i >= 0; --i) {
        const std::int64_t bit = (scalar[i / 8] >> (i & 7)) & 1;
        // With the bit set, the swap makes the doubling fall on q instead of p, and the second
        // swap puts them back. The addition has to come before the doubling, which overwrites one
        // of its inputs.
        select(p, q, bit);
        add_to(q, p);
        add_to(p, p);
        select(p, q, bit);
    }
    return p;
}

Point base_times(const std::uint8_t* scalar)
{
    return multiply(Point{kBaseX, kBaseY, kOne, multiply(kBaseX, kBaseY)}, scalar);
}

// The negated point of an encoding (RFC 8032, 5.1.3); false when it is on no point.
bool decode_negated(Point& r, const std::uint8_t* bytes)
{
    r[2] = kOne;
    r[1] = unpack(bytes);
    // The curve equation gives x^2 = (y^2 - 1) / (d*y^2 + 1); num and den are the two halves of
    // that fraction.
    Field num = square(r[1]);
    Field den = multiply(num, kD);
    num = subtract(num, r[2]);
    den = add(r[2], den);
    const Field den2 = square(den), den4 = square(den2), den6 = multiply(den4, den2);
    // The candidate root is num * den^3 * (num * den^7)^((p - 5) / 8), which takes the root and
    // the division in one exponentiation.
    Field t = multiply(multiply(den6, num), den);
    t = power_2_252_minus_3(t);
    t = multiply(multiply(multiply(t, num), den), den);
    r[0] = multiply(t, den);
    // If den * x^2 is -num instead of num, multiplying x by the root of -1 corrects the sign. If
    // the second check fails too, num/den has no square root and no point has this y; r is then
    // partly filled and must not be used.
    if (!equal(multiply(square(r[0]), den), num))
        r[0] = multiply(r[0], kSqrtMinus1);
    if (!equal(multiply(square(r[0]), den), num))
        return false;
    // A match with the encoded parity means this is the point's own x, so it is negated; p is odd,
    // so a nonzero x and p - x differ in parity. T is computed afterwards because it depends on
    // the sign.
    if (parity(r[0]) == (bytes[31] >> 7))
        r[0] = subtract(kZero, r[0]);
    r[3] = multiply(r[0], r[1]);
    return true;
}

// ---- Scalars modulo the group order L -------------------------------------------------------

constexpr std::int64_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                     0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                     0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

// x (64 signed byte-sized limbs) modulo L, as 32 bytes.
std::array<std::uint8_t, 32> reduce(std::int64_t x[64])
{
    // Clears the limbs from the top down. 16L is 2^256 plus a small remainder, so subtracting x[i]
    // * 16L, shifted by i - 32 bytes, cancels limb i and changes only lower ones. kOrder is zero
    // from byte 16 to 30; the inner loop runs a few places into that gap to let the carry settle.
    for (int i = 63; i >= 32; --i) {
        std::int64_t c = 0;
        int j = i - 32;
        for (; j < i - 12; ++j) {
            x[j] += c - 16 * x[i] * kOrder[j - (i - 32)];
            // Adding 128 rounds to nearest, which leaves limbs between -128 and 127 and keeps
            // later products small.
            c = (x[j] + 128) >> 8;
            x[j] -= c * 256;
        }
        x[j] += c;
        x[i] = 0;
    }
    std::int64_t c = 0;
    for (int j = 0; j < 32; ++j) {
        // L is slightly above 2^252, so x[31] >> 4 estimates how many times it still fits. x[31]
        // keeps its value until the last step, so the same estimate is used throughout.
        x[j] += c - (x[31] >> 4) * kOrder[j];
        c = x[j] >> 8;
        x[j] &= 255;
    }
    // The carry is -1 when the estimate took one L too many, and this adds it back; otherwise it
    // is 0 and nothing changes.
    for (int j = 0; j < 32; ++j)
        x[j] -= c * kOrder[j];
    std::array<std::uint8_t, 32> r;
    for (int i = 0; i < 32; ++i) {
        x[i + 1] += x[i] >> 8;
        r[i] = static_cast<std::uint8_t>(x[i] & 255);
    }
    return r;
}

std::array<std::uint8_t, 32> reduce_digest(const Bytes& digest)
{
    // The digest must have 64 bytes, read as a little-endian number. Reducing 512 bits leaves a
    // result very close to uniform below L.
    std::int64_t x[64];
    for (int i = 0; i < 64; ++i)
        x[i] = digest[static_cast<std::size_t>(i)];
    return reduce(x);
}

// Whether 32 little-endian bytes are below L: a signature's S must be (RFC 8032, 5.1.7).
bool below_order(const std::uint8_t* s)
{
    // Compares from the most significant byte down. Equality returns false, as L itself is not
    // below L. Without this check S + L would pass as a second signature for the same message.
    for (int i = 31; i >= 0; --i) {
        if (s[i] != kOrder[i])
            return s[i] < kOrder[i];
    }
    return false;
}

// The secret scalar and the prefix of a seed (RFC 8032, 5.1.5).
Bytes expanded(ByteView seed)
{
    Bytes h = sha512_of({seed});
    // Clearing the low three bits makes the scalar a multiple of 8; the next two lines clear bit
    // 255 and set bit 254. Bytes 0 to 31 are then the scalar and bytes 32 to 63 the prefix that
    // ed25519_sign hashes.
    h[0] &= 248;
    h[31] &= 127;
    h[31] |= 64;
    return h;
}

} // namespace

std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> data)
{
    return sha2<Sha256Shape>({data});
}

std::vector<std::uint8_t> sha512(std::span<const std::uint8_t> data)
{
    return sha512_of({data});
}

std::vector<std::uint8_t> ed25519_public_key(std::span<const std::uint8_t> seed)
{
    const Bytes secret = expanded(seed);
    const auto encoded = encode(base_times(secret.data()));
    return {encoded.begin(), encoded.end()};
}

std::vector<std::uint8_t> ed25519_sign(std::span<const std::uint8_t> seed, std::span<const std::uint8_t> message)
{
    const Bytes secret = expanded(seed);
    const auto public_key = encode(base_times(secret.data()));
    // The nonce comes from the secret prefix and the message, so signing needs no random source
    // and repeats exactly for the same input. It must stay secret: with r known, S gives away the
    // scalar.
    const auto r = reduce_digest(sha512_of({ByteView(secret).subspan(32), message}));
    const auto big_r = encode(base_times(r.data()));
    // The order R, public key, message must match the one in ed25519_verify.
    const auto k = reduce_digest(sha512_of({big_r, public_key, message}));
    std::int64_t x[64] = {};
    for (int i = 0; i < 32; ++i)
        x[i] = r[static_cast<std::size_t>(i)];
    // Adds k times the secret scalar to r, byte by byte without carrying. A limb reaches at most
    // 32 * 255 * 255 + 255 = 2081055, and reduce takes care of the carries.
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            x[i + j] += std::int64_t{k[static_cast<std::size_t>(i)]} * secret[static_cast<std::size_t>(j)];
    const auto s = reduce(x);
    Bytes signature(64);
    std::copy(big_r.begin(), big_r.end(), signature.begin());
    std::copy(s.begin(), s.end(), signature.begin() + 32);
    return signature;
}

bool ed25519_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> signature)
{
    // The sizes are tested first because the checks after them read 32 bytes through bare
    // pointers.
    if (public_key.size() != 32 || signature.size() != 64 || !below_order(signature.data() + 32))
        return false;
    Point negated;
    if (!decode_negated(negated, public_key.data()))
        return false;
    const auto k = reduce_digest(sha512_of({signature.first(32), public_key, message}));
    // A valid signature satisfies S*B = R + k*A. With A negated on decoding, S*B - k*A becomes a
    // plain addition, and its encoding must equal the first half of the signature, so R itself
    // need not be decoded.
    Point p = multiply(negated, k.data());
    add_to(p, base_times(signature.data() + 32));
    const auto encoded = encode(p);
    return std::equal(encoded.begin(), encoded.end(), signature.begin());
}

} // namespace durak::platform::portable
