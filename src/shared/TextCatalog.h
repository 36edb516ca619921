// TextCatalog: the seam through which the core's texts reach the user in the user's language.
// The core writes every text in English and asks the catalog it was given for the text to show;
// the window hands in one that looks the text up in its translations, the console, the report
// and the tests the English one, which gives every text back as written.
//
// How the translation tools find the texts (lupdate, see README "Translations"): a call
// texts.translate("Context", "English text") with two literals is found as it stands; a text kept
// in a table or a constant is marked where it is written, TARVELIN_TR_NOOP("Context", "text"),
// and looked up later with the same context.
#pragma once

#include <string>
#include <string_view>

// Marks a translatable text where it is written; the text itself is the value. lupdate reads it
// as QT_TRANSLATE_NOOP (the -tr-function-alias option of the build's lupdate call).
#define TARVELIN_TR_NOOP(context, text) text

namespace tarvelin {

class TextCatalog {
public:
    virtual ~TextCatalog() = default;

    // The text to show for source, an English text of context (a literal, as lupdate needs it);
    // disambiguation tells two meanings of one English text apart. Callable on any thread.
    std::string translate(const char* context, std::string_view source, const char* disambiguation = nullptr) const
    {
        return lookUp(context, source, disambiguation);
    }

private:
    virtual std::string lookUp(const char* context, std::string_view source, const char* disambiguation) const = 0;
};

// The program's own English: every text as written. What the console, the reports and every
// text that other people or scripts read are made with.
const TextCatalog& englishTexts();

}  // namespace tarvelin
