#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace velkaro::report::designer {

// Colours the report script as Pascal: reserved words (any case), strings in single quotes,
// numbers, and the three comment forms ("//" to the line end, "{ }" and "(* *)", across lines).
class PascalHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit PascalHighlighter(QTextDocument* document);

    // The format given to characters of a kind, for tests.
    [[nodiscard]] const QTextCharFormat& keywordFormat() const { return keyword_; }
    [[nodiscard]] const QTextCharFormat& commentFormat() const { return comment_; }
    [[nodiscard]] const QTextCharFormat& stringFormat() const { return string_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat keyword_;
    QTextCharFormat comment_;
    QTextCharFormat string_;
    QTextCharFormat number_;
};

} // namespace velkaro::report::designer
