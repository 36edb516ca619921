// Installing the translations for the desktop's language.
#include "app/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tarvelin {

namespace {

// Qt's own texts that the window's boxes and menus show, translated with the program's texts as
// well: Debian ships Qt's translations apart (qt6-translations-l10n), and without them a German
// box would say "Yes" and "No". When Qt's are installed too, either says the same.
[[maybe_unused]] constexpr const char* kQtTexts[] = {
    QT_TRANSLATE_NOOP("QPlatformTheme", "OK"),       QT_TRANSLATE_NOOP("QPlatformTheme", "Cancel"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "&Yes"),     QT_TRANSLATE_NOOP("QPlatformTheme", "&No"),
    QT_TRANSLATE_NOOP("QLineEdit", "&Undo"),         QT_TRANSLATE_NOOP("QLineEdit", "&Redo"),
    QT_TRANSLATE_NOOP("QLineEdit", "Cu&t"),          QT_TRANSLATE_NOOP("QLineEdit", "&Copy"),
    QT_TRANSLATE_NOOP("QLineEdit", "&Paste"),        QT_TRANSLATE_NOOP("QLineEdit", "Delete"),
    QT_TRANSLATE_NOOP("QLineEdit", "Select All"),    QT_TRANSLATE_NOOP("QWidgetTextControl", "&Copy"),
    QT_TRANSLATE_NOOP("QWidgetTextControl", "Select All"),
};

}  // namespace

Translations::Translations(const QStringList& languages)
{
    for (const QString& wanted : languages) {
        // "de-DE", "de_DE.UTF-8", "es": the language is what comes before the region.
        const QString language = wanted.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('-'), 0, 0)
                                     .section(QLatin1Char('_'), 0, 0).toLower();
        if (language.isEmpty())
            continue;
        if (language == QLatin1String("en") || language == QLatin1String("c") || language == QLatin1String("posix"))
            break;  // the texts as written
        if (!m_program.load(QStringLiteral("tarvelin_") + language, directory()))
            continue;
        m_language = language;
        break;
    }
    if (m_language.isEmpty())
        return;
    // Qt's first, so that the program's own words win where both have one.
    m_qtInstalled = m_qt.load(QStringLiteral("qtbase_") + m_language,
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                    QCoreApplication::installTranslator(&m_qt);
    m_programInstalled = QCoreApplication::installTranslator(&m_program);
}

Translations::~Translations()
{
    if (m_programInstalled)
        QCoreApplication::removeTranslator(&m_program);
    if (m_qtInstalled)
        QCoreApplication::removeTranslator(&m_qt);
}

}  // namespace tarvelin
