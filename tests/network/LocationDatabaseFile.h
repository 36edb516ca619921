// A location database of the test's own, written with libloc's writer (the format Debian's
// libloc-database ships), in a temporary file that is removed with the object.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {  // only libloc.h itself declares C linkage
#include <libloc/as.h>
#include <libloc/format.h>
#include <libloc/libloc.h>
#include <libloc/network.h>
#include <libloc/writer.h>
}

namespace tarvelin::test {

// Builds a small libloc database from lists of autonomous systems and networks, so that a test
// knows exactly what a lookup in it can find. The constructor does all the work: it reserves a
// temporary file, fills it through write(), and keeps any failure as text instead of throwing. A
// test therefore checks error() before it opens path(). Copying is disabled because the destructor
// deletes the file, and a second owner would delete it too.
class LocationDatabaseFile final {
public:
    struct As {
        uint32_t number;
        std::string name;
    };
    struct Network {
        std::string prefix;  // "198.51.100.0/24", "2001:db8:beef::/48"
        // Not checked against the list of As entries: a network may name a number that has no name
        // there.
        uint32_t asn;
        std::string country;
    };

    LocationDatabaseFile(const std::vector<As>& ases, const std::vector<Network>& networks)
    {
        // A writable array, because mkstemp replaces the X characters in place with the name it
        // chose.
        char path[] = "/tmp/tarvelin-location-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) {
            m_error = "no temporary file";
            return;
        }
        ::close(fd);
        // Set before write(), which opens this path. It also makes the destructor remove the file
        // when writing fails; after a failed mkstemp it stays empty and nothing is unlinked.
        m_path = path;
        m_error = write(ases, networks);
    }
    ~LocationDatabaseFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    LocationDatabaseFile(const LocationDatabaseFile&) = delete;
    LocationDatabaseFile& operator=(const LocationDatabaseFile&) = delete;

    const std::string& path() const { return m_path; }
    // Empty when the database was written, else why not.
    const std::string& error() const { return m_error; }

private:
    std::string write(const std::vector<As>& ases, const std::vector<Network>& networks)
    {
        loc_ctx* ctx = nullptr;
        if (loc_new(&ctx) != 0)
            return "loc_new failed";
        loc_writer* writer = nullptr;
        std::string why;
        if (loc_writer_new(ctx, &writer, nullptr, nullptr) != 0) {
            loc_unref(ctx);
            return "loc_writer_new failed";
        }
        loc_writer_set_vendor(writer, "Tarvelin tests");
        for (const auto& a : ases) {
            loc_as* as = nullptr;
            if (loc_writer_add_as(writer, &as, a.number) != 0) {
                why = "cannot add AS " + std::to_string(a.number);
                break;
            }
            loc_as_set_name(as, a.name.c_str());
            loc_as_unref(as);
        }
        for (const auto& n : networks) {
            // A failed AS skips the networks and the file, yet still reaches the two unref calls
            // at the end.
            if (!why.empty())
                break;
            loc_network* network = nullptr;
            if (loc_writer_add_network(writer, &network, n.prefix.c_str()) != 0) {
                why = "cannot add network " + n.prefix;
                break;
            }
            loc_network_set_asn(network, n.asn);
            // An empty country leaves the network's country code unset.
            if (!n.country.empty())
                loc_network_set_country_code(network, n.country.c_str());
            loc_network_unref(network);
        }
        if (why.empty()) {
            FILE* f = std::fopen(m_path.c_str(), "w");
            if (f == nullptr)
                why = "cannot open " + m_path;
            else if (loc_writer_write(writer, f, LOC_DATABASE_VERSION_LATEST) != 0)
                why = "loc_writer_write failed";
            if (f != nullptr)
                std::fclose(f);
        }
        loc_writer_unref(writer);
        loc_unref(ctx);
        return why;
    }

    std::string m_path;
    std::string m_error;
};

}  // namespace tarvelin::test
