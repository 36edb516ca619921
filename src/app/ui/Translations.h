// The program's translations and Qt's own, installed for the desktop's language while the object
// lives: main() holds one for as long as the window runs, a test one for the language it tests.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace tarvelin {

class Translations final {
public:
    // languages: the user's, most wanted first; by default the desktop's (QLocale::system(): the
    // LANGUAGE, LC_ALL, LC_MESSAGES and LANG variables). The first language the program speaks
    // wins; English, the language of the texts as written, before any translation behind it.
    explicit Translations(const QStringList& languages = QLocale::system().uiLanguages());
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // The language installed, "de" or "es"; empty for English.
    QString language() const { return m_language; }
    // Qt's own translations for it (its standard buttons and dialogs) were found and installed.
    bool qtInstalled() const { return m_qtInstalled; }

    // Where the program's translations are: compiled into the program.
    static QString directory() { return QStringLiteral(":/i18n"); }

private:
    QTranslator m_program;
    QTranslator m_qt;
    QString m_language;
    bool m_programInstalled = false;
    bool m_qtInstalled = false;
};

}  // namespace tarvelin
