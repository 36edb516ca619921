// The translations are complete and match their sources: lupdate, run over the sources as the
// build's update_translations target runs it, on copies of the .ts files, finds no text that is
// new, gone or left unfinished in any language; and every translation keeps what the program
// fills in or reads from its source: the placeholders, the access key, the line breaks, the
// blanks at either end, the rating's "~", the "..." of a menu item that opens a window, and a
// toolbar tile's two lines.
#include "TranslationSetup.h"  // the build's lupdate call

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Message {
    QString context;
    QString source;
    QString comment;      // the disambiguation
    QString translation;
    QString type;         // "unfinished", "vanished", "obsolete", or empty when done
};

std::vector<Message> readTs(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return {};
    }
    std::vector<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            m = Message{context, {}, {}, {}, {}};
        } else if (name == u"source") {
            m.source = xml.readElementText();
        } else if (name == u"comment") {
            m.comment = xml.readElementText();
        } else if (name == u"translation") {
            m.type = xml.attributes().value(QStringLiteral("type")).toString();
            m.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            messages.push_back(m);
        }
    }
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

QString splitList(const char* list, int index) { return QString::fromUtf8(list).split(QLatin1Char(';')).value(index); }

// The placeholders a text is filled with: the core's %s, %d and %u in their order, and Qt's %1 to
// %99, whose order a translation may change.
QStringList formatMarks(const QString& text)
{
    QStringList marks;
    static const QRegularExpression printfLike(QStringLiteral("%[sdu%]"));
    for (auto it = printfLike.globalMatch(text); it.hasNext();)
        marks << it.next().captured();
    return marks;
}
QStringList qtMarks(const QString& text)
{
    QStringList marks;
    static const QRegularExpression numbered(QStringLiteral("%L?\\d{1,2}"));
    for (auto it = numbered.globalMatch(text); it.hasNext();)
        marks << it.next().captured();
    marks.sort();
    return marks;
}
// Access keys: a single "&" before a character ("&&" is an ampersand).
int accessKeys(const QString& text) { return int(QString(text).remove(QStringLiteral("&&")).count(QLatin1Char('&'))); }
QString leadingBlanks(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("^\\s*"));
    return blanks.match(text).captured();
}
QString trailingBlanks(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s*$"));
    return blanks.match(text).captured();
}

class TranslationFile : public testing::TestWithParam<int> {
protected:
    QString tsFile() const { return splitList(TARVELIN_TS_FILES, GetParam()); }
};

// lupdate over the sources into a copy: nothing new, nothing gone, nothing unfinished.
TEST_P(TranslationFile, HasEveryTextOfTheSourcesTranslated)
{
    const QString original = tsFile();
    ASSERT_TRUE(QFileInfo::exists(original)) << original.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QFileInfo(original).fileName());
    ASSERT_TRUE(QFile::copy(original, copy));

    QStringList arguments = QString::fromUtf8(TARVELIN_LUPDATE_OPTIONS).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    arguments << QStringLiteral("@") + QStringLiteral(TARVELIN_TRANSLATED_SOURCES) << QStringLiteral("-ts") << copy;
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(TARVELIN_LUPDATE), arguments);
    ASSERT_TRUE(lupdate.waitForFinished(120000)) << "lupdate did not finish";
    const QString said = QString::fromLocal8Bit(lupdate.readAll());
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(lupdate.exitCode(), 0) << said.toStdString();
    // lupdate names a tr() it cannot place in a context ("Qualifying with unknown namespace").
    EXPECT_FALSE(said.contains(QStringLiteral("unknown namespace/class"))) << said.toStdString();

    QString error;
    const std::vector<Message> messages = readTs(copy, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(messages.empty());
    int left = 0;
    for (const Message& m : messages) {
        if (m.type.isEmpty() && !m.translation.isEmpty())
            continue;
        ++left;
        ADD_FAILURE() << QFileInfo(original).fileName().toStdString() << ": " << m.context.toStdString() << " \""
                      << m.source.toStdString() << "\" is "
                      << (m.type == u"unfinished" ? "not translated" : m.type == u"vanished" || m.type == u"obsolete"
                                                                          ? "no longer in the sources"
                                                                          : "empty");
    }
    if (left > 0)
        ADD_FAILURE() << left << " texts to translate or remove: cmake --build build --target update_translations, "
                      << "then translate them in " << original.toStdString() << " (README \"Translations\")";
}

// What the program fills in or reads from a text stays in its translation.
TEST_P(TranslationFile, KeepsWhatTheProgramReadsFromEachText)
{
    QString error;
    const std::vector<Message> messages = readTs(tsFile(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const Message& m : messages) {
        if (m.translation.isEmpty())
            continue;  // the test above names it
        const std::string where = m.context.toStdString() + " \"" + m.source.toStdString() + "\" -> \"" +
                                  m.translation.toStdString() + "\"";
        EXPECT_EQ(formatMarks(m.translation), formatMarks(m.source)) << "placeholders in order: " << where;
        EXPECT_EQ(qtMarks(m.translation), qtMarks(m.source)) << "placeholders: " << where;
        EXPECT_EQ(accessKeys(m.translation), accessKeys(m.source)) << "access key: " << where;
        EXPECT_EQ(leadingBlanks(m.translation), leadingBlanks(m.source)) << "leading blanks: " << where;
        EXPECT_EQ(trailingBlanks(m.translation), trailingBlanks(m.source)) << "trailing blanks: " << where;
        EXPECT_EQ(m.translation.count(QLatin1Char('~')), m.source.count(QLatin1Char('~'))) << "the ~: " << where;
        if (m.comment == u"tile") {
            EXPECT_LE(m.translation.count(QLatin1Char('\n')), 1) << "a tile has two lines at most: " << where;
        } else {
            EXPECT_EQ(m.translation.count(QLatin1Char('\n')), m.source.count(QLatin1Char('\n')))
                << "line breaks: " << where;
        }
        if (m.source.endsWith(QStringLiteral("..."))) {
            EXPECT_TRUE(m.translation.endsWith(QStringLiteral("..."))) << "the \"...\": " << where;
        }
    }
}

std::string fileLabel(const testing::TestParamInfo<int>& info)
{
    // tarvelin_de.ts: "de"
    const QString name = QFileInfo(splitList(TARVELIN_TS_FILES, info.param)).completeBaseName();
    return name.section(QLatin1Char('_'), -1).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationFile,
                         testing::Range(0, int(QString::fromUtf8(TARVELIN_TS_FILES).split(QLatin1Char(';')).size())),
                         fileLabel);

}  // namespace
