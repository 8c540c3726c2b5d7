/*
 * Runs report preparations with the RemotePictures hook attached, for a picture object whose
 * TagStr holds an address. The hook downloads the bytes over HTTP or HTTPS from loopback servers,
 * decodes them by extension, and stores the result in the template's picture so printed pages show
 * it. pictureTemplate writes the report XML, PictureJob loads and prepares it with the hook, and
 * pictureCentres renders the first page to read the centre colour of each printed Picture1.
 * Request counts show when the hook downloads and when it does not, and the client's transport
 * shows how HTTPS is left afterwards.
 */
#include "PictureSamples.h"

#include "LoopbackHttpServer.h"
#include "hooks/RemotePictures.h"
#include "hooks/TemplateUpload.h"
#include "report/engine/Engine.h"
#include "report/model/Picture.h"
#include "report/model/Report.h"
#include "report/render/PageImages.h"
#include "report/render/PagePainter.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace velkaro;
using namespace velkaro::hooks::testing;
using velkaro::testing::LoopbackHttpServer;
using velkaro::testing::Reply;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 160, 0);
const QColor kWhite(255, 255, 255);

// Escapes the three characters that would break a double-quoted XML attribute: &, " and <.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char character : text) {
        if (character == '&')
            out += "&amp;";
        else if (character == '"')
            out += "&quot;";
        else if (character == '<')
            out += "&lt;";
        else
            out += character;
    }
    return out;
}

// A report whose title band holds Picture1 with that TagStr (and any further attributes); with
// `rows`, the picture sits in a data band printed that many times instead.
std::string pictureTemplate(std::string_view tagStr, std::string_view pictureAttributes = {}, int rows = 0,
                            std::string_view reportAttributes = {}) {
    // With KeepAspectRatio off, any image is stretched over the whole 40 × 30 box, so the centre
    // pixel shows the picture's colour.
    std::string picture =
        "<TfrxPictureView Name=\"Picture1\" Left=\"10\" Top=\"2\" Width=\"40\" Height=\"30\" "
        "KeepAspectRatio=\"False\" TagStr=\"" +
        escaped(tagStr) + "\" " + std::string(pictureAttributes) + "/>";
    // RowCount prints the data band that many times, giving that many printed instances of
    // Picture1.
    std::string band = rows > 0
                           ? "<TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"100\" Width=\"718\" "
                             "Height=\"34\" RowCount=\"" +
                                 std::to_string(rows) + "\">" + picture + "</TfrxMasterData>"
                           : "<TfrxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"20\" Width=\"718\" "
                             "Height=\"34\">" +
                                 picture + "</TfrxReportTitle>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.3.16\" " +
           std::string(reportAttributes) +
           "><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
           "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">" +
           band + "</TfrxReportPage></TfrxReport>\n";
}

// The form's parts that the hook works with, and the report it prepares.
struct PictureJob {
    // The hook is constructed from the client and the TLS transport, so both are declared before
    // it and built first.
    http::HttpClient IdHTTP1;
    http::TlsTransport IdSSLIOHandlerSocketOpenSSL1{http::TlsVersion::Tls1_0, http::CertificateCheck::None};
    RemotePictures hook{IdHTTP1, IdSSLIOHandlerSocketOpenSSL1};
    report::Report report;
    report::text::FontLibrary fonts;
    const report::FunctionRegistry functions = report::standardFunctions();

    explicit PictureJob(const std::string& xml) {
        // These timeouts bound each download so that a server that stops answering ends the test
        // instead of stalling it.
        IdHTTP1.setConnectTimeout(std::chrono::milliseconds(5000));
        IdHTTP1.setReadTimeout(std::chrono::milliseconds(5000));
        EXPECT_TRUE(report.load(xml));
    }

    report::PreparationResult prepare() {
        report::ReportEngine engine(report, fonts, functions);
        // Attaching the hook as the engine's events is what lets it act on the picture objects
        // during preparation.
        engine.setEvents(&hook);
        report::PreparationResult result = engine.prepare();
        EXPECT_EQ(result.outcome, report::PreparationOutcome::Prepared);
        return result;
    }

