// Rich text objects' RTF read into the paragraphs the report prints.
#include "report/text/RichText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro::report::text {
namespace {

// One paragraph's expected properties; font height is negative, as readRichText reports it.
struct Expected {
    std::string text;
    std::string font;
    int64_t height;
    uint32_t style;
    HorizontalAlign align;
    // Colours compare as integers with red in the lowest byte: the colour table's \red255 entry is
    // expected as 0x0000FF.
    int32_t color = colors::kBlack;
};

TEST(RichTextTest, ParagraphsKeepTheirTextFontAndAlignment) {
    struct Case {
        const char* name;
        std::string rtf;
        std::vector<Expected> paragraphs;
    };
    // Font 0 is Tahoma and font 1 is Arial; the colour table's entry 0 is empty, so \cf1 picks the
    // red entry.
    const std::string header = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1046{\\fonttbl{\\f0\\fnil"
                               "\\fcharset0 Tahoma;}{\\f1\\fswiss{\\*\\panose 020b0604020202020204}Arial;}}\n"
                               "{\\colortbl ;\\red255\\green0\\blue0;}\n{\\*\\generator Riched20 10.0.19041}"
                               "\\viewkind4\\uc1 \n";
    const Case cases[] = {
        {"a heading and its lines, as a rich edit control writes them",
         header + "\\pard\\qc\\b\\f0\\fs24 NOME DA EMPRESA\\b0\\fs16\\par\n\\fs20 Endere\\'e7o da Empresa\\par\n}\n",
         {{"NOME DA EMPRESA", "Tahoma", -16, kFontBold, HorizontalAlign::Center},
          {"Endere\xC3\xA7o da Empresa", "Tahoma", -13, 0, HorizontalAlign::Center}}},
        {"expressions stay for the report to evaluate; the first printed character gives the font",
         header + "\\pard\\b\\f0\\fs18 Relat\\'f3rio de \\b0 [DATAINI] \\b\\'e0 \\b0 [DATAFIM]\\fs16\\par\n}",
         {{"Relat\xC3\xB3rio de [DATAINI] \xC3\xA0 [DATAFIM]", "Tahoma", -12, kFontBold, HorizontalAlign::Left}}},
        {"Unicode characters skip their fallback; colours, italics, a line break, a tab",
         header + "\\pard\\qr\\f1\\cf1\\i\\fs20 \\u1052?\\u1080?\\'3f \\line x\\tab y\\par}",
         {{"\xD0\x9C\xD0\xB8? \nx\ty", "Arial", -13, kFontItalic, HorizontalAlign::Right, 0x0000FF}}},
        {"an empty paragraph keeps its line; escapes; a field shows its result",
         header + "\\pard\\f0\\fs16\\par a\\{b\\}c\\\\ {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt enlace}}\\par}",
         {{"", "Tahoma", -11, 0, HorizontalAlign::Left},
          {"a{b}c\\ enlace", "Tahoma", -11, 0, HorizontalAlign::Left}}},
        {"Cyrillic bytes in the font's code page",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}\\f0\\fs24 \\'cf\\'f0\\'e8}",
         {{"\xD0\x9F\xD1\x80\xD0\xB8", "Times New Roman", -16, 0, HorizontalAlign::Left}}},
        {"not RTF at all: plain text", "Total a pagar", {{"Total a pagar", "Arial", -16, 0, HorizontalAlign::Left}}},
        {"nothing", "", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Plain text that is not RTF becomes one Arial paragraph at 12 points, and an empty input
        // gives no paragraphs.
        const std::vector<RichParagraph> paragraphs = readRichText(test.rtf);
        ASSERT_EQ(paragraphs.size(), test.paragraphs.size());
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            const RichParagraph& got = paragraphs[i];
            const Expected& expected = test.paragraphs[i];
            EXPECT_EQ(got.text, expected.text) << i;
            EXPECT_EQ(got.font.name, expected.font) << i;
            EXPECT_EQ(got.font.height, expected.height) << i;
            EXPECT_EQ(got.font.style, expected.style) << i;
            EXPECT_EQ(got.align, expected.align) << i;
            EXPECT_EQ(got.font.color, expected.color) << i;
        }
    }
}

TEST(RichTextTest, SpansFollowTheFontAndTheBoldAndItalicStyle) {
    using Span = RichParagraph::Span;
    const std::vector<RichParagraph> paragraphs =
        readRichText("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\b\\fs14 1. Pre\\'e7os:\\b0  os "
                     "\\i pre\\'e7os\\i0\\fs20  \\f1 [CODIGO]\\f0\\fs16\\par}");
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0].text, "1. Pre\xC3\xA7os: os pre\xC3\xA7os [CODIGO]");
    // Begins and ends are UTF-8 byte offsets, so "1. Preços:" with its two-byte ç ends at 11.
    const std::vector<Span> expected = {{0, 11, "Arial", kFontBold},
                                        {11, 15, "Arial", 0},
                                        {15, 22, "Arial", kFontItalic},
                                        {22, 23, "Arial", 0},
                                        {23, 31, "Courier New", 0}};
    EXPECT_EQ(paragraphs[0].spans, expected);
    EXPECT_EQ(paragraphs[0].font.style, kFontBold); // the paragraph's size comes from its first character
    // \fs14 is 7 points, 9.33 after scaling, so -9.
    EXPECT_EQ(paragraphs[0].font.height, -9);
}

