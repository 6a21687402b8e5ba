// HTML to text: what the standard's parsing gives for ordinary markup, and a
// bounded answer for hostile markup.
#include "text/html_flattener.h"
#include "text/html_text.h"

#include <QElapsedTimer>
#include <QTest>

class TestHtmlText : public QObject
{
    Q_OBJECT
private slots:
    void bodyText_data();
    void bodyText();
    void hostileMarkup_data();
    void hostileMarkup();
    void tooLongIsRefused();
};

void TestHtmlText::bodyText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain") << "hello"
                           << "hello";
    QTest::newRow("tags dropped") << "<div><p>Hello <i>there</i></p></div>"
                                  << "Hello there";
    QTest::newRow("references") << "a &amp; b &lt;c&gt; &#x41;&#66; &eacute;&nbsp;"
                                << QString::fromUtf8("a & b <c> AB \u00e9\u00a0");
    QTest::newRow("legacy reference without semicolon") << "&ampx &copy2026" << QString::fromUtf8("&x \u00a92026");
    // The empty comment "<!---->" and the abruptly closed "<!-->" both end the comment, so each
    // letter after them survives.
    QTest::newRow("comments dropped") << "a<!-- <b>no</b> -->b<!---->c<!-->d"
                                      << "abcd";
    // A processing instruction, a doctype and an end tag starting with a digit are each skipped up
    // to the next ">".
    QTest::newRow("bogus comments dropped") << "a<?php x ?>b<!DOCTYPE html>c</ 1>d"
                                            << "abcd";
    // A "<" followed by a space, a digit or the end of input does not open a tag.
    QTest::newRow("lone less-than is text") << "1 < 2 <3 <"
                                            << "1 < 2 <3 <";
    // A ">" inside a single- or double-quoted attribute value does not end the tag.
    QTest::newRow("quoted greater-than in attribute") << R"(<a title="x>y" href='>'>link</a>)"
                                                      << "link";
    QTest::newRow("title before content goes to the head") << "<title>T</title>body"
                                                           << "body";
    // A title that comes after body content is placed in the body, so its text "T" is kept.
    QTest::newRow("title after content stays in the body") << "<p>x</p><title>T</title>"
                                                           << "xT";
    // Inside script, "a<b" opens no tag and "&amp;" is not decoded.
    QTest::newRow("script text is raw") << "<p>a</p><script>if (a<b) x = '&amp;'</script>"
                                        << "aif (a<b) x = '&amp;'";
    QTest::newRow("textarea decodes references only") << "<p></p><textarea><b>&amp;</b></textarea>"
                                                      << "<b>&</b>";
    // "</stylex>" is not an end tag because "x" follows the name, so style text runs on to
    // "</style>".
    QTest::newRow("end tag needs a delimiter") << "<p></p><style>a</stylex>b</style>c"
                                               << "a</stylex>bc";
    // After plaintext, everything to the end of input is literal, including tags and references.
    QTest::newRow("plaintext runs to the end") << "<p>a</p><plaintext><b>&amp;"
                                               << "a<b>&amp;";
    // A tag still open at the end of input is dropped together with its unfinished attribute.
    QTest::newRow("unterminated tag dropped") << "text<div class=\"x"
                                              << "text";
    // The newline and space between the two paragraphs add nothing. The ends of li, ul and div
    // that come together give one break before "e".
    QTest::newRow("a block's end is a line break") << "<p>a</p>\n <p>b</p><div><ul><li>c</li><li>d</li></ul></div>e"
                                                   << "a\nb\nc\nd\ne";
    // Each br gives its own break, so "<br/><br>" gives two. The trailing "<BR>" leaves no break
    // at the end.
    QTest::newRow("line breaks") << "a<br>b<br/><br>c<BR>"
                                 << "a\nb\n\nc";
    QTest::newRow("Arabic") << QString::fromUtf8("<p>منصة <b>رُوڤو</b></p>") << QString::fromUtf8("منصة رُوڤو");
}

void TestHtmlText::bodyText()
{
    QFETCH(QString, html);
    QFETCH(QString, body);
    // A refusal becomes the text "<refused>", so it shows up as a mismatch instead of an empty
    // optional.
    QCOMPARE(HtmlText::bodyText(html).value_or(QStringLiteral("<refused>")), body);
}

void TestHtmlText::hostileMarkup_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QVariant>("text"); // no value: refused as too long
    auto repeat = [](const char *piece, int n) { return QString::fromLatin1(piece).repeated(n); };
    // A default QVariant is invalid, and that is what marks the row as refused.
    const QVariant refused;
    // 300,000 six-character opening tags plus 300,000 seven-character closing tags plus "x" come
    // to 3,900,001 characters, and the row expects this input to be refused.
    QTest::newRow("300,000 nested spans") << repeat("<span>", 300000) + "x" + repeat("</span>", 300000) << refused;
    QTest::newRow("70,000 nested spans") << repeat("<span>", 70000) + "x" + repeat("</span>", 70000) << QVariant("x");
    QTest::newRow("50,000 unclosed formatting tags") << repeat("<b>", 50000) + "x" << QVariant("x");
    // Giving each b a different id makes every formatting element distinct, and the row expects
    // "xy" back.
    QTest::newRow("50,000 formatting tags, each its own") << [] {
        QString s;
        for (int i = 0; i < 50000; ++i)
            s += QStringLiteral("<b id=%1>").arg(i);
        return s + "<p>x<p>y";
    }() << QVariant("xy");
    // Every anchor is left unclosed, yet each one's text "a" is kept, so the result is 50,000
    // copies of "a".
    QTest::newRow("50,000 unclosed anchors") << repeat("<a>a", 50000) << QVariant(repeat("a", 50000));
    QTest::newRow("deep tables") << repeat("<table><tr><td>", 30000) + "x" << QVariant("x");
    QTest::newRow("escaped nesting") << repeat("&lt;div&gt;", 90000) + "x" << QVariant("x");
    // A comment that is never closed takes in the rest of the input, leaving only "a".
    QTest::newRow("unterminated comment") << "a<!--" + repeat("-", 500000) << QVariant("a");
    // The mixed quotes keep the tag open to the end of input, so nothing is left.
    QTest::newRow("many quotes in a tag") << "<a " + repeat("x='\" ", 100000) << QVariant("");
}

void TestHtmlText::hostileMarkup()
{
    QFETCH(QString, html);
    QFETCH(QVariant, text);
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> plain = HtmlText::plainText(html);
    // Linear work on a couple of megabytes; the bound only catches runaway cases.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // An invalid expected value means plainText must return no value. Otherwise its text must
    // match.
    QCOMPARE(plain.has_value(), text.isValid());
    if (plain)
        QCOMPARE(*plain, text.toString());
}

void TestHtmlText::tooLongIsRefused()
{
    // The boundary case: input exactly maxInputChars long is accepted, and one character more is
    // refused.
    QVERIFY(HtmlText::plainText(QString(HtmlText::maxInputChars, QLatin1Char('a'))));
    QVERIFY(!HtmlText::plainText(QString(HtmlText::maxInputChars + 1, QLatin1Char('a'))));
}

QTEST_GUILESS_MAIN(TestHtmlText)
#include "tst_html_text.moc"