    [[nodiscard]] report::Picture templatePicture() {
        const report::Component* object = report.root().findByName("Picture1");
        EXPECT_NE(object, nullptr);
        // Reads the picture as it now stands in the loaded template, where the hook stores what it
        // downloaded. A missing or unreadable one compares as an empty Picture.
        return object ? report::readPicture(*object).value_or(report::Picture{}) : report::Picture{};
    }
};

// The colour at the centre of every instance of Picture1 on the first page, rendered at 96 dpi.
std::vector<QColor> pictureCentres(const report::PreparationResult& result) {
    std::vector<QColor> colours;
    if (result.report.pages.empty())
        return colours;
    report::render::PagePainter painter(result.report);
    const QImage page = report::render::renderPageImage(painter, result.report.pages.front(), 96);
    for (const report::PageItem& item : result.report.pages.front().items) {
        report::Box box;
        uint32_t name = report::kNoIndex;
        // Both a picture item and a plain frame fill count, so an object printed without an image
        // still gives an entry with the colour of its blank box.
        if (const auto* picture = std::get_if<report::PictureItem>(&item)) {
            box = picture->box;
            name = picture->name;
        } else if (const auto* frame = std::get_if<report::FrameFillItem>(&item)) {
            box = frame->box;
            name = frame->name;
        } else {
            continue;
        }
        // Only items named Picture1 are sampled; box coordinates are used directly as pixel
        // positions on the 96 dpi page image.
        if (result.report.nameOf(name) == "Picture1")
            colours.push_back(page.pixelColor(int(box.left + box.width / 2), int(box.top + box.height / 2)));
    }
    return colours;
}

