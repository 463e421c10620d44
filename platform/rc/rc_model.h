#pragma once
// What the resource compiler reads out of a script: every resource with the place it was written,
// so the emitter and the consistency check can both work from it.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/resource_types.h"

namespace rc {

using platform::resources::ControlKind;

struct Location {
  std::string file;
  int line = 0;
};

// A fault in a script; what() reads "file:line: message".
class Error : public std::runtime_error {
 public:
  Error(const Location& where, const std::string& message)
      : std::runtime_error(where.file + ":" + std::to_string(where.line) + ": " + message) {}
};

struct Control {
  ControlKind kind = ControlKind::LText;
  int32_t id = -1;
  std::string text;
  int32_t image_id = 0;  // picture given by resource id instead of text
  std::string class_name;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  Location where;
};

struct Dialog {
  int32_t id = 0;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  std::string caption;
  std::string font_face;
  int16_t font_size = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::vector<Control> controls;
  Location where;
};

struct String {
  uint32_t id = 0;
  std::string text;
  Location where;
};

struct LanguageResources {
  std::map<uint32_t, String> strings;
  std::map<int32_t, Dialog> dialogs;
};

struct Image {
  int32_t id = 0;
  bool icon = false;
  std::string file;  // as written in the script
  std::vector<unsigned char> data;
  Location where;
};

struct Version {
  uint16_t file_version[4] = {0, 0, 0, 0};
  uint16_t product_version[4] = {0, 0, 0, 0};
  std::vector<std::pair<std::string, std::string>> strings;
  Location where;
};

struct Script {
  std::string path;
  std::map<uint16_t, LanguageResources> languages;  // keyed by language id
  std::vector<Image> images;
  std::optional<Version> version;
  std::vector<std::string> dependencies;  // every file read: the script, headers, images
};

// Reads a script and everything it includes. Throws Error at the first fault.
Script parse_script(const std::string& path, const std::vector<std::string>& include_dirs);

// The argument list that a printf-style format consumes, one entry per argument
// ("d", "ld", "s", "*" for a star width or precision); "%%" consumes none.
std::vector<std::string> printf_arguments(const std::string& format);

// Faults between the two languages of a script: ids present in one language only, texts whose
// placeholders differ, templates whose controls differ. Each entry reads "file:line: message".
std::vector<std::string> check_languages(const Script& script);

// The C++ source of a module's tables. A program's tables register themselves as the program's
// own module; a library's are found by the loader through their exported symbol.
std::string emit_cpp(const Script& script, const std::string& module_name, bool program);

// Writes a build output through a temporary file beside it, so an interrupted build never
// leaves half a file behind. False when it could not be written.
bool write_output(const std::string& path, const std::string& text);

}  // namespace rc
