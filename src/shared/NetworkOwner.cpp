// NetworkOwner texts.
#include "shared/NetworkOwner.h"

namespace tarvelin {

// Turns owner records and lookup results into display text. AS number 0 means no owner and gives
// an empty string in both the short and the detailed form; the detailed form builds its first line
// on the short one, and an answer passes its owner on just when it was found.
std::string networkOwnerText(const NetworkOwner& owner)
{
    if (owner.asn == 0)
        return {};
    std::string text = "AS " + std::to_string(owner.asn);
    if (!owner.asName.empty())
        text += " " + owner.asName;
    return text;
}

std::string networkOwnerText(const OwnerAnswer& answer)
{
    return answer.found() ? networkOwnerText(answer.owner) : std::string();
}

std::string networkOwnerDetails(const NetworkOwner& owner)
{
    if (owner.asn == 0)
        return {};
    std::string text = "Network: " + networkOwnerText(owner);
    // A description equal to the name is left out, so the line does not say it twice.
    if (!owner.asDescription.empty() && owner.asDescription != owner.asName)
        text += " (" + owner.asDescription + ")";
    if (owner.origins.size() > 1) {
        std::string also;
        // The main AS is skipped: asn 64500 with origins 64500 and 64501 adds ", also announced by
        // AS 64501".
        for (const uint32_t asn : owner.origins)
            if (asn != owner.asn)
                also += (also.empty() ? "" : ", ") + std::to_string(asn);
        text += ", also announced by AS " + also;
    }
    text += "\n";
    if (!owner.prefix.empty() || !owner.country.empty()) {
        // A country without a prefix still gets its line, with "unknown" as the prefix.
        text += "Prefix: " + (owner.prefix.empty() ? std::string("unknown") : owner.prefix);
        if (!owner.country.empty())
            text += ", country " + owner.country;
        text += "\n";
    }
    return text + (owner.source == OwnerSource::Database ? "Found in the offline database\n" : "Found through DNS\n");
}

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
    // Reached by a value outside the enumerators, which then reads as a failure.
    return "failed";
}

}  // namespace tarvelin
