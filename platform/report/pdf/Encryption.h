#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace velkaro::report::pdf {

// What a reader of the file may do, as the export filter's protection flags say. With everything
// allowed the file is not encrypted at all.
struct Permissions {
    bool print = true, modify = true, copy = true, annotate = true;
    [[nodiscard]] bool restricted() const { return !(print && modify && copy && annotate); }
};

[[nodiscard]] std::array<uint8_t, 16> md5Digest(std::string_view bytes);
// RC4 over `bytes` in place (encrypting and decrypting are the same).
void rc4(std::string_view key, std::string& bytes);
// AES-128: one block, and CBC with PKCS#7 padding (the result starts with the 16-byte `iv`).
// Throw velkaro::Error for keys, blocks or vectors that are not 16 bytes.
[[nodiscard]] std::array<uint8_t, 16> aes128EncryptBlock(std::string_view key, std::string_view block);
[[nodiscard]] std::string aes128CbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain);

// The standard security handler with a 128-bit key, revision 4 (AES) or 3 (RC4), with an empty
// user password so that anyone opens the file and readers honour the permissions, and an owner
// password nobody is told. Every string and stream of an object is encrypted with that object's
// own key.
class StandardEncryption {
public:
    enum class Cipher { Aes, Rc4 };
    // `fileIdentifier`: the first /ID entry's bytes (not hex); `ownerPassword`: any bytes.
    StandardEncryption(const Permissions& permissions, std::string_view fileIdentifier,
                       std::string_view ownerPassword, Cipher cipher = Cipher::Aes);

    // The /Encrypt dictionary, written without encryption.
    [[nodiscard]] std::string dictionary() const;
    [[nodiscard]] int32_t permissionBits() const { return permissionBits_; }

    // In place; AES makes the bytes longer (vector in front, padding behind).
    void encrypt(int object, std::string& bytes) const;
    // `body` (a dictionary, array or other value) with each literal or hex string replaced by its
    // encrypted bytes as a hex string.
    [[nodiscard]] std::string encryptStrings(int object, std::string_view body) const;

private:
    [[nodiscard]] std::string objectKey(int object) const;
    void encryptWithKey(const std::string& key, std::string& bytes) const;

    Cipher cipher_;
    mutable std::mt19937_64 vectors_; // AES initial vectors: unique, not secret
    int32_t permissionBits_ = 0;
    std::string key_, owner_, user_;
};

} // namespace velkaro::report::pdf
