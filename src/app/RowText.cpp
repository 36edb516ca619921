// Splitting row texts into cells.
#include "app/RowText.h"

#include "app/CommandIds.h"

namespace tarvelin {

std::string CutText(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so the cut falls before a whole character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

std::vector<std::string> SplitRowText(std::string_view rowText)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (fields.size() < static_cast<size_t>(column::kCount)) {
        while (i < rowText.size() && rowText[i] == '\t')
            ++i;
        if (i >= rowText.size())
            break;
        size_t end = rowText.find('\t', i);
        if (end == std::string_view::npos)
            end = rowText.size();
        fields.push_back(CutText(rowText.substr(i, end - i)));
        i = end;
    }
    return fields;
}

}  // namespace tarvelin
