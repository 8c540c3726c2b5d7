// fr3render --png as a user runs it: one image per page, painted by the renderer.
#include "RenderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace velkaro::report::render {
namespace {

// A4 with 10 mm margins; a red title filling a 200 x 100 box 10 units below the top margin.
const char* const kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.3.16">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
  <TfrxReportTitle Name="ReportTitle1" Left="0" Top="10" Width="718" Height="120">
    <TfrxMemoView Name="Title" Left="0" Top="0" Width="200" Height="100" Fill.BackColor="255" Text="Listado"/>
  </TfrxReportTitle>
</TfrxReportPage>
</TfrxReport>
)";

int runFr3render(const QString& arguments) {
    const std::string command =
        VELKARO_BINARY_DIR "/fr3render " + arguments.toStdString() + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Fr3RenderPng, WritesEachPageAtTheAskedResolution) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString templatePath = folder.filePath("title.fr3");
    QFile file(templatePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTemplate);
    file.close();

    const QString images = folder.filePath("pages");
    ASSERT_EQ(runFr3render(templatePath + " --png " + images + " --dpi 48"), 0);
    EXPECT_EQ(QDir(images).entryList(QDir::Files), QStringList{"page-0001.png"});
    const QImage page(images + "/page-0001.png");
    // 210 x 297 mm at 48 dpi, rounded up.
    EXPECT_EQ(page.size(), QSize(397, 562));
    // The title's fill sits at the margin (10 mm = 37.8 units) plus the band's own top.
    const QRect fill = testing::deviceRegion(48, 37.8 + 5, 37.8 + 10 + 5, 190, 90);
    EXPECT_GT(testing::shareOf(page, fill, QColor(255, 0, 0), 10), 0.9);

    EXPECT_EQ(runFr3render(templatePath + " --png " + images + " --dpi 0"), 2);
    EXPECT_EQ(runFr3render(templatePath + " --png " + images + " --dpi 96x"), 2);
    EXPECT_EQ(runFr3render(templatePath + " --png /proc/no-such-folder"), 1);
}

} // namespace
} // namespace velkaro::report::render
