// The window's texts in the user's language: the TextCatalog that looks the core's texts up in
// the translations the application has installed, and the same for a text of the string table
// that a widget shows. With no translation installed every text stays as written.
#pragma once

#include "shared/TextCatalog.h"

#include <QString>

#include <string_view>

namespace tarvelin {

// Looks up with QCoreApplication::translate, which any thread may call.
const TextCatalog& translatedTexts();

// A text of the string table (text::k..., a marked table entry) as the window shows it.
QString uiText(std::string_view tableText);

}  // namespace tarvelin
