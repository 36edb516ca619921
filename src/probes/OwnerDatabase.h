// OwnerDatabase: the offline answer of the network owner lookup, read from a location database
// with libloc (Debian: libloc-dev; the database itself comes with libloc-database). Used when DNS
// gives no answer.
#pragma once

#include "shared/NetworkOwner.h"
#include "shared/IpAddress.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

class OwnerDatabase final {
public:
    // Where a database is looked for, in this order: the one `location update` keeps current,
    // then the one Debian's libloc-database installs.
    static const std::vector<std::string>& defaultPaths();
    // The database at path; none when it is missing or cannot be read as one.
    static std::shared_ptr<const OwnerDatabase> open(const std::string& path);
    // The first default path that opens; none when there is no database on this machine.
    static std::shared_ptr<const OwnerDatabase> openDefault();

    ~OwnerDatabase();
    OwnerDatabase(const OwnerDatabase&) = delete;
    OwnerDatabase& operator=(const OwnerDatabase&) = delete;

    // The AS of the network that holds address, with the AS's name where the database has one
    // (source: Database; prefix: the database's network). None when no network with an AS holds
    // it. Any thread.
    std::optional<NetworkOwner> lookup(const IpAddress& address) const;
    // The name the database has for asn; none without one, or when it is not clean text. Any
    // thread.
    std::optional<std::string> asName(uint32_t asn) const;

    const std::string& path() const { return m_path; }

private:
    struct Handles;
    OwnerDatabase(std::string path, std::unique_ptr<Handles> handles);

    std::string m_path;
    std::unique_ptr<Handles> m_handles;
    mutable std::mutex m_mutex;  // libloc counts its references without atomics: one call at a time
};

// A name from outside as the owner texts may show it: valid UTF-8 of at most maxBytes bytes
// without control characters (C0, DEL, C1); none for anything else.
std::optional<std::string> cleanOwnerName(std::string_view text, size_t maxBytes);

}  // namespace tarvelin