// Lengths come in twips at 15 per template unit: 720 gives 48, 300 gives 20, -360 gives -24, 120
// gives 8, and 240 gives 16.
TEST(RichTextTest, IndentsAndSpacingAreInTemplateUnits) {
    const std::vector<RichParagraph> paragraphs =
        readRichText("{\\rtf1\\pard\\li720\\ri300\\fi-360\\sb120\\sa240 uno\\par\\pard dos\\par}");
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_DOUBLE_EQ(paragraphs[0].leftIndent, 48); // 720 twips = half an inch
    EXPECT_DOUBLE_EQ(paragraphs[0].rightIndent, 20);
    EXPECT_DOUBLE_EQ(paragraphs[0].firstLineIndent, -24);
    EXPECT_DOUBLE_EQ(paragraphs[0].spaceBefore, 8);
    EXPECT_DOUBLE_EQ(paragraphs[0].spaceAfter, 16);
    EXPECT_DOUBLE_EQ(paragraphs[1].leftIndent, 0); // a new paragraph definition resets them
    EXPECT_DOUBLE_EQ(paragraphs[1].spaceAfter, 0);
}

TEST(RichTextTest, BrokenRtfGivesWhatCanBeReadAndNeverHangs) {
    const std::string cases[] = {
        "{\\rtf1 abc",                      // unclosed group
        "{\\rtf1 abc}}}}} def",             // too many closings
        "{\\rtf1 \\'4",                     // cut escape
        "{\\rtf1 \\u",                      // a word at the very end
        "{\\rtf1 \\fs99999999999999999 x}", // absurd size
        std::string("{\\rtf1 ") + std::string(100000, '{') + "deep" + std::string(100000, '}'),
    };
    for (const std::string& rtf : cases) {
        const std::vector<RichParagraph> paragraphs = readRichText(rtf);
        // Even the absurd \fs value must not yield a zero or positive height.
        for (const RichParagraph& paragraph : paragraphs)
            EXPECT_LT(paragraph.font.height, 0);
    }
    // An unclosed group still gives its text.
    EXPECT_EQ(readRichText("{\\rtf1 abc").at(0).text, "abc");
    // Text inside 100000 open groups is still read.
    EXPECT_EQ(readRichText(std::string("{\\rtf1 ") + std::string(100000, '{') + "deep").at(0).text, "deep");
}

} // namespace
} // namespace velkaro::report::text
