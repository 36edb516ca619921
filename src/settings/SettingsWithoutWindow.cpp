// Reading the settings file without a window.
#include "settings/SettingsWithoutWindow.h"

#include "settings/SettingsStore.h"
#include "shared/HostList.h"

#include <algorithm>

namespace tarvelin {

namespace {

// The parts of a window the settings file fills; here only the HostBox's list is kept.
class HeadlessSettingsWindow final : public SettingsWindow {
public:
    std::vector<HostEntry> hostEntries() override { return m_entries; }
    void appendHostEntry(const HostEntry& entry) override { m_entries.push_back(entry); }
    PixelRect restoredGeometry() override { return {}; }
    void setGeometryInWorkArea(const PixelRect&) override {}
    int columnWidth(int) override { return 0; }
    void setColumnWidth(int, int) override {}
    // Any non-zero base: the file's sizes are converted and then dropped.
    DialogBase dialogBase() override { return {6, 13}; }

    std::vector<HostEntry> m_entries;
};

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

std::string trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

SettingsWithoutWindow loadSettingsWithoutWindow(const std::string& path)
{
    HeadlessSettingsWindow window;
    SettingsWithoutWindow loaded;
    loadSettings(window, loaded.options, path);
    loaded.hostEntries = std::move(window.m_entries);
    return loaded;
}

std::string hostBoxTextFor(const std::vector<HostEntry>& entries, std::string_view server)
{
    const std::string wanted = lower(trimmed(server));
    for (const HostEntry& entry : entries) {
        if ((entry.tag & kGameServerMark) == 0)
            continue;  // typed hosts are taken as they are written
        const std::string label = trimmed(std::string_view(entry.text).substr(0, entry.text.find('(')));
        if (lower(label) == wanted || lower(trimmed(entry.text)) == wanted)
            return entry.text;
    }
    return std::string(server);
}

}  // namespace tarvelin
