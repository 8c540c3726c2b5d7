#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::pdf {

// Writes numbered objects to a stream and, at the end, the cross-reference table and trailer.
// Object numbers are reserved first (so that objects can refer to ones written later) and each
// is written once. Not thread-safe.
class StandardEncryption;

class ObjectWriter {
public:
    explicit ObjectWriter(std::ostream& out);
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    [[nodiscard]] int reserve();

    // From now on every string and stream written is encrypted (the encryption must outlive the
    // writer); the trailer names `dictionary` (written before, unencrypted) as /Encrypt.
    void encryptWith(const StandardEncryption& encryption, int dictionary);

    // An object whose body is `body` (a dictionary, array or other value).
    void writeObject(int object, std::string_view body);
    // A stream object: `dictionaryEntries` go inside << >> before /Length.
    void writeStream(int object, std::string_view dictionaryEntries, std::string_view data);

    // The cross-reference table and trailer; throws velkaro::Error if a reserved object was
    // never written or the output failed.
    // `fileIdentifier` in hex.
    void finish(int catalog, int info, std::string_view fileIdentifier);

    [[nodiscard]] uint64_t bytesWritten() const { return position_ + buffer_.size(); }

private:
    void begin(int object);
    void flush();

    std::ostream& out_;
    std::string buffer_;
    uint64_t position_ = 0;
    std::vector<uint64_t> offsets_{0}; // object 0 is the free list head
    const StandardEncryption* encryption_ = nullptr;
    int encryptionDictionary_ = 0;
};

} // namespace velkaro::report::pdf
