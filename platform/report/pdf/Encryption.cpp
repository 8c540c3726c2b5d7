/*
 * Provides the PDF standard security handler for the writer: MD5, RC4, the /O and /U entries,
 * per-object keys, and string and stream encryption with RC4 or AES-128. The constructor derives
 * everything from the permissions, the file identifier and the owner password; the user password
 * is always empty. dictionary() writes the encryption dictionary. encrypt and encryptStrings both
 * work through objectKey, which mixes the document key with the object number. encryptStrings
 * rescans a serialised object body, decodes each literal or hex string, and writes it back as
 * encrypted hex, copying everything else unchanged.
 */
#include "report/pdf/Encryption.h"

#include "report/pdf/PdfSyntax.h"

#include <cstring>

namespace velkaro::report::pdf {

namespace {

// Fills passwords up to 32 bytes; the file format fixes these bytes.
constexpr uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                          0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                          0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Truncates the password to 32 bytes and fills the rest from the start of the padding, e.g. a
// 5-byte password gets the first 27 padding bytes.
std::string padded(std::string_view password) {
    std::string out(password.substr(0, 32));
    out.append(reinterpret_cast<const char*>(kPasswordPadding), 32 - out.size());
    return out;
}

std::string digestString(std::string_view bytes) {
    const auto digest = md5Digest(bytes);
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// RC4 with the key, then 19 more times with the key's bytes xor'ed with 1..19.
void rc4Twenty(const std::string& key, std::string& bytes) {
    rc4(key, bytes);
    std::string turned = key;
    for (int round = 1; round <= 19; ++round) {
        for (size_t i = 0; i < key.size(); ++i)
            turned[i] = char(uint8_t(key[i]) ^ uint8_t(round));
        rc4(turned, bytes);
    }
}

// Writes uppercase hex between angle brackets, e.g. bytes 0x0A 0xFF become <0AFF>.
void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back('<');
    for (const char c : bytes) {
        out.push_back(kDigits[uint8_t(c) >> 4]);
        out.push_back(kDigits[uint8_t(c) & 15]);
    }
    out.push_back('>');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of the literal string starting after its "(" at `position`; leaves position after
// the closing ")".
std::string literalString(std::string_view body, size_t& position) {
    std::string bytes;
    // depth counts unescaped nested parentheses, which stay part of the string; only the
    // parenthesis that matches the opening one ends it.
    int depth = 1;
    while (position < body.size()) {
        const char c = body[position++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                break;
        } else if (c == '\\' && position < body.size()) {
            const char escaped = body[position++];
            switch (escaped) {
            case 'n':
                bytes.push_back('\n');
                continue;
            case 'r':
                bytes.push_back('\r');
                continue;
            case 't':
                bytes.push_back('\t');
                continue;
            case 'b':
                bytes.push_back('\b');
                continue;
            case 'f':
                bytes.push_back('\f');
                continue;
            // A backslash before an end of line continues the string: CR, LF or CR LF adds
            // nothing.
            case '\r':
                if (position < body.size() && body[position] == '\n')
                    ++position;
                continue;
            case '\n':
                continue;
            default:
                // Takes up to three octal digits and keeps the low 8 bits, e.g. \101 gives 'A' and
                // \777 gives 0xFF.
                if (escaped >= '0' && escaped <= '7') {
                    int value = escaped - '0';
                    for (int digits = 1; digits < 3 && position < body.size() && body[position] >= '0' &&
                                         body[position] <= '7';
                         ++digits)
                        value = value * 8 + (body[position++] - '0');
                    bytes.push_back(char(value & 0xFF));
                } else {
                    // Any other escaped character stands for itself, which covers \(, \) and \\.
                    bytes.push_back(escaped);
                }
                continue;
            }
        }
        bytes.push_back(c);
    }
    return bytes;
}

std::string hexString(std::string_view body, size_t& position) {
    std::string bytes;
    int high = -1;
    // Characters that are not hex digits, such as whitespace, are skipped.
    while (position < body.size() && body[position] != '>') {
        const int value = hexValue(body[position++]);
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(char(high * 16 + value));
            high = -1;
        }
    }
    // An odd final digit counts as if followed by 0, e.g. <ABC> gives 0xAB 0xC0.
    if (high >= 0)
        bytes.push_back(char(high * 16));
    // Steps past the closing '>' when there is one.
    if (position < body.size())
        ++position;
    return bytes;
}

} // namespace

std::array<uint8_t, 16> md5Digest(std::string_view bytes) {
    static constexpr uint32_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    static constexpr uint32_t kSines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

    std::string message(bytes);
    // The bit length is taken before padding and appended little-endian after the 0x80 byte and
    // the zero bytes that bring the size to 56 modulo 64.
    const uint64_t bitLength = uint64_t(bytes.size()) * 8;
    message.push_back(char(0x80));
    while (message.size() % 64 != 56)
        message.push_back('\0');
    for (int i = 0; i < 8; ++i)
        message.push_back(char((bitLength >> (8 * i)) & 0xFF));

    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t words[16];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(message.data() + block + size_t(i) * 4);
            words[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        // Sixty-four steps in four groups of 16, each group with its own mixing function and word
        // order.
        for (uint32_t i = 0; i < 64; ++i) {
            uint32_t f = 0, g = 0;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const uint32_t sum = a + f + kSines[i] + words[g];
            a = d;
            d = c;
            c = b;
            b = b + ((sum << kShifts[i]) | (sum >> (32 - kShifts[i])));
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
    std::array<uint8_t, 16> digest{};
    for (int i = 0; i < 16; ++i)
        digest[size_t(i)] = uint8_t(state[i / 4] >> (8 * (i % 4)));
    return digest;
}

void rc4(std::string_view key, std::string& bytes) {
    // An empty key leaves the bytes unchanged, and the key schedule's modulo never sees a zero
    // size.
    if (key.empty())
        return;
    uint8_t box[256];
    for (int i = 0; i < 256; ++i)
        box[i] = uint8_t(i);
    // Key schedule: the identity permutation is shuffled by the key bytes, repeated cyclically.
    for (size_t i = 0, j = 0; i < 256; ++i) {
        j = (j + box[i] + uint8_t(key[i % key.size()])) & 0xFF;
        std::swap(box[i], box[j]);
    }
    size_t i = 0, j = 0;
    // Each byte is xored with the next keystream byte, so the same call also decrypts.
    for (char& c : bytes) {
        i = (i + 1) & 0xFF;
        j = (j + box[i]) & 0xFF;
        std::swap(box[i], box[j]);
        c = char(uint8_t(c) ^ box[(box[i] + box[j]) & 0xFF]);
    }
}

StandardEncryption::StandardEncryption(const Permissions& permissions, std::string_view fileIdentifier,
                                       std::string_view ownerPassword, Cipher cipher)
    : cipher_(cipher), vectors_(std::random_device{}()) {
    // Bits 7-8 and 13-32 are reserved and set; accessibility extraction (bit 10) stays allowed.
    uint32_t bits = 0xFFFFF0C0u | 0x200u;
    if (permissions.print)
        bits |= 0x4u | 0x800u; // print, high-quality print
    if (permissions.modify)
        bits |= 0x8u | 0x400u; // modify, assemble
    if (permissions.copy)
        bits |= 0x10u;
    if (permissions.annotate)
        bits |= 0x20u | 0x100u; // annotations, form fields
    // The full 32-bit pattern is kept as a signed integer, so with the high bits set /P comes out
    // negative.
    permissionBits_ = int32_t(bits);

    // The owner key is the MD5 of the padded owner password, hashed 50 more times; it encrypts the
    // padded empty user password to give /O.
    std::string ownerKey = digestString(padded(ownerPassword));
    for (int round = 0; round < 50; ++round)
        ownerKey = digestString(ownerKey);
    owner_ = padded("");
    rc4Twenty(ownerKey, owner_);

    // The document key is the MD5 of the padded empty password, /O, the permission bits low byte
    // first and the file identifier, hashed 50 more times; all 16 bytes are used.
    std::string seed = padded("") + owner_;
    for (int i = 0; i < 4; ++i)
        seed.push_back(char((bits >> (8 * i)) & 0xFF));
    seed.append(fileIdentifier);
    key_ = digestString(seed);
    for (int round = 0; round < 50; ++round)
        key_ = digestString(key_);

    // /U is the MD5 of the padding and the file identifier, passed through rc4Twenty with the
    // document key, then 16 zero bytes to reach 32 bytes.
    user_ = digestString(padded("") + std::string(fileIdentifier));
    rc4Twenty(key_, user_);
    user_.append(16, '\0');
}

std::string StandardEncryption::dictionary() const {
    // AES is declared as V 4/R 4, with crypt filter StdCF for both streams and strings; RC4 is
    // declared as V 2/R 3.
    std::string out = cipher_ == Cipher::Aes ? "<</Filter/Standard/V 4/R 4/Length 128/CF<</StdCF<</AuthEvent"
                                               "/DocOpen/CFM/AESV2/Length 16>>>>/StmF/StdCF/StrF/StdCF/O"
                                             : "<</Filter/Standard/V 2/R 3/Length 128/O";
    appendHex(out, owner_);
    out.append("/U");
    appendHex(out, user_);
    out.append("/P ");
    appendInteger(out, permissionBits_);
    out.append(">>");
    return out;
}

std::string StandardEncryption::objectKey(int object) const {
    // Seed: the document key, the low 3 bytes of the object number, 2 zero bytes for generation 0,
    // and "sAlT" for AES; the whole 16-byte digest is the key.
    std::string seed = key_;
    for (int i = 0; i < 3; ++i)
        seed.push_back(char((unsigned(object) >> (8 * i)) & 0xFF));
    seed.append(2, '\0'); // generation 0
    if (cipher_ == Cipher::Aes)
        seed.append("sAlT");
    return digestString(seed);
}

void StandardEncryption::encryptWithKey(const std::string& key, std::string& bytes) const {
    if (cipher_ == Cipher::Rc4) {
        rc4(key, bytes);
        return;
    }
    // Every string or stream gets a new initial vector, 8 bytes per draw from vectors_.
    // aes128CbcEncrypt puts the vector in front, so the output grows by 16 bytes plus 1 to 16
    // bytes of padding.
    std::string vector(16, '\0');
    for (size_t i = 0; i < 16; i += 8) {
        const uint64_t value = vectors_();
        for (size_t j = 0; j < 8; ++j)
            vector[i + j] = char((value >> (8 * j)) & 0xFF);
    }
    // RC4 keeps the length and works in place; AES replaces the bytes with the longer ciphertext.
    bytes = aes128CbcEncrypt(key, vector, bytes);
}

void StandardEncryption::encrypt(int object, std::string& bytes) const {
    encryptWithKey(objectKey(object), bytes);
}

std::string StandardEncryption::encryptStrings(int object, std::string_view body) const {
    std::string out;
    out.reserve(body.size() * 2);
    const std::string key = objectKey(object);
    for (size_t position = 0; position < body.size();) {
        const char c = body[position];
        // '(' starts a literal string and a lone '<' a hex string; "<<" opens a dictionary and is
        // copied as it is.
        if (c == '(' || (c == '<' && (position + 1 >= body.size() || body[position + 1] != '<'))) {
            ++position;
            std::string bytes = c == '(' ? literalString(body, position) : hexString(body, position);
            encryptWithKey(key, bytes);
            // Every encrypted string is written as hex, whatever its original form, so no escaping
            // is needed.
            appendHex(out, bytes);
        } else if (c == '<') {
            out.append("<<");
            position += 2;
        } else {
            // All other bytes, including names, numbers and ">>", are copied unchanged.
            out.push_back(c);
            ++position;
        }
    }
    return out;
}

} // namespace velkaro::report::pdf
