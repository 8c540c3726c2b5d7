/*
 * Checks how a command URL is taken apart: Url::parse into scheme, host, port, path and query;
 * BuildParameterList into items; ParseCommandUrl into the ServerHost, TemplateParamP and
 * TemplateParamF globals plus a TCommandOptions; ResolvePrinterName against a list of installed
 * printers; and the title and file name taken from the f parameter. Each table row gives an input
 * and its expected parts, and every failure message names the input. FixedPrinters stands in for
 * the system's printer list, so printer matching is tested against known names.
 */
#include "job/CommandUrl.h"
#include "http/Url.h"
#include "job/JobTitle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FixedPrinters final : public PrinterList {
public:
    explicit FixedPrinters(std::vector<std::string> names) : names_(std::move(names)) {}
    // Returns the names in the order given, and that order decides the match when several names
    // fit.
    std::vector<std::string> installedPrinterNames() const override { return names_; }

private:
    std::vector<std::string> names_;
};

// With no printers installed, PrinterName has to stay empty in every reading case.
const FixedPrinters kNoPrinters({});

} // namespace

TEST(Url, Parts) {
    const struct {
        std::string text, scheme, host, port, path, query;
    } cases[] = {
        {"qlx3://server/app/fr3.php?p=12&f=x", "qlx3", "server", "", "/app/fr3.php", "?p=12&f=x"},
        {"http://user:pw@server:8080/a?b", "http", "server", "8080", "/a", "?b"},
        {"http://a@b@server/x", "http", "server", "", "/x", ""},
        {"http://[::1]:81/x?y=1", "http", "::1", "81", "/x", "?y=1"},
        {"http://[fe80::1]/", "http", "fe80::1", "", "/", ""},
        {"http://[::1]/", "http", "::1", "", "/", ""},
        {"http://user@[::1]:82/?a=1", "http", "::1", "82", "/", "?a=1"},
        // Brackets that are not the whole host stay part of it.
        {"http://ser[ver]x/a", "http", "ser[ver]x", "", "/a", ""},
        {"http://srv[1]:81/a", "http", "srv[1]", "81", "/a", ""},
        {"http://[a]b:81/", "http", "[a]b", "81", "/", ""},
        {"http://a[b:c]d:8080/", "http", "a[b:c]d", "8080", "/", ""},
        {"http://x]y[z/", "http", "x]y[z", "", "/", ""},
        {"qlx3:\\\\server\\app\\fr3.php?p=1", "qlx3", "server", "", "/app/fr3.php", "?p=1"},
        {"qlx3://server/x=1&show=1", "qlx3", "server", "", "/x", "=1&show=1"},
        {"qlx3://server/a?show=1#print=1", "qlx3", "server", "", "/a", "?show=1"},
        {"qlx3://server/a?show=1#x#print=1", "qlx3", "server", "", "/a", "?show=1"}, // the first "#" ends it
        {"qlx3://server/a=b/fr3.php?p=1&f=x", "qlx3", "server", "", "/a=b/fr3.php", "?p=1&f=x"},
        {"qlx3://server/a?x=1?y=2", "qlx3", "server", "", "/a", "?x=1?y=2"},
        {"qlx3://server", "qlx3", "server", "", "", ""},
        {"qlx3:", "", "", "", "qlx3:", ""},
        {"://", "", "", "", "", ""},
        {"", "", "", "", "", ""},
        {"?&&=&", "", "", "", "", "?&&=&"},
    };
    // The rows expect user info to end at the last "@" ("a@b@server" gives host "server"),
    // brackets to be removed only when they enclose the whole host, backslashes to read as
    // slashes, and the fragment to be dropped from the first "#". A path with no "?" ends at its
    // first "=", so "/x=1&show=1" gives path "/x" and query "=1&show=1". Text without "://" is all
    // path, as "qlx3:" shows.
    for (const auto& c : cases) {
        const velkaro::http::Url url = velkaro::http::Url::parse(c.text);
        EXPECT_EQ(url.scheme, c.scheme) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
        EXPECT_EQ(url.query, c.query) << c.text;
    }
}

TEST(CommandUrl, ParameterList) {
    EXPECT_EQ(BuildParameterList("qlx3://s/fr3.php?p=12&f=invoice&show=1"),
              (std::vector<std::string>{"p=12", "f=invoice", "show=1"}));
    // A missing query and a bare "?" both give a single empty item, not an empty list.
    EXPECT_EQ(BuildParameterList("qlx3://s/fr3.php"), (std::vector<std::string>{""}));
    EXPECT_EQ(BuildParameterList("qlx3://s/fr3.php?"), (std::vector<std::string>{""}));
    // Items are split at every "&", empty ones are kept and nothing is decoded: "%20+b" stays as
    // written.
    EXPECT_EQ(BuildParameterList("qlx3://s/fr3.php?&a=%20+b&&"),
              (std::vector<std::string>{"", "a=%20+b", "", ""}));
}

