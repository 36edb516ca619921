// The settings file TARVELIN.INI: read once at start, written once at close.
#pragma once

#include "settings/IniFile.h"
#include "shared/DialogUnits.h"
#include "shared/HostList.h"
#include "shared/Options.h"

#include <string>
#include <vector>

namespace tarvelin {

// Typed hosts the file keeps, most recent first ([Hosts] keys 0 to 9).
inline constexpr int kMaxSavedHosts = 10;

// What the settings file needs of the main window, at start and at close on the UI thread: the
// HostBox's list, the window's place and the column widths.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;
    virtual std::vector<HostEntry> hostEntries() = 0;
    virtual void appendHostEntry(const HostEntry& entry) = 0;
    // The window's restored (normal) rectangle relative to the desktop work area, and moving and
    // sizing it there.
    virtual PixelRect restoredGeometry() = 0;
    virtual void setGeometryInWorkArea(const PixelRect& rect) = 0;
    // Column widths in pixels of a list whose dialog font has dialogBase().
    virtual int columnWidth(int column) = 0;
    virtual void setColumnWidth(int column, int pixels) = 0;
    virtual DialogBase dialogBase() = 0;
};

// Where the settings file lives: beside the executable when a file there can be written (the
// directory is writable and the file absent or writable) and the program is not an installed
// one; else the per-user file. An installed program (see IsInstalledProgram) always keeps its
// settings in the per-user file, also where its bin/ folder can be written (~/.local/bin). A read-only
// file beside the executable is still read as long as no per-user file exists, so that settings
// handed out with the program apply until the first save moves them to the per-user file.
std::string settingsFilePath();
// The same choice for a given directory in place of the executable's.
std::string settingsFilePathIn(const std::string& executableDirectory);
// Whether the executable in that directory was put there by an install: the install's desktop
// entry lies where the install puts it relative to the program (../share/applications/).
bool isInstalledProgram(const std::string& executableDirectory);
// $XDG_CONFIG_HOME/tarvelin/TARVELIN.INI, with ~/.config when XDG_CONFIG_HOME is unset or not an
// absolute path. Empty when no home directory is known.
std::string userSettingsFilePath();
// The directory of the running executable, empty when it cannot be found.
std::string executableDirectory();

// Fills the HostBox (built-in game servers, the file's game servers, the host history), the
// Options record and the mode, places and sizes the window and sets the column widths.
// A missing file or key leaves the record's values in force.
void loadSettings(SettingsWindow& window, Options& options, const std::string& path);

// Writes the host history, the Options record, the window's size and place, and the column
// widths. When path cannot be written the settings go to the per-user file instead, so that a
// read-only installation never loses them. Returns false when nothing could be written; the window is not
// told, as the program reports nothing about its settings file. onStep: told of each step of
// every file save (IniFile::save).
bool saveSettings(SettingsWindow& window, const Options& options, const std::string& path,
                  const IniFile::SaveStepHook& onStep = {});

}  // namespace tarvelin
