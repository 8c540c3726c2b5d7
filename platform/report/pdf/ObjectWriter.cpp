/*
 * Serialises numbered PDF objects into a stream, buffering output and recording each object's byte
 * offset for the cross-reference table. Numbers come from reserve, and each is written once
 * through writeObject or writeStream. Output gathers in buffer_ and is written out once it reaches
 * the flush size; position_ counts the bytes already written out, so bytesWritten always gives the
 * true file offset. After encryptWith, the strings and stream data of every later object are
 * encrypted under that object's number.
 */
#include "report/pdf/ObjectWriter.h"

#include "base/Error.h"
#include "report/pdf/Encryption.h"
#include "report/pdf/PdfSyntax.h"

#include <cstdio>

namespace velkaro::report::pdf {

namespace {
// Flush threshold of 1 MiB.
constexpr size_t kFlushSize = 1 << 20;
// Marks a number that is reserved but not yet written; no real offset can reach this value.
constexpr uint64_t kUnwritten = ~uint64_t(0);
} // namespace

// The header goes into the buffer, so the offsets of later objects include it.
ObjectWriter::ObjectWriter(std::ostream& out) : out_(out) {
    // The binary comment tells transfer programs the file is not text.
    buffer_.append("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
}

// Numbers start at 1, because slot 0 already holds the free-list head.
int ObjectWriter::reserve() {
    offsets_.push_back(kUnwritten);
    return int(offsets_.size() - 1);
}

void ObjectWriter::encryptWith(const StandardEncryption& encryption, int dictionary) {
    encryption_ = &encryption;
    encryptionDictionary_ = dictionary;
}

void ObjectWriter::begin(int object) {
    // Rejects object 0, unreserved numbers and a second write of the same number. The offset is
    // recorded before the "N 0 obj" line, because the cross-reference entry points at that line.
    if (object <= 0 || size_t(object) >= offsets_.size() || offsets_[size_t(object)] != kUnwritten)
        throw Error("PDF: objeto " + std::to_string(object) + " no reservado o ya escrito");
    offsets_[size_t(object)] = bytesWritten();
    appendInteger(buffer_, object);
    buffer_.append(" 0 obj\n");
}

void ObjectWriter::writeObject(int object, std::string_view body) {
    begin(object);
    if (encryption_)
        buffer_.append(encryption_->encryptStrings(object, body));
    else
        buffer_.append(body);
    buffer_.append("\nendobj\n");
    if (buffer_.size() >= kFlushSize)
        flush();
}

void ObjectWriter::writeStream(int object, std::string_view dictionaryEntries, std::string_view data) {
    std::string encrypted;
    // Data is encrypted into a copy before begin, so /Length below is the size of the bytes
    // actually written.
    if (encryption_) {
        encrypted.assign(data);
        encryption_->encrypt(object, encrypted);
        data = encrypted;
    }
    begin(object);
    buffer_.append("<<");
    if (encryption_)
        buffer_.append(encryption_->encryptStrings(object, dictionaryEntries));
    else
        buffer_.append(dictionaryEntries);
    buffer_.append("/Length ");
    appendInteger(buffer_, int64_t(data.size()));
    buffer_.append(">>\nstream\n");
    // A large stream bypasses the buffer. The buffered text is written first to keep the order,
    // then the data goes straight to the stream and is added to position_.
    if (data.size() >= kFlushSize) {
        flush();
        out_.write(data.data(), std::streamsize(data.size()));
        position_ += data.size();
    } else {
        buffer_.append(data);
    }
    buffer_.append("\nendstream\nendobj\n");
    if (buffer_.size() >= kFlushSize)
        flush();
}

void ObjectWriter::flush() {
    out_.write(buffer_.data(), std::streamsize(buffer_.size()));
    position_ += buffer_.size();
    buffer_.clear();
}

void ObjectWriter::finish(int catalog, int info, std::string_view fileIdentifier) {
    for (size_t object = 1; object < offsets_.size(); ++object)
        if (offsets_[object] == kUnwritten)
            throw Error("PDF: el objeto " + std::to_string(object) + " no se ha escrito");
    // Offset of the table itself, written after startxref.
    const uint64_t crossReference = bytesWritten();
    buffer_.append("xref\n0 ");
    appendInteger(buffer_, int64_t(offsets_.size()));
    // Entry for object 0, the free-list head, with generation 65535.
    buffer_.append("\n0000000000 65535 f\r\n");
    char entry[32];
    for (size_t object = 1; object < offsets_.size(); ++object) {
        // Each entry is exactly 20 bytes: a ten-digit offset, a five-digit generation, "n" and a
        // two-byte line end, as the cross-reference format requires.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                      static_cast<unsigned long long>(offsets_[object]));
        buffer_.append(entry);
        if (buffer_.size() >= kFlushSize)
            flush();
    }
    buffer_.append("trailer\n<</Size ");
    appendInteger(buffer_, int64_t(offsets_.size()));
    buffer_.append("/Root ");
    appendInteger(buffer_, catalog);
    buffer_.append(" 0 R");
    if (info > 0) {
        buffer_.append("/Info ");
        appendInteger(buffer_, info);
        buffer_.append(" 0 R");
    }
    if (encryptionDictionary_ > 0) {
        buffer_.append("/Encrypt ");
        appendInteger(buffer_, encryptionDictionary_);
        buffer_.append(" 0 R");
    }
    // Both halves of /ID use the same identifier.
    buffer_.append("/ID[<");
    buffer_.append(fileIdentifier);
    buffer_.append("><");
    buffer_.append(fileIdentifier);
    buffer_.append(">]>>\nstartxref\n");
    appendInteger(buffer_, int64_t(crossReference));
    buffer_.append("\n%%EOF\n");
    flush();
    // Stream failures persist in the stream's state, so this one check also catches errors from
    // earlier writes.
    out_.flush();
    if (!out_)
        throw Error("No se puede escribir el archivo PDF");
}

} // namespace velkaro::report::pdf
