// The English catalog.
#include "shared/TextCatalog.h"

namespace tarvelin {

namespace {

class EnglishTexts final : public TextCatalog {
    std::string lookUp(const char*, std::string_view source, const char*) const override { return std::string(source); }
};

}  // namespace

const TextCatalog& englishTexts()
{
    static const EnglishTexts texts;  // holds nothing: one for the whole program
    return texts;
}

}  // namespace tarvelin
