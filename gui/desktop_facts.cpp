/*
 * Notes at start-up whether a desktop shell is running and which locale the user has, and answers
 * later questions from those two globals. NoteDesktopFacts must run before IsJapaneseUi and
 * IsNoExplorer, which otherwise answer from the initial values. The remaining functions load
 * program texts and find the installation folder.
 */
#include "gui/desktop_facts.h"

#include <algorithm>
#include <iterator>

#include "engine/machine_info.h"
#include "gui/resources/orrin_ids.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/process_list.h"
#include "platform/registry.h"
#include "platform/strings.h"

int g_noExplorer = 1;
uint32_t g_lcid = 0;

void NoteDesktopFacts() {
  g_noExplorer = 1;
  for (const std::string& name : platform::process_list::running_process_names()) {
    // Exact names: each desktop's shell program is spelled one way.
    if (std::find(std::begin(kDesktopShells), std::end(kDesktopShells), name) !=
        std::end(kDesktopShells)) {
      g_noExplorer = 0;
      break;
    }
  }
  g_lcid = platform::locale::user_default_locale();
}

int IsJapaneseUi() { return g_lcid == platform::locale::kJapanese ? 1 : 0; }
int IsNoExplorer() { return g_noExplorer; }
int GetTitleStringId() { return isOEM() != 0 ? IDS_TITLE_OEM : IDS_TITLE; }

std::string LoadProgramString(uint32_t id) {
  return platform::load_string(platform::program_module(), id);
}

std::string TitleText() { return LoadProgramString(GetTitleStringId()); }

bool ReadInstallFolder(std::string& folder, size_t max_bytes) {
  folder.clear();
  platform::registry::Key key;
  if (platform::registry::Key::open(kInstallKey, key) != platform::registry::Status::Ok) {
    return false;
  }
  std::string value;
  // False means only that the key could not be opened. A missing or overlong value gives true with
  // an empty folder, so callers must test the folder too.
  if (key.get_string("PathName", value) != platform::registry::Status::Ok) return true;
  // One byte is kept for a terminator: with max_bytes 260, a path of 259 bytes fits and one of 260
  // does not.
  if (value.size() + 1 > max_bytes) return true;
  folder = value;
  return true;
}

std::string JoinInstallPath(const std::string& folder, const std::string& relative) {
  return platform::files::join(folder, relative);
}
