// Fuzz target: the network owner lookup's handling of what a DNS server sends. The input is taken
// as an answer message to the origin query of 192.0.2.10 (txtRecordsOfAnswer) and, with each
// record it yields, as TXT record text (parseOriginRecord, parseAsNameRecord, ownerOfOriginRecords);
// nothing that comes out may break the limits the window relies on.
#include "FuzzCheck.h"
#include "shared/NetworkOwner.h"
#include "probes/OwnerRecords.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvelin;

constexpr const char* kName = "10.2.0.192.origin.asn.cymru.com";

bool printable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

const IpAddress& address()
{
    static const IpAddress a = *IpAddress::parse("192.0.2.10");
    return a;
}

void checkText(std::string_view text)
{
    if (const auto origin = parseOriginRecord(text)) {
        FUZZ_CHECK(!origin->asns.empty() && origin->asns.size() <= kMaxOrigins);
        FUZZ_CHECK(std::find(origin->asns.begin(), origin->asns.end(), 0u) == origin->asns.end());
        FUZZ_CHECK(origin->prefixLength >= 0 && origin->prefixLength <= (origin->network.isV4() ? 32 : 128));
        FUZZ_CHECK(origin->country.empty() || origin->country.size() == 2);
        FUZZ_CHECK(printable(origin->registry) && printable(origin->allocated));
    }
    if (const auto name = parseAsNameRecord(text)) {
        FUZZ_CHECK(name->asn != 0);
        FUZZ_CHECK(!name->shortName.empty() && name->shortName.size() <= kMaxAsShortName);
        FUZZ_CHECK(name->description.size() <= kMaxAsNameText);
        FUZZ_CHECK(printable(name->shortName) && printable(name->description));
        FUZZ_CHECK(name->description.find(name->shortName) != std::string::npos);
    }
}

void checkOwner(const std::vector<std::string>& records)
{
    const auto owner = ownerOfOriginRecords(records, address());
    if (!owner)
        return;
    FUZZ_CHECK(owner->asn != 0 && !owner->origins.empty() && owner->origins.front() == owner->asn);
    FUZZ_CHECK(std::is_sorted(owner->origins.begin(), owner->origins.end()));
    FUZZ_CHECK(std::adjacent_find(owner->origins.begin(), owner->origins.end()) == owner->origins.end());
    FUZZ_CHECK(!owner->prefix.empty() && printable(owner->prefix));
    FUZZ_CHECK(printable(networkOwnerText(*owner)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const auto records = txtRecordsOfAnswer(data, size, kName)) {
        FUZZ_CHECK(records->size() <= kMaxTxtRecords);
        for (const auto& record : *records) {
            FUZZ_CHECK(!record.empty() && record.size() <= kMaxTxtRecordText && printable(record));
            checkText(record);
        }
        checkOwner(*records);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkText(text);
    checkOwner({std::string(text)});
    return 0;
}