TEST(CommandUrl, Reading) {
    const struct {
        std::string url;
        std::string host, p, f;
        bool show, print, design;
        std::string printer;
    } cases[] = {
        {"qlx3://server/app/fr3.php?p=12&f=invoice&show=1&cliente=7", "server", "12", "invoice", true, false,
         false, ""},
        {"qlx3://user:pw@server:8080/fr3.php?p=1", "server", "1", "", false, false, false, ""},
        {"qlx3://server/fr3.php?SHOW=0&Print=no&DESIGN=1", "server", "", "", true, true, true, ""},
        {"qlx3://server/fr3.php?show=&print&design", "server", "", "", false, false, false, ""},
        {"qlx3://server/fr3.php?p=first&p=second", "server", "first", "", false, false, false, ""},
        {"qlx3://server/fr3.php?p=a=b", "server", "a=b", "", false, false, false, ""},
        {"qlx3://server/fr3.php?f=caf%C3%A9+1&printer=Mi%20Impresora", "server", "", "caf%C3%A9+1", false,
         false, false, "Mi%20Impresora"},
        {"qlx3://server/fr3.php", "server", "", "", false, false, false, ""},
        {"qlx3://server/x=1&show=1", "server", "", "", true, false, false, ""},
        {"qlx3://server/fr3.php?show=1#print=1", "server", "", "", true, false, false, ""},
        {"qlx3://server/fr3.php?p=7#f=2#&print=1", "server", "7", "", false, false, false, ""},
        {"qlx3://server/app=x/fr3.php?p=12&f=ventas&show=1", "server", "12", "ventas", true, false, false,
         ""},
        {"qlx3://[::1]:8080/fr3.php?f=r", "::1", "", "r", false, false, false, ""},
        {"", "", "", "", false, false, false, ""},
        {"qlx3:", "", "", "", false, false, false, ""},
        {"://", "", "", "", false, false, false, ""},
        {"?&&=&", "", "", "", false, false, false, ""},
        {"\x01\x02\x7f qlx3://h\xff\xfe/fr3.php?f=\xc3(", "h\xff\xfe", "", "\xc3(", false, false, false, ""},
    };
    // The rows expect flag names in any letter case and a flag set by any non-empty value, even
    // "0" or "no", but not by an empty value or a bare name. They also expect the first p to win,
    // a value to run from the first "=" ("p=a=b" gives "a=b"), values to stay undecoded and
    // everything after the first "#" to be ignored. The last row passes control and high bytes
    // through to host and f unchanged.
    for (const auto& c : cases) {
        // The globals keep their values between parses, so each case first fills them with
        // "stale"; an expected empty value then shows that the parse reset it rather than keeping
        // the previous one.
        ServerHost = TemplateParamP = TemplateParamF = "stale";
        const TCommandOptions options = ParseCommandUrl(c.url, kNoPrinters);
        EXPECT_EQ(ServerHost, c.host) << c.url;
        EXPECT_EQ(TemplateParamP, c.p) << c.url;
        EXPECT_EQ(TemplateParamF, c.f) << c.url;
        EXPECT_EQ(options.ShowRequested, c.show) << c.url;
        EXPECT_EQ(options.PrintRequested, c.print) << c.url;
        EXPECT_EQ(options.DesignRequested, c.design) << c.url;
        EXPECT_EQ(options.PrinterParam, c.printer) << c.url;
        // kNoPrinters has nothing to match, so a printer parameter is kept but never resolved.
        EXPECT_EQ(options.PrinterName, "") << c.url;
    }
}

TEST(CommandUrl, HugeUrlGivesItsValues) {
    // One f value of 1 << 20 = 1048576 bytes has to come back whole, and the flag after it must
    // still be read.
    std::string url = "qlx3://server/fr3.php?f=" + std::string(1 << 20, 'x') + "&show=1";
    const TCommandOptions options = ParseCommandUrl(url, kNoPrinters);
    EXPECT_EQ(TemplateParamF.size(), size_t(1) << 20);
    EXPECT_TRUE(options.ShowRequested);

    // 200000 empty items ahead of "p=9" check that a long run of "&" is walked to its end.
    std::string manyItems = "qlx3://server/fr3.php?" + std::string(200000, '&') + "p=9";
    (void)ParseCommandUrl(manyItems, kNoPrinters);
    EXPECT_EQ(TemplateParamP, "9");
}

