// The translating catalog.
#include "shared/ui/TranslatedTexts.h"

#include "shared/StringTable.h"

#include <QCoreApplication>

#include <string>

namespace tarvelin {

namespace {

class TranslatedTexts final : public TextCatalog {
    std::string lookUp(const char* context, std::string_view source, const char* disambiguation) const override
    {
        const std::string key(source);  // translate() wants the text ended by a NUL
        return QCoreApplication::translate(context, key.c_str(), disambiguation).toStdString();
    }
};

}  // namespace

const TextCatalog& translatedTexts()
{
    static const TranslatedTexts texts;  // holds nothing: the translators are the application's
    return texts;
}

QString uiText(std::string_view tableText)
{
    return QString::fromStdString(tarvelin::tableText(translatedTexts(), tableText));
}

}  // namespace tarvelin
