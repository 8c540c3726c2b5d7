/*
 * Writes a whole PDF through writer_, which hands out object numbers with reserve() and writes
 * objects and streams by number. The catalog and page tree are reserved at construction, so each
 * page can name its parent before the tree is written in finish(). addPage() merges each
 * FinishedPage's glyph use and characters into per-face records, and writes each picture once per
 * content, a resource dictionary, the content stream and the page object. setPermissions() must
 * come before any page or font, and addPage() after finish() throws.
 */
#include "report/pdf/PdfDocument.h"

#include "base/Error.h"
#include "report/pdf/FontFace.h"
#include "report/pdf/PdfSyntax.h"
#include "report/pdf/PictureDecoding.h"

#include <zlib.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <random>

namespace velkaro::report::pdf {

namespace {

// Turns 1/96-inch units into points: 816 units are 612 points.
constexpr double kPointsPerUnit = 0.75;

// Returns zlib-wrapped Flate data; the buffer starts at compressBound's worst case and is cut to
// the written length.
std::string deflate(std::string_view data, int level) {
    uLongf length = compressBound(uLong(data.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), level) != Z_OK)
        throw Error("PDF: no se puede comprimir");
    out.resize(length);
    return out;
}

// 64-bit FNV-1a over the bytes, one part of the content key in pictureObject.
uint64_t fnv1a(std::string_view bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (const char c : bytes)
        hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    return hash;
}

// Each random_device draw supplies up to four bytes, low byte first; a count of 5 takes two draws
// and keeps one byte of the second.
std::string randomBytes(size_t count) {
    std::random_device device;
    std::string bytes;
    while (bytes.size() < count) {
        const unsigned value = device();
        for (int i = 0; i < 4 && bytes.size() < count; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// Always writes generation 0.
void appendReference(std::string& out, int object) {
    appendInteger(out, object);
    out.append(" 0 R");
}

} // namespace

// The 16 random bytes feed the encryption and, in hex, the trailer identifier.
PdfDocument::PdfDocument(std::ostream& out) : fileIdentifier_(randomBytes(16)), writer_(out) {
    catalog_ = writer_.reserve();
    pageTree_ = writer_.reserve();
}

void PdfDocument::setPermissions(const Permissions& permissions, StandardEncryption::Cipher cipher) {
    // Encryption is set up before anything is written, so the call is refused once pages or fonts
    // exist or when encryption is already set.
    if (!pageObjects_.empty() || !fonts_.empty() || encryption_)
        throw Error("PDF: los permisos se fijan antes de la primera página");
    // Without restrictions, the document stays unencrypted.
    if (!permissions.restricted())
        return;
    encryption_ = std::make_unique<StandardEncryption>(permissions, fileIdentifier_, randomBytes(32), cipher);
    // The dictionary is written as its own object, then the writer switches to encrypting and is
    // given that object's number.
    const int dictionary = writer_.reserve();
    writer_.writeObject(dictionary, encryption_->dictionary());
    writer_.encryptWith(*encryption_, dictionary);
}

PdfDocument::~PdfDocument() = default;

// A new face gets a reserved object number, empty bitsets sized like the page's, and a place in
// fontOrder_, which sets the order in which finish() writes fonts.
PdfDocument::DocumentFont& PdfDocument::font(const FontFace* face) {
    auto [it, inserted] = fonts_.try_emplace(face);
    if (inserted) {
        it->second.object = writer_.reserve();
        it->second.used.assign((face->glyphCount() + 63) / 64, 0);
        it->second.mapped.assign(it->second.used.size(), 0);
        fontOrder_.push_back(face);
    }
    return it->second;
}

void PdfDocument::addPage(FinishedPage&& page) {
    if (finished_)
        throw Error("PDF: el documento ya está terminado");
    std::string resources = "<<";
    if (!page.fonts.empty()) {
        resources.append("/Font<<");
        for (size_t i = 0; i < page.fonts.size(); ++i) {
            PageFontUse& use = page.fonts[i];
            DocumentFont& target = font(use.face);
            // OR-ing the bits, up to the shorter bitset, collects every glyph that any page drew.
            for (size_t word = 0; word < use.used.size() && word < target.used.size(); ++word)
                target.used[word] |= use.used[word];
            for (auto& [glyph, characters] : use.characters) {
                uint64_t& bits = target.mapped[glyph >> 6];
                if ((bits >> (glyph & 63)) & 1) {
                    if (characters == " ")
                        for (const size_t index : target.provisional)
                            if (target.characters[index].first == glyph)
                                target.characters[index].second.assign(1, ' ');
                    continue;
                }
                bits |= uint64_t(1) << (glyph & 63);
                if (isSpaceStandIn(characters))
                    target.provisional.push_back(target.characters.size());
                target.characters.emplace_back(glyph, std::move(characters));
            }
            // The page's /F<i> names keep PageContent's indices but point at the document-wide
            // font object.
            resources.append("/F");
            appendInteger(resources, int64_t(i));
            resources.push_back(' ');
            appendReference(resources, target.object);
        }
        resources.append(">>");
    }
    if (!page.pictures.empty()) {
        resources.append("/XObject<<");
        for (size_t i = 0; i < page.pictures.size(); ++i) {
            resources.append("/Im");
            appendInteger(resources, int64_t(i));
            resources.push_back(' ');
            appendReference(resources, pictureObject(page.pictures[i]));
        }
        resources.append(">>");
    }
    if (!page.shadings.empty()) {
        resources.append("/Shading<<");
        // Each shading is written inline as an axial shading extended past both ends, blending
        // linearly (N 1) from C0 to C1 over 0 to 1.
        for (size_t i = 0; i < page.shadings.size(); ++i) {
            const PageShading& shading = page.shadings[i];
            resources.append("/Sh");
            appendInteger(resources, int64_t(i));
            resources.append("<</ShadingType 2/ColorSpace/DeviceRGB/Extend[true true]/Coords[");
            for (const double value : {shading.x0, shading.y0, shading.x1, shading.y1}) {
                appendNumber(resources, value);
                resources.push_back(' ');
            }
            resources.append("]/Function<</FunctionType 2/Domain[0 1]/N 1/C0[");
            for (const float value : {shading.from.red, shading.from.green, shading.from.blue}) {
                appendNumber(resources, value, 3);
                resources.push_back(' ');
            }
            resources.append("]/C1[");
            for (const float value : {shading.to.red, shading.to.green, shading.to.blue}) {
                appendNumber(resources, value, 3);
                resources.push_back(' ');
            }
            resources.append("]>>>>");
        }
        resources.append(">>");
    }
    resources.append(">>");

    // Pages in a row that use the same fonts and pictures share one resource dictionary.
    if (resources != lastResources_) {
        lastResources_ = std::move(resources);
        lastResourcesObject_ = writer_.reserve();
        writer_.writeObject(lastResourcesObject_, lastResources_);
    }
    const int contents = writer_.reserve();
    // FlateDecode is declared only when finish() deflated the content.
    writer_.writeStream(contents, page.deflated ? "/Filter/FlateDecode" : "", page.content);
    const int pageObject = writer_.reserve();
    std::string mediaBox = "[0 0 ";
    // The box is in points: 816 by 1056 units become 612 by 792.
    appendNumber(mediaBox, page.width * kPointsPerUnit, 3);
    mediaBox.push_back(' ');
    appendNumber(mediaBox, page.height * kPointsPerUnit, 3);
    mediaBox.push_back(']');
    std::string body = "<</Type/Page/Parent ";
    appendReference(body, pageTree_);
    // The first page's size is the page tree's; pages of that size inherit it.
    if (pageObjects_.empty())
        commonMediaBox_ = mediaBox;
    // Only pages whose box differs from the first page's write their own MediaBox.
    if (mediaBox != commonMediaBox_) {
        body.append("/MediaBox");
        body.append(mediaBox);
    }
    body.append("/Resources ");
    appendReference(body, lastResourcesObject_);
    body.append("/Contents ");
    appendReference(body, contents);
    body.append(">>");
    writer_.writeObject(pageObject, body);
    pageObjects_.push_back(pageObject);
    pageHeights_.push_back(page.height);
}

int PdfDocument::pictureObject(const PictureSource& picture) {
    // -1 stands for no transparent colour and cannot equal any 32-bit colour value.
    const int64_t transparent = picture.transparentColor ? int64_t(*picture.transparentColor) : -1;
    // The same address, size and transparency reuse the object at once, without hashing.
    const auto address = std::make_tuple(picture.bytes.data(), picture.bytes.size(), transparent);
    if (const auto found = picturesByAddress_.find(address); found != picturesByAddress_.end())
        return found->second;
    // Otherwise two hashes, the size and the transparency identify the content, so the same
    // picture at another address is written only once.
    const auto content =
        std::make_tuple(fnv1a(picture.bytes), uint64_t(std::hash<std::string_view>{}(picture.bytes)),
                        picture.bytes.size(), transparent);
    int object = 0;
    if (const auto found = picturesByContent_.find(content); found != picturesByContent_.end())
        object = found->second;
    else
        object = picturesByContent_[content] = writePicture(picture);
    // The address is remembered either way for later lookups.
    picturesByAddress_[address] = object;
    return object;
}

int PdfDocument::writePicture(const PictureSource& source) {
    // The number is reserved before decoding, so a picture that fails still has an object for
    // pages to name.
    const int object = writer_.reserve();
    DecodedPicture picture;
    try {
        picture = decodePicture(source.format, source.bytes, source.transparentColor);
    } catch (const Error& error) {
        // The decoder's message is kept as a warning, and writing goes on.
        warnings_.push_back(error.what());
        // An empty form keeps the page's reference valid and draws nothing.
        writer_.writeStream(object, "/Type/XObject/Subtype/Form/BBox[0 0 1 1]", "");
        return object;
    }
    std::string dictionary = "/Type/XObject/Subtype/Image/Width ";
    appendInteger(dictionary, picture.width);
    dictionary.append("/Height ");
    appendInteger(dictionary, picture.height);
    dictionary.append("/BitsPerComponent 8/ColorSpace");
    // One component is grey, four is CMYK, and any other count is RGB.
    dictionary.append(picture.components == 1   ? "/DeviceGray"
                      : picture.components == 4 ? "/DeviceCMYK"
                                                : "/DeviceRGB");
    // An alpha channel becomes a separate greyscale image, deflated and linked as the soft mask.
    if (!picture.alpha.empty()) {
        const int mask = writer_.reserve();
        std::string maskDictionary = "/Type/XObject/Subtype/Image/Width ";
        appendInteger(maskDictionary, picture.width);
        maskDictionary.append("/Height ");
        appendInteger(maskDictionary, picture.height);
        maskDictionary.append("/BitsPerComponent 8/ColorSpace/DeviceGray/Filter/FlateDecode");
        writer_.writeStream(mask, maskDictionary, deflate(picture.alpha, 6));
        dictionary.append("/SMask ");
        appendReference(dictionary, mask);
    }
    // JPEG data is passed through as it is; inverted CMYK gets a Decode array that reverses each
    // of the four components.
    if (picture.kind == DecodedPicture::Kind::Jpeg) {
        if (picture.invertedCmyk)
            dictionary.append("/Decode[1 0 1 0 1 0 1 0]");
        dictionary.append("/Filter/DCTDecode");
        writer_.writeStream(object, dictionary, picture.data);
    } else {
        std::string stored = deflate(picture.data, 6);
        // Photographs shrink as JPEG; drawings and small pictures stay smaller (and exact) in Flate.
        std::string jpeg;
        // Re-encoding as JPEG is tried only without alpha and for non-CMYK pictures; an encoder
        // failure leaves Flate.
        if (picture.alpha.empty() && picture.components != 4) {
            try {
                jpeg = encodeJpeg(picture, jpegQuality_);
            } catch (const Error&) {
                jpeg.clear();
            }
        }
        // The smaller encoding is written, and Flate is kept on a tie.
        if (!jpeg.empty() && jpeg.size() < stored.size()) {
            dictionary.append("/Filter/DCTDecode");
            writer_.writeStream(object, dictionary, jpeg);
        } else {
            dictionary.append("/Filter/FlateDecode");
            writer_.writeStream(object, dictionary, stored);
        }
    }
    return object;
}

void PdfDocument::finish() {
    // Runs once; later calls return at once.
    if (finished_)
        return;
    finished_ = true;
    // Fonts are written only now, when every glyph that each page used is known.
    for (const FontFace* face : fontOrder_)
        writeFont(*face, fonts_.at(face));

    std::string kids = "<</Type/Pages/Kids[";
    for (size_t i = 0; i < pageObjects_.size(); ++i) {
        if (i)
            kids.push_back(' ');
        appendReference(kids, pageObjects_[i]);
    }
    kids.append("]/Count ");
    appendInteger(kids, int64_t(pageObjects_.size()));
    // With no pages, no common box exists and none is written.
    if (!commonMediaBox_.empty()) {
        kids.append("/MediaBox");
        kids.append(commonMediaBox_);
    }
    kids.append(">>");
    writer_.writeObject(pageTree_, kids);

    // A result of 0 means no outline, which leaves out /Outlines and the outline page mode.
    const int outline = writeOutline();
    std::string catalog = "<</Type/Catalog/Pages ";
    appendReference(catalog, pageTree_);
    if (outline) {
        catalog.append("/Outlines ");
        appendReference(catalog, outline);
        catalog.append("/PageMode/UseOutlines");
    }
    catalog.append("/ViewerPreferences<<");
    if (preferences_.hideToolbar)
        catalog.append("/HideToolbar true");
    if (preferences_.hideMenubar)
        catalog.append("/HideMenubar true");
    if (preferences_.hideWindowUI)
        catalog.append("/HideWindowUI true");
    if (preferences_.fitWindow)
        catalog.append("/FitWindow true");
    if (preferences_.centerWindow)
        catalog.append("/CenterWindow true");
    // PrintScaling is always written, as AppDefault or None.
    catalog.append(preferences_.printScaling ? "/PrintScaling/AppDefault" : "/PrintScaling/None");
    catalog.append(">>>>");
    writer_.writeObject(catalog_, catalog);

    const int info = writer_.reserve();
    std::string infoBody = "<<";
    const std::pair<const char*, const std::string*> entries[] = {{"/Title", &info_.title},
                                                                  {"/Author", &info_.author},
                                                                  {"/Subject", &info_.subject},
                                                                  {"/Creator", &info_.creator},
                                                                  {"/Producer", &info_.producer}};
    // Only non-empty fields are written, as text strings.
    for (const auto& [key, value] : entries) {
        if (value->empty())
            continue;
        infoBody.append(key);
        appendTextString(infoBody, *value);
    }
    // The date is in UTC, formatted already in parentheses as a PDF string.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[32];
    std::strftime(date, sizeof date, "(D:%Y%m%d%H%M%SZ)", &utc);
    infoBody.append("/CreationDate");
    infoBody.append(date);
    infoBody.append(">>");
    writer_.writeObject(info, infoBody);

    // Uppercase hex, two digits per byte: 16 bytes give 32 digits.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string identifier;
    for (const char c : fileIdentifier_) {
        identifier.push_back(kDigits[uint8_t(c) >> 4]);
        identifier.push_back(kDigits[uint8_t(c) & 15]);
    }
    writer_.finish(catalog_, info, identifier);
}

} // namespace velkaro::report::pdf
