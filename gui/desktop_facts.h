#pragma once
// The program title, the two desktop facts noted at start-up, the program's texts and the
// installation folder.
#include <cstdint>
#include <string>
#include <string_view>

extern int g_noExplorer;
extern uint32_t g_lcid;

// The program files of the desktop sessions' shells: one of them running means a desktop is
// there to show the help (docs/installation.md).
inline constexpr std::string_view kDesktopShells[] = {"gnome-shell", "plasmashell", "xfdesktop",
                                                      "mate-panel",  "cinnamon",    "lxpanel"};

// Notes both facts; start-up calls it once.
void NoteDesktopFacts();

int IsJapaneseUi();
int IsNoExplorer();
// 156 when the library reports an OEM machine, else 144; asked each time.
int GetTitleStringId();
// The text of a string id of the program's own string table.
std::string LoadProgramString(uint32_t id);
std::string TitleText();

inline constexpr const char* kInstallKey = "SOFTWARE\\QYX\\HALWICK";
// "PathName" of the installation key; nothing when the key cannot be opened, and nothing
// either when the value does not fit in max_bytes - 1 bytes (a cut folder would name another).
bool ReadInstallFolder(std::string& folder, size_t max_bytes);
// The system's relative paths ("logs\OrrinUtil.txt") joined to a folder with '/'.
std::string JoinInstallPath(const std::string& folder, const std::string& relative);