bool near(const QColor& a, const QColor& b) {
    // A tolerance of 40 per channel absorbs JPEG loss and smoothing while still telling red,
    // green, blue and white apart.
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

size_t requestsFor(const LoopbackHttpServer& server, std::string_view path) {
    size_t count = 0;
    // Counts by path only, so a request that carried a query string counts toward its path.
    for (const auto& request : server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

// The empty bitmap the hook leaves when it downloads but shows nothing: the class is set and the
// data is empty.
const report::Picture kEmptyBitmap{"TBitmap", {}, report::Picture::Layout::SizePrefixed};

struct Servers {
    LoopbackHttpServer plain;
    // A second server that speaks TLS, so that each address below exists over both http and https.
    LoopbackHttpServer secure{"127.0.0.1", 0, velkaro::testing::TlsServerSettings{}};
    Servers() {
        const QImage red = solidImage(8, 6, kRed);
        for (LoopbackHttpServer* server : {&plain, &secure}) {
            // Every route serves the same red image, encoded as its name suggests except where a
            // route says otherwise.
            server->on("/img/logo.png", Reply::ok(encodedImage(red, PictureDecoder::Png)));
            server->on("/img/photo.jpg", Reply::ok(encodedImage(red, PictureDecoder::Jpeg)));
            server->on("/img/photo.Jpg", Reply::ok(encodedImage(red, PictureDecoder::Jpeg)));
            server->on("/img/anim.gif", Reply::ok(encodedImage(red, PictureDecoder::Gif)));
            server->on("/img/plain.bmp", Reply::ok(encodedImage(red, PictureDecoder::Bitmap)));
            server->on("/img/photo.jpeg", Reply::ok(encodedImage(red, PictureDecoder::Jpeg)));
            server->on("/img/picture", Reply::ok(encodedImage(red, PictureDecoder::Png)));
            // PNG bytes under a .jpg name, which the JPEG decoder chosen by extension cannot read.
            server->on("/img/wrong.jpg", Reply::ok(encodedImage(red, PictureDecoder::Png)));
            // A header claiming 200000 × 200000 pixels, beyond what the decoder accepts.
            server->on("/img/huge.png", Reply::ok(pngClaiming(200000, 200000)));
        }
    }
};

TEST(RemotePictures, EachFormatIsShownOverHttpAndHttps) {
    Servers servers;
    for (LoopbackHttpServer* server : {&servers.plain, &servers.secure}) {
        for (const char* path :
             {"/img/logo.png", "/img/photo.jpg", "/img/photo.Jpg", "/img/anim.gif", "/img/plain.bmp"}) {
            const std::string address = server->url(path);
            PictureJob job(pictureTemplate(address));
            const std::vector<QColor> centres = pictureCentres(job.prepare());
            ASSERT_EQ(centres.size(), 1u) << address;
            EXPECT_TRUE(near(centres[0], kRed)) << address << " " << centres[0].name().toStdString();
            // Every format ends up stored in the template as a TBitmap.
            EXPECT_EQ(job.templatePicture().graphicClass, "TBitmap") << address;
            EXPECT_EQ(requestsFor(*server, path), 1u) << address;
            const auto requests = server->requests();
            // tlsVersion is empty for a plain connection, so it tells which server the download
            // reached.
            EXPECT_EQ(requests.back().tlsVersion.empty(), server == &servers.plain) << address;
            // The transport stays as this download chose it.
            EXPECT_EQ(job.IdHTTP1.tlsTransport() != nullptr, server == &servers.secure) << address;
        }
    }
}

TEST(RemotePictures, PngKeepsItsTransparency) {
    LoopbackHttpServer server;
    server.on("/half.png",
              Reply::ok(encodedImage(solidImage(8, 8, QColor(0, 0, 255), true), PictureDecoder::Png)));
    // The object's own fill (green) shows through the transparent half.
    PictureJob job(pictureTemplate(server.url("/half.png"), "Fill.BackColor=\"40960\""));
    const report::PreparationResult result = job.prepare();
    report::render::PagePainter painter(result.report);
    const QImage page = report::render::renderPageImage(painter, result.report.pages.front(), 96);
    const auto* picture = std::get_if<report::PictureItem>(&result.report.pages.front().items.back());
    ASSERT_NE(picture, nullptr);
    const report::Box& box = picture->box;
    EXPECT_TRUE(near(page.pixelColor(int(box.left + box.width / 4), int(box.top + box.height / 2)), kGreen));
    EXPECT_TRUE(near(page.pixelColor(int(box.left + box.width * 3 / 4), int(box.top + box.height / 2)),
                     QColor(0, 0, 255)));
}

// Addresses that are downloaded once but whose bytes are not decoded, or cannot be: the object
// prints blank and keeps an empty bitmap.
TEST(RemotePictures, DownloadedButNotShown) {
    Servers servers;
    struct Case {
        std::string address;
        std::string path;
    };
    // /img/photo.jpeg has no decoder, the query string makes the extension ".PNG?V=2",
    // /img/picture has no extension at all, and /img/missing.png has no route.
    const Case cases[] = {
        {servers.plain.url("/img/photo.jpeg"), "/img/photo.jpeg"},
        {servers.plain.url("/img/logo.png?v=2"), "/img/logo.png"},
        {servers.plain.url("/img/picture"), "/img/picture"},
        {servers.plain.url("/img/wrong.jpg"), "/img/wrong.jpg"},
        {servers.plain.url("/img/huge.png"), "/img/huge.png"},
        {servers.plain.url("/img/missing.png"), "/img/missing.png"},
        // Redirected to https while the plain download detached the TLS transport.
        {servers.plain.url("/img/moved.png"), "/img/moved.png"},
    };
    servers.plain.on("/img/moved.png", Reply::redirect(302, servers.secure.url("/img/logo.png")));
    for (const Case& c : cases) {
        PictureJob job(pictureTemplate(c.address));
        const std::vector<QColor> centres = pictureCentres(job.prepare());
        ASSERT_EQ(centres.size(), 1u) << c.address;
        EXPECT_TRUE(near(centres[0], kWhite)) << c.address;
        EXPECT_EQ(job.templatePicture(), kEmptyBitmap) << c.address;
        EXPECT_EQ(requestsFor(servers.plain, c.path), 1u) << c.address;
    }
    // The redirect to https is never followed through: the secure server sees no request at all.
    EXPECT_TRUE(servers.secure.requests().empty());
}

// A body larger than any picture is abandoned while it arrives: the object prints blank.
TEST(RemotePictures, OversizedBodyIsAbandoned) {
    LoopbackHttpServer server;
    // The body is 8 MiB beyond the hook's download limit, sent in 1 MiB chunks. The writer stops
    // as soon as a write fails.
    const size_t total = RemotePictures::maximumDownloadBytes + (size_t(8) << 20);
    size_t sent = 0;
    Reply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n";
    reply.writer = [&sent, total](velkaro::testing::ReplyWriter& writer) {
        const std::string chunk(size_t(1) << 20, '\0');
        while (sent < total && writer.write(chunk))
            sent += chunk.size();
    };
    server.on("/img/big.png", reply);
    PictureJob job(pictureTemplate(server.url("/img/big.png")));
    const std::vector<QColor> centres = pictureCentres(job.prepare());
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_TRUE(near(centres[0], kWhite));
    EXPECT_EQ(job.templatePicture(), kEmptyBitmap);
    // sent is read only after the server is stopped; a count below the total shows the client hung
    // up partway through the body.
    server.stop();
    EXPECT_LT(sent, total);
}

// Addresses that never reach the TLS server: "HTTPS" in capitals and a leading blank do not get
// the TLS transport, and the client refuses https without it.
TEST(RemotePictures, OnlyLowerCaseHttpsGetsTls) {
    Servers servers;
    const std::string address = servers.secure.url("/img/logo.png");
    // "HTTPS" + substr(5) swaps the lowercase scheme for capitals; the other variant keeps the
    // scheme but puts a blank before it.
    for (const std::string& variant : {"HTTPS" + address.substr(5), " " + address}) {
        PictureJob job(pictureTemplate(variant));
        // The transport is attached beforehand, so the test shows the hook detaching it for these
        // addresses.
        job.IdHTTP1.setTlsTransport(&job.IdSSLIOHandlerSocketOpenSSL1);
        const std::vector<QColor> centres = pictureCentres(job.prepare());
        ASSERT_EQ(centres.size(), 1u) << variant;
        EXPECT_TRUE(near(centres[0], kWhite)) << variant;
        EXPECT_EQ(job.IdHTTP1.tlsTransport(), nullptr) << variant;
        EXPECT_EQ(job.templatePicture(), kEmptyBitmap) << variant;
    }
    EXPECT_TRUE(servers.secure.requests().empty());
}

TEST(RemotePictures, LeadingBlankGoesToTheClientAsItIs) {
    LoopbackHttpServer server;
    server.on("/img/logo.png", Reply::ok(encodedImage(solidImage(4, 4, kRed), PictureDecoder::Png)));
    PictureJob job(pictureTemplate(" " + server.url("/img/logo.png")));
    job.prepare();
    // Whatever the client makes of the blank, the picture is decided once and never retried.
    const size_t first = server.requests().size();
    job.prepare();
    EXPECT_EQ(server.requests().size(), first);
    // The stored picture is not empty, and a non-empty picture is what keeps the second
    // preparation from requesting again.
    EXPECT_FALSE(job.templatePicture().empty());
}

TEST(RemotePictures, NoRequestWithoutAnAddressOrForAFilledPicture) {
    LoopbackHttpServer server;
    server.on("/img/logo.png", Reply::ok(encodedImage(solidImage(4, 4, kRed), PictureDecoder::Png)));
    const report::Picture green =
        report::pictureFromImage(encodedImage(solidImage(4, 4, kGreen), PictureDecoder::Png));
    const std::string filled = "Picture.PropData=\"" + report::encodePicturePropData(green) + "\"";
    struct Case {
        std::string tagStr;
        std::string attributes;
        QColor shown;
    };
    // A stored kEmptyBitmap counts as filled, just like a real picture: no request is made and the
    // object prints blank.
    const Case cases[] = {
        {"", "", kWhite},
        {"   \t ", "", kWhite},
        {server.url("/img/logo.png"), filled, kGreen},
        {server.url("/img/logo.png"),
         "Picture.PropData=\"" + report::encodePicturePropData(kEmptyBitmap) + "\"", kWhite},
    };
    for (const Case& c : cases) {
        PictureJob job(pictureTemplate(c.tagStr, c.attributes));
        const report::Picture before = job.templatePicture();
        const std::vector<QColor> centres = pictureCentres(job.prepare());
        ASSERT_EQ(centres.size(), 1u) << c.tagStr;
        EXPECT_TRUE(near(centres[0], c.shown)) << c.tagStr;
        EXPECT_EQ(job.templatePicture(), before) << c.tagStr;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(RemotePictures, OnlyThePictureClassItselfIsFilled) {
    LoopbackHttpServer server;
    server.on("/img/logo.png", Reply::ok(encodedImage(solidImage(4, 4, kRed), PictureDecoder::Png)));
    PictureJob job(pictureTemplate(""));
    // The class name must match exactly; a longer name or a different case is left alone and
    // nothing is requested.
    for (const char* className : {"TfrxMemoView", "TfrxPictureViewEx", "tfrxpictureview"}) {
        report::Component object(className);
        object.setAttribute("TagStr", server.url("/img/logo.png"));
        // The hook's before-print handler is called directly on free-standing components, without
        // a preparation.
        job.hook.frxReport1BeforePrint(object);
        EXPECT_FALSE(object.hasAttribute("Picture.PropData")) << className;
    }
    EXPECT_TRUE(server.requests().empty());
}

// Ten rows, in one pass or two, and a second preparation: one request per object, and every
// printed instance points at the same picture.
TEST(RemotePictures, DownloadedOncePerObject) {
    for (const char* path : {"/img/logo.png", "/img/missing.png"}) {
        for (const char* passes : {"", "EngineOptions.DoublePass=\"True\""}) {
            LoopbackHttpServer server;
            server.on("/img/logo.png", Reply::ok(encodedImage(solidImage(4, 4, kRed), PictureDecoder::Png)));
            PictureJob job(pictureTemplate(server.url(path), {}, 10, passes));
            const report::PreparationResult result = job.prepare();
            const std::vector<QColor> centres = pictureCentres(result);
            ASSERT_EQ(centres.size(), 10u) << path << passes;
            const bool found = std::string_view(path) == "/img/logo.png";
            for (const QColor& centre : centres)
                EXPECT_TRUE(near(centre, found ? kRed : kWhite)) << path << passes;
            // Ten rows, with one pass or two, share at most one stored picture in the prepared
            // report.
            EXPECT_LE(result.report.pictures.size(), 1u);
            job.prepare();
            // There is one request over both preparations. After the first, the template already
            // holds the picture, or kEmptyBitmap when the address had no route.
            EXPECT_EQ(server.requests().size(), 1u) << path << passes;
        }
    }
}

TEST(RemotePictures, DownloadedPictureBecomesPartOfTheTemplate) {
    LoopbackHttpServer server;
    server.on("/img/logo.png", Reply::ok(encodedImage(solidImage(4, 4, kRed), PictureDecoder::Png)));
    PictureJob first(pictureTemplate(server.url("/img/logo.png")));
    first.prepare();
    // The saved XML carries the downloaded picture as the object's picture data.
    const std::string saved = first.report.save();

    // A later job with the saved template downloads nothing and shows the picture.
    PictureJob later(saved);
    const std::vector<QColor> centres = pictureCentres(later.prepare());
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_TRUE(near(centres[0], kRed));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(RemotePictures, DesignerPreviewRestoresTheEmptyPicture) {
    LoopbackHttpServer server;
    server.on("/img/logo.png", Reply::ok(encodedImage(solidImage(4, 4, kRed), PictureDecoder::Png)));
    PictureJob job(pictureTemplate(server.url("/img/logo.png")));
    for (int preview = 1; preview <= 2; ++preview) {
        const report::ReportSnapshot before = job.report.snapshot();
        const std::vector<QColor> centres = pictureCentres(job.prepare());
        ASSERT_EQ(centres.size(), 1u);
        EXPECT_TRUE(near(centres[0], kRed));
        // Restoring the snapshot takes the downloaded picture out again, so each preview downloads
        // afresh, one request per preview.
        job.report.restore(before);
        EXPECT_TRUE(job.templatePicture().empty());
        EXPECT_EQ(server.requests().size(), size_t(preview));
    }
}

// FileLink is applied right after the hook: a readable file wins over the download; a missing one
// clears the picture, so it is downloaded again at every printing and prints blank.
TEST(RemotePictures, FileLinkComesAfterTheHook) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("green.png").toStdString();
    std::ofstream(file, std::ios::binary) << encodedImage(solidImage(4, 4, kGreen), PictureDecoder::Png);
    struct Case {
        std::string fileLink;
        QColor shown;
        size_t requests;
    };
    // With a readable file, the single download still happens, but the file's green prints on all
    // three rows. With a missing file, the picture is cleared after each download, so each of the
    // three rows downloads again.
    const Case cases[] = {{file, kGreen, 1}, {folder.filePath("none.png").toStdString(), kWhite, 3}};
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        server.on("/img/logo.png", Reply::ok(encodedImage(solidImage(4, 4, kRed), PictureDecoder::Png)));
        PictureJob job(
            pictureTemplate(server.url("/img/logo.png"), "FileLink=\"" + escaped(c.fileLink) + "\"", 3));
        const std::vector<QColor> centres = pictureCentres(job.prepare());
        ASSERT_EQ(centres.size(), 3u) << c.fileLink;
        for (const QColor& centre : centres)
            EXPECT_TRUE(near(centre, c.shown)) << c.fileLink;
        EXPECT_EQ(server.requests().size(), c.requests) << c.fileLink;
    }
}

// The designer's upload after an HTTPS picture: plain HTTP on port 80 (tests run as root), with the
// TLS transport still attached, and the template it carries holds the downloaded picture.
TEST(RemotePictures, UploadAfterAnHttpsPictureStaysPlain) {
    LoopbackHttpServer secure("127.0.0.1", 0, velkaro::testing::TlsServerSettings{});
    secure.on("/img/logo.png", Reply::ok(encodedImage(solidImage(4, 4, kRed), PictureDecoder::Png)));
    // A second loopback address, given to TemplateUpload only as a host name, serves plain HTTP on
    // port 80.
    LoopbackHttpServer site("127.0.0.9", 80);
    site.on("/orvane/savefr3.php", Reply::ok("OK"));
    PictureJob job(pictureTemplate(secure.url("/img/logo.png")));
    job.prepare();
    // The HTTPS download leaves the TLS transport attached to the shared client.
    ASSERT_EQ(job.IdHTTP1.tlsTransport(), &job.IdSSLIOHandlerSocketOpenSSL1);

    const std::string host = "127.0.0.9", f = "factura", p = "12";
    std::vector<std::string> messages;
    TemplateUpload upload(job.report, job.IdHTTP1, host, f, p,
                          [&messages](const std::string& text) { messages.push_back(text); });
    EXPECT_TRUE(upload.frxDesigner1SaveReport(job.report, false));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(site.requests().size(), 1u);
    // The upload still goes out as plain HTTP even though the transport is attached.
    EXPECT_TRUE(site.requests().front().tlsVersion.empty());
    // The uploaded template carries the picture downloaded during preparation.
    EXPECT_NE(site.requests().front().body.find("Picture.PropData=\""), std::string::npos);
}

} // namespace
