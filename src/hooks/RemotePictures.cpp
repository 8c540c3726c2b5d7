/*
 * Fills empty picture objects from a web address at print time. raise passes only BeforePrint on
 * to frxReport1BeforePrint, which reads the picture and stops unless it is empty. It then stores
 * an empty bitmap before any network work and fetches the body into a BoundedBuffer, with the TLS
 * transport attached or detached for that address. The body is decoded by the extension's decoder
 * and stored as a bitmap file.
 */
#include "hooks/RemotePictures.h"

#include "hooks/PictureAddress.h"
#include "hooks/PictureDecoding.h"
#include "report/model/Picture.h"

#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

using velkaro::report::Component;
using velkaro::report::Picture;

namespace {

// Collects a body up to a limit; past it the stream goes bad and the client abandons the request.
class BoundedBuffer final : public std::streambuf {
public:
    explicit BoundedBuffer(std::size_t limit) : limit_(limit) {}
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        // A write that would cross the limit stores none of its bytes and reports 0, which makes
        // the ostream bad; bytes_ never grows past limit_.
        if (count < 0 || bytes_.size() + std::size_t(count) > limit_)
            return 0;
        bytes_.append(data, std::size_t(count));
        return count;
    }
    int_type overflow(int_type character) override {
        // An eof argument writes nothing and reports success, as streambuf requires.
        if (traits_type::eq_int_type(character, traits_type::eof()))
            return traits_type::not_eof(character);
        const char byte = traits_type::to_char_type(character);
        return xsputn(&byte, 1) == 1 ? character : traits_type::eof();
    }

private:
    std::size_t limit_;
    std::string bytes_;
};

Picture emptyBitmap() {
    return Picture{"TBitmap", {}, Picture::Layout::SizePrefixed};
}

} // namespace

RemotePictures::RemotePictures(velkaro::http::HttpClient& client, velkaro::http::TlsTransport& transport)
    : IdHTTP1(client), IdSSLIOHandlerSocketOpenSSL1(transport) {}

void RemotePictures::raise(velkaro::report::ReportEvent event, Component& component, std::string_view) {
    if (event == velkaro::report::ReportEvent::BeforePrint)
        frxReport1BeforePrint(component);
}

void RemotePictures::frxReport1BeforePrint(Component& Sender) {
    if (Sender.className() != "TfrxPictureView")
        return;
    // A picture we cannot read is still a picture: it is left to print as the template has it.
    std::optional<Picture> current;
    try {
        current = velkaro::report::readPicture(Sender);
    } catch (...) {
        return;
    }
    if (!current || !current->empty())
        return;
    const std::string link(Sender.attribute("TagStr"));
    if (isBlankPictureAddress(link))
        return;
    const std::string extension = pictureAddressExtension(link);
    try {
        // Written before the request so the picture is no longer empty: a later BeforePrint for
        // this object returns at the emptiness check instead of downloading again.
        velkaro::report::writePicture(Sender, emptyBitmap());
        BoundedBuffer buffer(maximumDownloadBytes);
        std::ostream body(&buffer);
        if (pictureAddressWantsTls(link)) {
            IdSSLIOHandlerSocketOpenSSL1.minimumVersion = velkaro::http::TlsVersion::Tls1_0;
            IdHTTP1.setTlsTransport(&IdSSLIOHandlerSocketOpenSSL1);
        } else {
            IdHTTP1.setTlsTransport(nullptr);
        }
        IdHTTP1.get(link, body);
        // The decoder is chosen only after the download, so an address with an unsupported
        // extension is still fetched and then leaves the empty bitmap.
        const PictureDecoder decoder = decoderForExtension(extension);
        if (decoder == PictureDecoder::None)
            return;
        const std::optional<QImage> image = decodeDownloadedPicture(buffer.bytes(), decoder);
        if (!image)
            return;
        velkaro::report::writePicture(Sender,
                                      Picture{"TBitmap", bitmapFile(*image), Picture::Layout::SizePrefixed});
    } catch (...) {
        // Every failure leaves the empty bitmap: the object prints blank.
    }
}
