#pragma once
// The shell's folder browser and the help viewer, behind hooks that tests answer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::ui {

class Dialog;

struct FolderRequest {
  Dialog* owner = nullptr;
  std::string title;
  std::string initial;  // the folder selected when the browser opens
  uint32_t flags = 0;   // BIF_ flags
};

// The folder picked, or nothing when the user cancels.
std::optional<std::string> browse_for_folder(const FolderRequest& request);
using FolderHook = std::function<std::optional<std::string>(const FolderRequest&)>;
FolderHook set_folder_hook(FolderHook hook);

// Opens a help file with the desktop's opener (the help is an HTML page whose top is its table
// of contents). An empty path opens nothing; any other path goes to the opener, which reports
// a missing file itself. Returns whether an opener was started.
bool open_help(const std::string& path);
using HelpHook = std::function<bool(const std::string& path)>;
HelpHook set_help_hook(HelpHook hook);

}  // namespace platform::ui
