// NetworkOwner texts.
#include "shared/NetworkOwner.h"

#include "shared/StringTable.h"

namespace tarvelin {

std::string networkOwnerText(const NetworkOwner& owner)
{
    // An asn of 0 is the record's default and stands for no answer, so the text stays empty
    // instead of reading "AS 0".
    if (owner.asn == 0)
        return {};
    std::string text = "AS " + std::to_string(owner.asn);
    if (!owner.asName.empty())
        text += " " + owner.asName;
    return text;
}

// The status decides: unless it is Found, the owner's fields are ignored, even if filled.
std::string networkOwnerText(const OwnerAnswer& answer)
{
    return answer.found() ? networkOwnerText(answer.owner) : std::string();
}

std::string networkOwnerDetails(const NetworkOwner& owner, const TextCatalog& texts)
{
    if (owner.asn == 0)
        return {};
    //: Above a WHOIS reply: the network of the row's address, "AS 64500 EXAMPLE-NET"
    std::string text = formatText(texts.translate("NetworkOwner", "Network: %s"), {networkOwnerText(owner)});
    // A description equal to the short name is dropped, as it would only repeat what
    // networkOwnerText() already put on the line.
    if (!owner.asDescription.empty() && owner.asDescription != owner.asName)
        text += " (" + owner.asDescription + ")";
    // The list includes asn itself, so only a second entry can add anything: asn 64500 with
    // origins 64500, 64501, 64502 gives "64501, 64502".
    if (owner.origins.size() > 1) {
        std::string also;
        for (const uint32_t asn : owner.origins)
            if (asn != owner.asn)
                also += (also.empty() ? "" : ", ") + std::to_string(asn);
        //: %s: AS numbers, "64501, 64502"
        text += formatText(texts.translate("NetworkOwner", ", also announced by AS %s"), {also});
    }
    text += "\n";
    // Either value alone is enough for this line: without a prefix but with country US it reads
    // "Prefix: unknown, country US".
    if (!owner.prefix.empty() || !owner.country.empty()) {
        const std::string prefix = owner.prefix.empty() ? texts.translate("NetworkOwner", "unknown") : owner.prefix;
        text += formatText(texts.translate("NetworkOwner", "Prefix: %s"), {prefix});
        if (!owner.country.empty())
            text += formatText(texts.translate("NetworkOwner", ", country %s"), {owner.country});
        text += "\n";
    }
    const std::string source = owner.source == OwnerSource::Database
                                   ? texts.translate("NetworkOwner", "Found in the offline database")
                                   : texts.translate("NetworkOwner", "Found through DNS");
    return text + source + "\n";
}

// Fixed English that bypasses the catalog, unlike the source line of networkOwnerDetails().
std::string ownerSourceText(OwnerSource source)
{
    return source == OwnerSource::Database ? "offline database" : "DNS";
}

std::string ownerStatusText(OwnerStatus status)
{
    switch (status) {
    case OwnerStatus::Found: return "found";
    case OwnerStatus::Skipped: return "skipped";
    case OwnerStatus::NotFound: return "not found";
    case OwnerStatus::Failed: return "failed";
    case OwnerStatus::Abandoned: return "abandoned";
    }
    // Reached only by a value outside the enumerators, which then reads as a failed lookup.
    return "failed";
}

}  // namespace tarvelin
