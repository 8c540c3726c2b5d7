// AES-128 (FIPS-197) in CBC mode with PKCS#7 padding, as the standard security handler's AESV2
// method asks; encryption only, since the writer never reads files back.
#include "report/pdf/Encryption.h"

#include "base/Error.h"

namespace velkaro::report::pdf {

namespace {

// Holds the S-box; tables() builds it once, on first use.
struct Tables {
    uint8_t substitution[256];
    Tables() {
        // The S-box from the multiplicative inverse in GF(2^8) and the affine map, walked through
        // the field with generator 3 (p) and its inverse (q).
        uint8_t p = 1, q = 1;
        do {
            // p steps to p times 3 in GF(2^8): doubling with reduction by 0x1B, then xor with the
            // old value.
            p = uint8_t(p ^ (p << 1) ^ (p & 0x80 ? 0x1B : 0));
            q = uint8_t(q ^ (q << 1));
            q = uint8_t(q ^ (q << 2));
            q = uint8_t(q ^ (q << 4));
            if (q & 0x80)
                q ^= 0x09;
            const auto turn = [](uint8_t value, int shift) {
                return uint8_t((value << shift) | (value >> (8 - shift)));
            };
            // Affine map: q xored with its rotations by 1 to 4 bits, then with 0x63.
            substitution[p] = uint8_t(q ^ turn(q, 1) ^ turn(q, 2) ^ turn(q, 3) ^ turn(q, 4) ^ 0x63);
        } while (p != 1);
        // Zero has no inverse and the walk never reaches it, so its entry is set directly.
        substitution[0] = 0x63;
    }
};

const Tables& tables() {
    static const Tables instance;
    return instance;
}

// Multiplication by 2 in GF(2^8), reducing by 0x1B when the top bit falls out.
uint8_t times2(uint8_t value) {
    return uint8_t((value << 1) ^ (value & 0x80 ? 0x1B : 0));
}

using RoundKeys = std::array<uint8_t, 176>;

// Expands the 16-byte key into 11 round keys of 16 bytes each; callers check the key length first.
RoundKeys expandKey(std::string_view key) {
    const uint8_t* box = tables().substitution;
    RoundKeys keys{};
    for (size_t i = 0; i < 16; ++i)
        keys[i] = uint8_t(key[i]);
    uint8_t round = 1;
    for (size_t i = 16; i < 176; i += 4) {
        uint8_t word[4] = {keys[i - 4], keys[i - 3], keys[i - 2], keys[i - 1]};
        // At each 16-byte boundary the previous word is rotated by one byte, substituted and xored
        // with the round constant, which doubles each time: 1, 2, 4 … 0x80, 0x1B, 0x36.
        if (i % 16 == 0) {
            const uint8_t first = word[0];
            word[0] = uint8_t(box[word[1]] ^ round);
            word[1] = box[word[2]];
            word[2] = box[word[3]];
            word[3] = box[first];
            round = times2(round);
        }
        for (size_t j = 0; j < 4; ++j)
            keys[i + j] = uint8_t(keys[i + j - 16] ^ word[j]);
    }
    return keys;
}

// Encrypts one 16-byte block in place: a first key xor, then ten rounds of substitution and row
// shift, column mixing and key xor.
void encryptBlock(const RoundKeys& keys, uint8_t* state) {
    const uint8_t* box = tables().substitution;
    for (size_t i = 0; i < 16; ++i)
        state[i] ^= keys[i];
    for (int round = 1; round <= 10; ++round) {
        uint8_t shifted[16];
        // Bytes are column-major: byte (row r, column c) at 4c + r; row r turns left by r.
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                shifted[4 * column + row] = box[state[4 * ((column + row) % 4) + row]];
        // The tenth round leaves out column mixing.
        if (round < 10) {
            for (int column = 0; column < 4; ++column) {
                uint8_t* c = shifted + 4 * column;
                // For each byte, xoring it with the column sum and with twice (byte xor next byte)
                // gives 2a^3b^c^d without multiplying by 3.
                const uint8_t all = uint8_t(c[0] ^ c[1] ^ c[2] ^ c[3]), first = c[0];
                c[0] ^= uint8_t(all ^ times2(uint8_t(c[0] ^ c[1])));
                c[1] ^= uint8_t(all ^ times2(uint8_t(c[1] ^ c[2])));
                c[2] ^= uint8_t(all ^ times2(uint8_t(c[2] ^ c[3])));
                c[3] ^= uint8_t(all ^ times2(uint8_t(c[3] ^ first)));
            }
        }
        for (size_t i = 0; i < 16; ++i)
            state[i] = uint8_t(shifted[i] ^ keys[size_t(round) * 16 + i]);
    }
}

} // namespace

std::array<uint8_t, 16> aes128EncryptBlock(std::string_view key, std::string_view block) {
    // Throws Error when the key or the block is not exactly 16 bytes.
    if (key.size() != 16 || block.size() != 16)
        throw Error("AES: clave o bloque de tamaño incorrecto");
    std::array<uint8_t, 16> state{};
    for (size_t i = 0; i < 16; ++i)
        state[i] = uint8_t(block[i]);
    encryptBlock(expandKey(key), state.data());
    return state;
}

std::string aes128CbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain) {
    if (key.size() != 16 || iv.size() != 16)
        throw Error("AES: clave o vector inicial de tamaño incorrecto");
    const RoundKeys keys = expandKey(key);
    // Padding is always 1 to 16 bytes: a 32-byte plain text gets a whole extra block of sixteen
    // bytes of value 16.
    const size_t padding = 16 - plain.size() % 16;
    // The output starts with the initial vector in the clear. Each block is then xored with the
    // ciphertext block before it (the vector for the first) and encrypted in place.
    std::string out(iv);
    out.append(plain);
    out.append(padding, char(padding));
    for (size_t block = 16; block < out.size(); block += 16) {
        auto* state = reinterpret_cast<uint8_t*>(out.data() + block);
        for (size_t i = 0; i < 16; ++i)
            state[i] ^= uint8_t(out[block - 16 + i]);
        encryptBlock(keys, state);
    }
    return out;
}

} // namespace velkaro::report::pdf
