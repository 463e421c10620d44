#pragma once
// Modules and their resources: loading a library by name, the program's own module, dialog
// templates, pictures and version data. Texts are read through platform/strings.h.
//
// Every module carries the tables that the resource compiler made from its script; a library
// exports them under one fixed symbol, the program registers its own before main() runs.
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/resource_types.h"

namespace platform {

struct Module;
using ModuleHandle = const Module*;

// Loads a library and its resource tables. NAME is a file name ("libOrrin.so"), a Windows-style
// name ("Orrin.dll" means "libOrrin.so") or a path. A name without '/' is looked for beside the
// program first, then where the dynamic loader looks. Every successful call needs one
// free_library(); loading a library twice gives the same handle. Null when the library cannot
// be loaded or carries no resource tables.
HALWICK_EXPORT ModuleHandle load_library(const std::string& name);
HALWICK_EXPORT void free_library(ModuleHandle module);

// The program's own module. Never null; without registered resources it holds no texts.
HALWICK_EXPORT ModuleHandle program_module();

// Called by the program's generated resource tables.
HALWICK_EXPORT void register_program_resources(const resources::ModuleResources* tables);

// The module's tables in the interface language (or, when it has no tables of that
// language, in English).
HALWICK_EXPORT const resources::LanguageTable* module_language_table(ModuleHandle module);

// The dialog template of ID in the interface language; null when the module has none.
HALWICK_EXPORT const resources::DialogTemplate* find_dialog(ModuleHandle module, int32_t id);

// A bitmap or icon of the module; null when it has none of that id.
HALWICK_EXPORT const resources::BitmapEntry* find_image(ModuleHandle module, int32_t id, bool icon);

// The module's version data; null when its script has none.
HALWICK_EXPORT const resources::VersionInfo* module_version(ModuleHandle module);

// A value of the version data ("FileVersion", "ProductName"); empty when absent.
HALWICK_EXPORT std::string module_version_string(ModuleHandle module, const std::string& key);

// The language of every text the program shows, chosen once from the locale: LC_ALL, else
// LC_MESSAGES, else LANG; a value starting with "ja" gives Japanese, anything else English.
HALWICK_EXPORT resources::Language ui_language();

// Tests force the interface language; nullopt returns to the locale's.
HALWICK_EXPORT void force_ui_language(std::optional<resources::Language> language);

// Owns one load of a library.
class ScopedLibrary {
 public:
  explicit ScopedLibrary(const std::string& name) : module_(load_library(name)) {}
  ~ScopedLibrary() { free_library(module_); }
  ScopedLibrary(const ScopedLibrary&) = delete;
  ScopedLibrary& operator=(const ScopedLibrary&) = delete;

  ModuleHandle get() const { return module_; }
  explicit operator bool() const { return module_ != nullptr; }

 private:
  ModuleHandle module_;
};

}  // namespace platform
