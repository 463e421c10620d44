#pragma once
// The compiled form of a module's resource script: string tables, dialog templates and version
// data per language. The build-time resource compiler emits these tables; the module loader
// (LoadString, template lookup) and the dialog layer read them.
#include <cstddef>
#include <cstdint>

namespace platform::resources {

// Windows language ids of the two languages every text exists in.
enum class Language : uint16_t { English = 0x0409, Japanese = 0x0411 };

struct StringEntry {
  uint32_t id;
  const char* text;  // UTF-8
};

enum class ControlKind : uint8_t {
  LText,
  RText,
  CText,
  GroupBox,
  EditText,
  ComboBox,
  ListBox,
  PushButton,
  DefPushButton,
  AutoRadioButton,
  AutoCheckBox,
  Icon,
  Control  // Control: class_name says what it is
};

struct ControlTemplate {
  ControlKind kind;
  int32_t id;              // -1 (IDC_STATIC) for statics without an id
  const char* text;        // caption, or a bitmap/icon name for pictures; "" when none
  const char* class_name;  // for Control: "Static", "Button", "SysTreeView32", ...; else ""
  uint32_t style;          // WS_ / control styles: the statement's defaults (WS_CHILD | WS_VISIBLE
                           // and its kind's own) with the script's styles added or taken out (NOT)
  uint32_t ex_style;
  int16_t x, y, cx, cy;  // dialog units
  int32_t image_id;      // a picture given by bitmap/icon id instead of by name; else 0
};

struct DialogTemplate {
  int32_t id;
  uint32_t style;
  uint32_t ex_style;
  const char* caption;
  const char* font_face;
  int16_t font_size;     // points
  int16_t x, y, cx, cy;  // dialog units
  const ControlTemplate* controls;
  size_t control_count;
};

struct VersionString {
  const char* key;  // "FileVersion", "ProductName", ...
  const char* value;
};

struct VersionInfo {
  uint16_t file_version[4];
  uint16_t product_version[4];
  const VersionString* strings;
  size_t string_count;
};

struct BitmapEntry {
  int32_t id;
  const char* file;           // the file named in the script, relative to the script
  bool icon;                  // ICON rather than BITMAP (the two kinds have separate ids)
  const unsigned char* data;  // the file's bytes, embedded at build time
  size_t size;
};

// One language's resources of a module.
struct LanguageTable {
  Language language;
  const StringEntry* strings;  // sorted by id
  size_t string_count;
  const DialogTemplate* dialogs;
  size_t dialog_count;
};

struct ModuleResources {
  const char* module_name;  // "Orrin", "libOrrin.so"
  const LanguageTable* languages;
  size_t language_count;
  const BitmapEntry* bitmaps;
  size_t bitmap_count;
  const VersionInfo* version;  // null when the script has none
};

}  // namespace platform::resources
