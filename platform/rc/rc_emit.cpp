// Writes a script's resources as C++ tables of platform/resource_types.h.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rc/rc_model.h"

namespace rc {
namespace {

// A C++ string literal; UTF-8 passes as it is, other bytes below 0x20 and quotes are escaped
// (octal, which never runs on into the next character).
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

const char* kind_name(ControlKind kind) {
  switch (kind) {
    case ControlKind::LText:
      return "LText";
    case ControlKind::RText:
      return "RText";
    case ControlKind::CText:
      return "CText";
    case ControlKind::GroupBox:
      return "GroupBox";
    case ControlKind::EditText:
      return "EditText";
    case ControlKind::ComboBox:
      return "ComboBox";
    case ControlKind::ListBox:
      return "ListBox";
    case ControlKind::PushButton:
      return "PushButton";
    case ControlKind::DefPushButton:
      return "DefPushButton";
    case ControlKind::AutoRadioButton:
      return "AutoRadioButton";
    case ControlKind::AutoCheckBox:
      return "AutoCheckBox";
    case ControlKind::Icon:
      return "Icon";
    case ControlKind::Control:
      return "Control";
  }
  return "Control";
}

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08Xu", v);
  return buf;
}

// The language's string table; its name, or nullptr when it has none.
std::string emit_strings(std::ostream& out, const std::string& suffix,
                         const std::map<uint32_t, String>& strings) {
  if (strings.empty()) return "nullptr";
  const std::string name = "kStrings" + suffix;
  out << "const StringEntry " << name << "[] = {\n";
  for (const auto& [id, entry] : strings)
    out << "  {" << id << "u, " << literal(entry.text) << "},\n";
  out << "};\n\n";
  return name;
}

// One control table per dialog that has controls, then the dialog table; its name, or nullptr.
std::string emit_dialogs(std::ostream& out, const std::string& suffix,
                         const std::map<int32_t, Dialog>& dialogs) {
  for (const auto& [id, dialog] : dialogs) {
    if (dialog.controls.empty()) continue;
    out << "const ControlTemplate kControls" << suffix << "_" << id << "[] = {\n";
    for (const Control& c : dialog.controls) {
      out << "  {ControlKind::" << kind_name(c.kind) << ", " << c.id << ", " << literal(c.text)
          << ", " << literal(c.class_name) << ", " << hex(c.style) << ", " << hex(c.ex_style)
          << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << ", " << c.image_id
          << "},\n";
    }
    out << "};\n\n";
  }
  if (dialogs.empty()) return "nullptr";
  const std::string name = "kDialogs" + suffix;
  out << "const DialogTemplate " << name << "[] = {\n";
  for (const auto& [id, d] : dialogs) {
    std::string controls =
        d.controls.empty() ? "nullptr" : "kControls" + suffix + "_" + std::to_string(id);
    out << "  {" << id << ", " << hex(d.style) << ", " << hex(d.ex_style) << ", "
        << literal(d.caption) << ", " << literal(d.font_face) << ", " << d.font_size << ", " << d.x
        << ", " << d.y << ", " << d.cx << ", " << d.cy << ", " << controls << ", "
        << d.controls.size() << "},\n";
  }
  out << "};\n\n";
  return name;
}

// Every language's tables, then the language table; its name, or nullptr with no language.
std::string emit_languages(std::ostream& out,
                           const std::map<uint16_t, LanguageResources>& languages) {
  if (languages.empty()) return "nullptr";
  std::ostringstream rows;
  for (const auto& [language_id, resources] : languages) {
    const std::string suffix = std::to_string(language_id);
    const std::string strings = emit_strings(out, suffix, resources.strings);
    const std::string dialogs = emit_dialogs(out, suffix, resources.dialogs);
    rows << "  {static_cast<Language>(" << language_id << "), " << strings << ", "
         << resources.strings.size() << ", " << dialogs << ", " << resources.dialogs.size()
         << "},\n";
  }
  out << "const LanguageTable kLanguages[] = {\n" << rows.str() << "};\n\n";
  return "kLanguages";
}

// Each image's bytes, then the image table; its name, or nullptr with no image.
std::string emit_images(std::ostream& out, const std::vector<Image>& images) {
  for (size_t i = 0; i < images.size(); ++i) {
    const Image& image = images[i];
    out << "const unsigned char kImage" << i << "[] = {";
    for (size_t b = 0; b < image.data.size(); ++b)
      out << (b % 24 == 0 ? "\n  " : "") << int(image.data[b]) << ",";
    if (image.data.empty()) out << "0";
    out << "\n};\n\n";
  }
  if (images.empty()) return "nullptr";
  out << "const BitmapEntry kImages[] = {\n";
  for (size_t i = 0; i < images.size(); ++i) {
    const Image& image = images[i];
    out << "  {" << image.id << ", " << literal(image.file) << ", "
        << (image.icon ? "true" : "false") << ", kImage" << i << ", " << image.data.size()
        << "},\n";
  }
  out << "};\n\n";
  return "kImages";
}

// The version resource; its address, or nullptr without one.
std::string emit_version(std::ostream& out, const std::optional<Version>& version) {
  if (!version) return "nullptr";
  const Version& v = *version;
  std::string strings = "nullptr";
  if (!v.strings.empty()) {
    strings = "kVersionStrings";
    out << "const VersionString kVersionStrings[] = {\n";
    for (const auto& [key, value] : v.strings)
      out << "  {" << literal(key) << ", " << literal(value) << "},\n";
    out << "};\n\n";
  }
  out << "const VersionInfo kVersion = {{" << v.file_version[0] << ", " << v.file_version[1] << ", "
      << v.file_version[2] << ", " << v.file_version[3] << "}, {" << v.product_version[0] << ", "
      << v.product_version[1] << ", " << v.product_version[2] << ", " << v.product_version[3]
      << "}, " << strings << ", " << v.strings.size() << "};\n\n";
  return "&kVersion";
}

// The module's tables: registered before main() in the program, exported by name in a library.
void emit_module(std::ostream& out, const std::string& module, bool program) {
  if (program) {
    out << "const ModuleResources kModule = " << module << ";\n\n"
        << "// The program's own resources, there before main() runs.\n"
        << "struct Registration {\n"
        << "  Registration() { platform::register_program_resources(&kModule); }\n"
        << "} registration;\n\n"
        << "}  // namespace\n";
  } else {
    out << "}  // namespace\n\n"
        << "// The loader finds a library's tables by this name.\n"
        << "extern \"C\" HALWICK_EXPORT const platform::resources::ModuleResources "
           "halwick_resources_table;\n"
        << "const platform::resources::ModuleResources halwick_resources_table = " << module
        << ";\n";
  }
}

}  // namespace

std::string emit_cpp(const Script& script, const std::string& module_name, bool program) {
  std::ostringstream out;
  out << "// Generated by halwick_rc from " << script.path << ". Do not edit.\n"
      << "#include \"platform/resource_types.h\"\n";
  if (program)
    out << "#include \"platform/module.h\"\n";
  else
    out << "#include \"platform/export.h\"\n";
  out << "\nnamespace {\nusing namespace platform::resources;\n\n";

  const std::string language_table = emit_languages(out, script.languages);
  const std::string images = emit_images(out, script.images);
  const std::string version = emit_version(out, script.version);
  std::ostringstream module;
  module << "{" << literal(module_name) << ", " << language_table << ", " << script.languages.size()
         << ", " << images << ", " << script.images.size() << ", " << version << "}";
  emit_module(out, module.str(), program);
  return out.str();
}

bool write_output(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

}  // namespace rc