TEST(PrinterChoice, MatchesNamesAsTheSystemListsThem) {
    // The list holds a blank and an underscore spelling of one name, a name with a backslash and
    // names with bytes above 0x7F, so each matching rule meets a name it could confuse.
    const FixedPrinters printers({"HP LaserJet", "Oficina Ventas", "Oficina_Ventas", "Almacén 2",
                                  "EPSON\\red", "Impresora de red 2", "Almac\xE9n 3"});
    const struct {
        std::string param, chosen;
    } cases[] = {
        {"Oficina%20Ventas", "Oficina Ventas"},
        {"oficina_ventas", "Oficina Ventas"}, // "_" stands for blank or underscore: the first listed wins
        {"OFICINA%20VENTAS", "Oficina Ventas"},
        {"hp_laserjet", "HP LaserJet"},
        {"Oficina Ventas", ""}, // plain blanks never match: the candidate has underscores there
        {"Almacén_2", "Almacén 2"},
        {"ALMACÉN_2", ""}, // only a to z fold
        {"Oficina%2520Ventas", ""},
        {"EPSON/red", ""}, // the backslash of a network name cannot be written
        {"EPSON%5Cred", ""},
        {"HP%20LaserJet%20", ""},
        {"", ""},
        {"Impresora%20de%20red%202", "Impresora de red 2"}, // every "%20"
        {"Impresora%20de_red%202", "Impresora de red 2"},
        {"Impresora%20de%20red 2", ""},
        // Names in an 8-bit code page: only a to z fold, not the code page's other letters.
        {"Almac\xE9n_3", "Almac\xE9n 3"},
        {"ALMAC\xE9N_3", "Almac\xE9n 3"},
        {"ALMAC\xC9N_3", ""},
        {"almac\xC9n_3", ""},
    };
    // The rows expect "%20" to decode to a blank and "_" to stand for a blank or an underscore.
    // Decoding happens only once: "%2520" becomes no blank, a trailing "%20" finds no trimmed
    // name, and a plain blank in the parameter matches nothing. Letters fold only from a to z, so
    // bytes above 0x7F have to match exactly.
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePrinterName(c.param, printers), c.chosen) << c.param;

    const FixedPrinters underscoreFirst({"Oficina_Ventas", "Oficina Ventas"});
    // With the underscore spelling listed first, the same parameter picks it, so list order and
    // not closeness decides.
    EXPECT_EQ(ResolvePrinterName("Oficina%20Ventas", underscoreFirst), "Oficina_Ventas");
    // An empty printer list resolves nothing.
    EXPECT_EQ(ResolvePrinterName("x", FixedPrinters({})), "");
}

TEST(PrinterChoice, ParseCommandUrlResolvesThePrinterParameter) {
    const FixedPrinters printers({"Caja 1", "Caja 2"});
    // PrinterParam keeps the parameter as written, while PrinterName holds the installed name it
    // resolved to, here "Caja 2" through folding "c" and decoding "%20".
    const TCommandOptions options = ParseCommandUrl("qlx3://s/fr3.php?print=1&printer=caja%202", printers);
    EXPECT_TRUE(options.PrintRequested);
    EXPECT_EQ(options.PrinterParam, "caja%202");
    EXPECT_EQ(options.PrinterName, "Caja 2");

    // A "\" of the URL has become "/" before the parameters are read.
    const TCommandOptions slashed = ParseCommandUrl("qlx3://s/fr3.php?printer=a\\b", FixedPrinters({"a\\b"}));
    // The rewritten "a/b" no longer equals the listed "a\b", so nothing resolves.
    EXPECT_EQ(slashed.PrinterParam, "a/b");
    EXPECT_EQ(slashed.PrinterName, "");
}

TEST(JobTitle, FollowsTheFParameter) {
    EXPECT_EQ(JobTitle("invoice"), "invoice");
    // An empty f gives a fixed default title rather than an empty one.
    EXPECT_EQ(JobTitle(""), "Velkaro");
    // FileNamePart keeps what follows the last "\" or ":"; "/" is no separator, so "ventas/2024"
    // stays whole.
    EXPECT_EQ(FileNamePart("C:\\reports\\invoice"), "invoice");
    EXPECT_EQ(FileNamePart("a:b"), "b");
    EXPECT_EQ(FileNamePart("ventas/2024"), "ventas/2024");
}
