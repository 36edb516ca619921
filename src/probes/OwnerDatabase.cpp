// OwnerDatabase: libloc's context and database, each released on every path.
#include "probes/OwnerDatabase.h"

#include "probes/OwnerRecords.h"
#include "shared/OutsideText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>

// Only libloc.h itself declares C linkage.
extern "C" {
#include <libloc/as.h>
#include <libloc/database.h>
#include <libloc/libloc.h>
#include <libloc/network.h>
}

namespace tarvelin {

namespace {

// libloc writes its own complaints to standard error; the program says what matters itself.
void quietLog(loc_ctx*, int, const char*, int, const char*, const char*, va_list) {}

// These deleters each give back the one reference their unique_ptr holds, so an early return needs
// no release code of its own.
struct CtxRelease {
    void operator()(loc_ctx* ctx) const { loc_unref(ctx); }
};
struct DatabaseRelease {
    void operator()(loc_database* db) const { loc_database_unref(db); }
};
struct NetworkRelease {
    void operator()(loc_network* network) const { loc_network_unref(network); }
};
struct AsRelease {
    void operator()(loc_as* as) const { loc_as_unref(as); }
};
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

// An address as libloc keys it: IPv6 as it is, IPv4 IPv4-mapped.
in6_addr libLocAddress(const IpAddress& address)
{
    in6_addr out{};
    if (address.isV4()) {
        out.s6_addr[10] = 0xff;
        out.s6_addr[11] = 0xff;
        std::memcpy(out.s6_addr + 12, address.bytes().data(), 4);
    } else {
        std::memcpy(out.s6_addr, address.bytes().data(), 16);
    }
    return out;
}

}  // namespace

// Members are destroyed in reverse order, so the database is released before the context it was
// opened with. Keep ctx first.
struct OwnerDatabase::Handles {
    std::unique_ptr<loc_ctx, CtxRelease> ctx;
    std::unique_ptr<loc_database, DatabaseRelease> database;
};

std::optional<std::string> cleanOwnerName(std::string_view text, size_t maxBytes)
{
    // The limit counts bytes, not characters, and text over it is refused rather than cut. Text
    // passes only if validUtf8 hands it back unchanged.
    if (text.empty() || text.size() > maxBytes || validUtf8(text) != text)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The text is known to be valid UTF-8 by now, so C2 is followed by a byte from 80 to BF
        // and the upper bound alone decides: C2 85 is refused, C2 A0 (no-break space) passes.
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
        // U+0080 ... U+009F, the C1 controls, are C2 80 ... C2 9F in UTF-8.
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)
            return std::nullopt;
    }
    return std::string(text);
}

const std::vector<std::string>& OwnerDatabase::defaultPaths()
{
    static const std::vector<std::string> paths = {"/var/lib/location/database.db",
                                                   "/usr/share/libloc-location/location.db"};
    return paths;
}

OwnerDatabase::OwnerDatabase(std::string path, std::unique_ptr<Handles> handles)
    : m_path(std::move(path)), m_handles(std::move(handles))
{
}

// Defined here because deleting m_handles needs the complete Handles type, which the header only
// declares.
OwnerDatabase::~OwnerDatabase() = default;

std::shared_ptr<const OwnerDatabase> OwnerDatabase::open(const std::string& path)
{
    // The "e" mode opens the file close-on-exec, so a child program does not inherit the
    // descriptor.
    std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "re"));
    if (!file)
        return nullptr;
    auto handles = std::make_unique<Handles>();
    loc_ctx* ctx = nullptr;
    if (loc_new(&ctx) != 0 || ctx == nullptr)
        return nullptr;
    handles->ctx.reset(ctx);
    // Set before the database is opened, so that complaints about a bad file are silenced too.
    loc_set_log_fn(ctx, quietLog);
    loc_database* database = nullptr;
    // libloc keeps a descriptor of its own: the file is closed here as it goes out of scope.
    if (loc_database_new(ctx, &database, file.get()) != 0 || database == nullptr)
        return nullptr;
    handles->database.reset(database);
    // make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<const OwnerDatabase>(new OwnerDatabase(path, std::move(handles)));
}

std::shared_ptr<const OwnerDatabase> OwnerDatabase::openDefault()
{
    // The choice falls once, on opening: a later path is not consulted when the chosen database
    // lacks an address.
    for (const auto& path : defaultPaths())
        if (auto database = open(path))
            return database;
    return nullptr;
}

std::optional<NetworkOwner> OwnerDatabase::lookup(const IpAddress& address) const
{
    if (!address.isV4() && !address.isV6())
        return std::nullopt;
    const in6_addr key = libLocAddress(address);
    NetworkOwner owner;
    {
        // The lock must end with this block: asName below takes the same mutex, which is not
        // recursive, and would deadlock under it.
        std::lock_guard lock(m_mutex);
        loc_network* found = nullptr;
        if (loc_database_lookup(m_handles->database.get(), &key, &found) != 0 || found == nullptr)
            return std::nullopt;
        // Declared after the lock and so destroyed before it, which keeps the release of the
        // reference under the mutex as well.
        std::unique_ptr<loc_network, NetworkRelease> network(found);
        owner.asn = loc_network_get_asn(network.get());
        if (owner.asn == 0)
            return std::nullopt;
        // Prefix and country are extras: one that is missing or malformed is left unset and the
        // owner is still returned.
        if (const char* prefix = loc_network_str(network.get()))
            if (auto clean = cleanOwnerName(prefix, 64))
                owner.prefix = *clean;
        if (const char* country = loc_network_get_country_code(network.get())) {
            const std::string_view code(country);
            // Two capital letters pass, as in "DE"; "de" or "D1" is dropped.
            if (code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
                owner.country = std::string(code);
        }
    }
    owner.origins = {owner.asn};
    owner.source = OwnerSource::Database;
    // The database has a single name per AS, so it fills both fields. Without one the answer still
    // carries the number.
    if (auto name = asName(owner.asn)) {
        owner.asName = *name;
        owner.asDescription = *name;
    }
    return owner;
}

std::optional<std::string> OwnerDatabase::asName(uint32_t asn) const
{
    std::lock_guard lock(m_mutex);
    loc_as* found = nullptr;
    if (loc_database_get_as(m_handles->database.get(), &found, asn) != 0 || found == nullptr)
        return std::nullopt;
    std::unique_ptr<loc_as, AsRelease> as(found);
    const char* name = loc_as_get_name(as.get());
    if (name == nullptr)
        return std::nullopt;
    // The result is a copy made while the AS object is still held; an empty, overlong or unclean
    // name gives none.
    return cleanOwnerName(name, kMaxAsNameText);
}

}  // namespace tarvelin
