/*
 * Loads shared libraries that carry a resource table and finds dialogs, pictures and version
 * strings in those tables. load_library and free_library share a map keyed by dlopen handle and
 * guarded by library_mutex; an entry keeps a single loader reference however many loads it counts.
 * The lookups take no lock, so a handle and what was found through it must not be used after its
 * last load is freed. Dialogs depend on the interface language, pictures and version data do not.
 */
#include "platform/module.h"

#include "platform/fork_safe_mutex.h"
#include "platform/locale.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct Module {
  void* library = nullptr;  // dlopen handle; null for the program itself
  const resources::ModuleResources* tables = nullptr;
  // Calls of load_library not yet matched by free_library, changed under library_mutex; stays 0
  // for the program.
  int loads = 0;
};

namespace {

using resources::Language;

constexpr const char* kTableSymbol = "halwick_resources_table";

// Built on first use, like the map below, so a load during static initialisation finds both ready.
ForkSafeMutex& library_mutex() {
  static ForkSafeMutex m;
  return m;
}

// Loaded libraries by dlopen handle; each holds one reference of the dynamic loader.
std::map<void*, std::unique_ptr<Module>>& libraries() {
  static std::map<void*, std::unique_ptr<Module>> loaded;
  return loaded;
}

Module& program() {
  static Module module;
  return module;
}

// 0 means that no language is forced.
std::atomic<uint16_t> forced_language{0};

bool ends_with_dll(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return tail == ".dll";
}

std::string program_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// "Orrin.dll" gives <program folder>/libOrrin.so, then plain libOrrin.so, which leaves the search
// to the dynamic loader. A name with '/' is tried only as it stands, even when it ends in .dll.
std::vector<std::string> candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  std::string file = name;
  if (ends_with_dll(name)) file = "lib" + name.substr(0, name.size() - 4) + ".so";
  std::vector<std::string> out;
  std::string folder = program_folder();
  if (!folder.empty()) out.push_back(folder + "/" + file);
  out.push_back(file);
  return out;
}

// The library's own tables: dlsym also searches a library's dependencies, whose tables are
// not this module's.
const resources::ModuleResources* own_tables(void* library) {
  void* symbol = dlsym(library, kTableSymbol);
  if (symbol == nullptr) return nullptr;
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr(symbol, &info) == 0 || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
    return nullptr;
  // A table found in a dependency lies in an object with another load address, so the library
  // counts as having none.
  if (reinterpret_cast<ElfW(Addr)>(info.dli_fbase) != map->l_addr) return nullptr;
  return static_cast<const resources::ModuleResources*>(symbol);
}

}  // namespace

ModuleHandle load_library(const std::string& name) {
  if (name.empty()) return nullptr;
  void* library = nullptr;
  for (const auto& candidate : candidates(name)) {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // this library's table symbol out of the lookups of others.
    library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  if (library == nullptr) return nullptr;
  const resources::ModuleResources* tables = own_tables(library);
  if (tables == nullptr) {
    dlclose(library);
    return nullptr;
  }
  Module* known = nullptr;
  {
    std::lock_guard lock(library_mutex());
    auto& loaded = libraries();
    // dlopen returns the same handle for a library that is already loaded, so a second load lands
    // on the first one's entry.
    auto it = loaded.find(library);
    if (it == loaded.end()) {
      auto module = std::make_unique<Module>();
      module->library = library;
      module->tables = tables;
      module->loads = 1;
      Module* handle = module.get();
      loaded.emplace(library, std::move(module));
      return handle;
    }
    ++it->second->loads;
    known = it->second.get();
  }
  // The entry already holds the loader's reference. Closed unlocked, as a library's end may
  // take locks of its own.
  dlclose(library);
  return known;
}

void free_library(ModuleHandle module) {
  if (module == nullptr || module->library == nullptr) return;
  void* library = nullptr;
  {
    std::lock_guard lock(library_mutex());
    auto& loaded = libraries();
    auto it = loaded.find(module->library);
    if (it == loaded.end() || it->second.get() != module) return;
    // After two loads the first free takes the count from 2 to 1 and stops here; the second goes
    // on to unload.
    if (--it->second->loads > 0) return;
    // Read before the erase, which destroys the Module and leaves the caller's handle dangling.
    library = it->second->library;
    loaded.erase(it);
  }
  dlclose(library);
}

ModuleHandle program_module() { return &program(); }

void register_program_resources(const resources::ModuleResources* tables) {
  program().tables = tables;
}

resources::Language ui_language() {
  if (uint16_t forced = forced_language.load()) return static_cast<Language>(forced);
  // Worked out once, at the first call with nothing forced; later changes of the environment do
  // not reach it.
  static const Language from_locale =
      platform::locale::user_default_locale() == platform::locale::kJapanese ? Language::Japanese
                                                                             : Language::English;
  return from_locale;
}

void force_ui_language(std::optional<resources::Language> language) {
  forced_language.store(language ? static_cast<uint16_t>(*language) : 0);
}

const resources::LanguageTable* module_language_table(ModuleHandle module) {
  if (module == nullptr || module->tables == nullptr || module->tables->language_count == 0)
    return nullptr;
  const resources::ModuleResources& tables = *module->tables;
  const resources::LanguageTable* english = nullptr;
  Language wanted = ui_language();
  // One pass serves both choices: the wanted language returns at once, English is remembered in
  // case it is missing. With neither, the first table is used, so a module with only Japanese
  // shows Japanese to an English user.
  for (size_t i = 0; i < tables.language_count; ++i) {
    if (tables.languages[i].language == wanted) return &tables.languages[i];
    if (tables.languages[i].language == Language::English) english = &tables.languages[i];
  }
  return english != nullptr ? english : &tables.languages[0];
}

const resources::DialogTemplate* find_dialog(ModuleHandle module, int32_t id) {
  const resources::LanguageTable* table = module_language_table(module);
  if (table == nullptr || table->dialog_count == 0) return nullptr;
  const auto* end = table->dialogs + table->dialog_count;
  // The binary search needs the dialogs sorted by ascending id. With ids 100, 105 and 110, a
  // search for 107 stops at 110 and the id test below turns that into null; a search for 120 stops
  // at the end.
  const auto* it = std::lower_bound(
      table->dialogs, end, id,
      [](const resources::DialogTemplate& d, int32_t wanted) { return d.id < wanted; });
  return it != end && it->id == id ? it : nullptr;
}

const resources::BitmapEntry* find_image(ModuleHandle module, int32_t id, bool icon) {
  if (module == nullptr || module->tables == nullptr) return nullptr;
  const resources::ModuleResources& tables = *module->tables;
  for (size_t i = 0; i < tables.bitmap_count; ++i) {
    // A bitmap and an icon may share an id, so both fields must match. The scan needs no order,
    // and the first match wins.
    if (tables.bitmaps[i].id == id && tables.bitmaps[i].icon == icon) return &tables.bitmaps[i];
  }
  return nullptr;
}

const resources::VersionInfo* module_version(ModuleHandle module) {
  return module == nullptr || module->tables == nullptr ? nullptr : module->tables->version;
}

// Keys must match exactly, case included. The value is returned as a copy, which outlives the
// library; an absent key and an empty value look the same.
std::string module_version_string(ModuleHandle module, const std::string& key) {
  const resources::VersionInfo* version = module_version(module);
  if (version == nullptr) return {};
  for (size_t i = 0; i < version->string_count; ++i) {
    if (key == version->strings[i].key) return version->strings[i].value;
  }
  return {};
}

}  // namespace platform
