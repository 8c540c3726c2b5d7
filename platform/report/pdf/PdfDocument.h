#pragma once

#include "report/pdf/Encryption.h"
#include "report/pdf/ObjectWriter.h"
#include "report/pdf/PageContent.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace velkaro::report::pdf {

class FontFace;

struct DocumentInfo {
    std::string title, author, subject, creator, producer;
};

// What the viewer is asked to do when it opens the file.
struct ViewerPreferences {
    bool hideToolbar = false, hideMenubar = false, hideWindowUI = false;
    bool fitWindow = false, centerWindow = false;
    bool printScaling = false; // false: print at actual size
};

// A bookmark: its title, the page (0-based) and the y (1/96 inch from the top) it shows.
struct OutlineNode {
    std::string title;
    int page = 0;
    double y = 0;
    std::vector<OutlineNode> children;
};

// A PDF file written as pages are added: contents and pictures go out at once, fonts (subset to
// the glyphs all pages used), the page tree and the outline at finish(). Not thread-safe; pages
// are built elsewhere (see PageContent) and added in order.
class PdfDocument {
public:
    explicit PdfDocument(std::ostream& out);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    void setInfo(DocumentInfo info) { info_ = std::move(info); }
    void setViewerPreferences(const ViewerPreferences& preferences) { preferences_ = preferences; }
    // Restrictions encrypt the file (see StandardEncryption); everything allowed leaves it plain.
    // Only before the first page; throws velkaro::Error after it.
    void setPermissions(const Permissions& permissions,
                        StandardEncryption::Cipher cipher = StandardEncryption::Cipher::Aes);
    // Opaque pictures that are not JPEG files are stored as JPEG at this quality (1-100) when
    // that is smaller than lossless; JPEG files are stored as they are.
    void setJpegQuality(int quality) { jpegQuality_ = quality; }
    // Pages outside the document are dropped from the outline.
    void setOutline(std::vector<OutlineNode> outline) { outline_ = std::move(outline); }

    // Throws velkaro::Error when the output fails. A picture that cannot be decoded is left
    // out (its place stays empty) and reported in warnings().
    void addPage(FinishedPage&& page);
    [[nodiscard]] int pageCount() const { return int(pageObjects_.size()); }

    // Embeds the fonts and writes the rest of the file; throws velkaro::Error when a font cannot
    // be embedded or the output fails.
    void finish();

    [[nodiscard]] const std::vector<std::string>& warnings() const { return warnings_; }

private:
    struct DocumentFont {
        int object = 0;
        std::vector<uint64_t> used;
        std::vector<uint64_t> mapped;
        std::vector<std::pair<uint16_t, std::string>> characters;
        std::vector<size_t> provisional; // characters entries of space stand-ins
    };
    DocumentFont& font(const FontFace* face);
    int pictureObject(const PictureSource& picture);
    int writePicture(const PictureSource& picture);
    void writeFont(const FontFace& face, const DocumentFont& font);
    // The CMap of FontFace::shortCodes, written once when first needed.
    int shortCodesEncoding();
    int writeOutline();

    std::string fileIdentifier_; // random bytes, also the encryption's salt
    std::unique_ptr<StandardEncryption> encryption_;
    ObjectWriter writer_;
    int catalog_, pageTree_;
    std::vector<int> pageObjects_;
    std::string commonMediaBox_;
    std::string lastResources_;
    int lastResourcesObject_ = 0;
    int shortCodesEncoding_ = 0;
    std::vector<double> pageHeights_;
    std::map<const FontFace*, DocumentFont> fonts_;
    std::vector<const FontFace*> fontOrder_;
    std::map<std::tuple<const char*, size_t, int64_t>, int> picturesByAddress_;
    std::map<std::tuple<uint64_t, uint64_t, size_t, int64_t>, int> picturesByContent_;
    DocumentInfo info_;
    ViewerPreferences preferences_;
    int jpegQuality_ = 95;
    std::vector<OutlineNode> outline_;
    std::vector<std::string> warnings_;
    bool finished_ = false;
};

} // namespace velkaro::report::pdf
