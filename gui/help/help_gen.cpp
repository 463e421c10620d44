// halwick_help: writes the program's help, one HTML page per language that opens at its table
// of contents, with one topic per settings page. The fields of a page (their names, choices,
// ranges, required marks and notes) come from the page's template in the program's resource
// script, so the help names what the page shows; the topics file adds what each page is for
// and what Apply does.
//   halwick_help SCRIPT TOPICS OUTPUT_DIR [-I DIR]...
// writes OUTPUT_DIR/en/ORRIN.html and OUTPUT_DIR/ja/ORRIN.html.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rc/rc_model.h"
#include "platform/window_styles.h"

namespace {

using platform::resources::ControlKind;

// The words of the help itself, per language.
struct Words {
  const char* code;
  uint16_t language;
  const char* contents;
  const char* field;
  const char* values;
  const char* required;
  const char* entry;
  const char* list;
  const char* check;
  const char* shown;
  const char* after;  // a value shown, then an input for the value after the next reboot
  const char* buttons;
  const char* notes;
  const char* back;
};

const Words kLanguages[] = {
    {"en", 0x0409, "Contents", "Field", "Values", "required", "entry", "choice from a list",
     "check box: on or off", "shown only", "current value shown; after the next reboot:", "Buttons",
     "Notes", "Back to the contents"},
    {"ja", 0x0411, "目次", "項目", "値", "必須", "入力", "一覧から選択",
     "チェックボックス: オンまたはオフ", "表示のみ", "現在の値を表示。次回再起動後:", "ボタン",
     "注意", "目次へ戻る"},
};

struct Topic {
  int tmpl = 0;
  bool fields = true;          // false: the topic's text describes the page (a list of records)
  std::vector<uint32_t> path;  // tree node string ids, parent first
  std::map<std::string, std::string> text;  // by language code
  std::map<std::string, std::string>
      variant;  // the machines the page serves, when it shares its node
  std::map<std::string, std::map<int, std::string>> ranges;  // language -> control -> range
};

struct Help {
  std::map<std::string, std::string> title;  // by language code
  std::map<std::string, std::string> intro;
  std::vector<Topic> topics;
};

std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += ' ';
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Reads the topics file: "title.LANG TEXT", "intro.LANG TEXT", "page TEMPLATE NODE...",
// then for that page "LANG TEXT" lines, "variant.LANG TEXT" (added to the title of a page
// that shares its node with another), "range.LANG CONTROL TEXT" lines (a range the page
// shows in place of its template's) and "nofields" (the text describes the page alone); '#'
// starts a comment line.
bool read_topics(const std::string& path, Help& help) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot be read\n";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word.starts_with("title.")) {
      help.title[word.substr(6)] = rest;
    } else if (word.starts_with("intro.")) {
      help.intro[word.substr(6)] += (help.intro[word.substr(6)].empty() ? "" : " ") + rest;
    } else if (word == "page") {
      Topic topic;
      std::istringstream parts(rest);
      parts >> topic.tmpl;
      for (uint32_t node; parts >> node;) topic.path.push_back(node);
      if (topic.tmpl == 0 || topic.path.empty()) {
        std::cerr << path << ":" << number << ": page needs a template and a node\n";
        return false;
      }
      help.topics.push_back(topic);
    } else if (!help.topics.empty() && (word == "en" || word == "ja")) {
      std::string& text = help.topics.back().text[word];
      text += (text.empty() ? "" : " ") + rest;
    } else if (!help.topics.empty() && word.starts_with("variant.")) {
      help.topics.back().variant[word.substr(8)] = rest;
    } else if (!help.topics.empty() && word == "nofields") {
      help.topics.back().fields = false;
    } else if (!help.topics.empty() && word.starts_with("range.")) {
      const size_t gap = rest.find(' ');
      help.topics.back().ranges[word.substr(6)][std::stoi(rest.substr(0, gap))] =
          rest.substr(gap + 1);
    } else {
      std::cerr << path << ":" << number << ": not understood\n";
      return false;
    }
  }
  return true;
}

struct Field {
  std::string name;
  std::vector<std::string> values;
  bool required = false;
};

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool visible(const rc::Control& c) { return (c.style & WS_VISIBLE) != 0; }

bool is_range(const std::string& text) {
  static const std::regex range(R"(\(\s*-?\d+\s*-\s*-?\d+\s*\))");
  return std::regex_match(text, range);
}

bool is_label(const rc::Control& c) {
  return c.kind == ControlKind::LText || c.kind == ControlKind::RText ||
         c.kind == ControlKind::CText;
}

// The fields of a template in order: a label names the input that follows it; radio buttons
// after one label are its choices; a range label belongs to the input before it.
void read_fields(const rc::Dialog& dialog, const Topic& topic, const Words& words,
                 std::vector<Field>& fields, std::vector<std::string>& buttons,
                 std::vector<std::string>& notes) {
  std::string label;
  bool required = false;
  Field* last = nullptr;  // the field a range label belongs to
  bool in_radios = false;
  const auto overrides = topic.ranges.find(words.code);
  auto add = [&](Field field) -> Field* {
    field.name = trim(field.name);
    for (Field& f : fields) {
      if (f.name == field.name) return &f;  // a grid repeats its columns
    }
    fields.push_back(std::move(field));
    return &fields.back();
  };
  auto add_value = [&](const std::string& value) {
    if (last != nullptr &&
        std::find(last->values.begin(), last->values.end(), value) == last->values.end()) {
      last->values.push_back(value);
    }
  };
  // A value shown beside the input that changes it: the setting after the next reboot.
  auto shown_then_input = [&] {
    if (last == nullptr || last->values != std::vector<std::string>{words.shown}) return false;
    last->values[0] = words.after;
    return true;
  };
  for (const rc::Control& c : dialog.controls) {
    if (!visible(c)) continue;
    const std::string& text = c.text;
    const bool radio = c.kind == ControlKind::AutoRadioButton;
    if (!radio) in_radios = false;
    if (is_label(c)) {
      if (overrides != topic.ranges.end() && overrides->second.contains(c.id)) {
        add_value(overrides->second.at(c.id));
      } else if (text.empty()) {
        if ((c.style & SS_SUNKEN) != 0 && !label.empty()) {
          last = add({label, {words.shown}, false});
          label.clear();
        }
      } else if (text[0] == '[') {
        required = true;
      } else if (text[0] == '*') {
        notes.push_back(trim(text.substr(1)));
      } else if (is_range(text)) {
        add_value(text);
      } else {
        label = text;
        required = false;
      }
      continue;
    }
    switch (c.kind) {
      case ControlKind::EditText:
      case ControlKind::ComboBox:
      case ControlKind::ListBox: {
        const char* kind = c.kind != ControlKind::EditText ? words.list
                           : (c.style & ES_READONLY) != 0  ? words.shown
                                                           : words.entry;
        if (!label.empty()) {
          last = add({label, {kind}, required});
        } else if (shown_then_input()) {
          add_value(kind);
        }
        label.clear();
        required = false;
        break;
      }
      case ControlKind::AutoRadioButton:
        if (!in_radios) {
          if (!label.empty()) {
            last = add({label, {}, required});
          } else if (!shown_then_input()) {
            last = nullptr;
          }
          label.clear();
          required = false;
          in_radios = true;
        }
        if (!text.empty()) add_value(text);
        break;
      case ControlKind::AutoCheckBox:
        if (!text.empty()) last = add({text, {words.check}, false});
        label.clear();
        break;
      case ControlKind::PushButton:
      case ControlKind::DefPushButton:
        if (!text.empty() && std::find(buttons.begin(), buttons.end(), text) == buttons.end()) {
          buttons.push_back(text);
        }
        break;
      default:
        break;
    }
  }
}

std::string title_of(const Topic& topic, const rc::LanguageResources& resources,
                     const Words& words) {
  std::string title;
  for (uint32_t node : topic.path) {
    const auto it = resources.strings.find(node);
    if (it == resources.strings.end())
      throw std::runtime_error("no string " + std::to_string(node));
    title += (title.empty() ? "" : " / ") + it->second.text;
  }
  const auto variant = topic.variant.find(words.code);
  if (variant != topic.variant.end()) title += " (" + variant->second + ")";
  return title;
}

std::string page(const Help& help, const rc::Script& script, const Words& words) {
  const auto language = script.languages.find(words.language);
  if (language == script.languages.end()) throw std::runtime_error("the script lacks a language");
  const rc::LanguageResources& resources = language->second;
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"" << words.code << "\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<title>" << escape(help.title.at(words.code)) << "</title>\n"
      << "<style>body{font-family:sans-serif;max-width:50em;margin:1em auto;padding:0 1em}"
         "table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px;"
         "text-align:left;vertical-align:top}</style>\n</head>\n<body>\n"
      << "<h1>" << escape(help.title.at(words.code)) << "</h1>\n";
  if (help.intro.contains(words.code))
    out << "<p>" << escape(help.intro.at(words.code)) << "</p>\n";
  out << "<nav id=\"contents\">\n<h2>" << words.contents << "</h2>\n<ol>\n";
  for (const Topic& topic : help.topics) {
    out << "<li><a href=\"#page" << topic.tmpl << "\">" << escape(title_of(topic, resources, words))
        << "</a></li>\n";
  }
  out << "</ol>\n</nav>\n";
  for (const Topic& topic : help.topics) {
    const auto dialog = resources.dialogs.find(topic.tmpl);
    if (dialog == resources.dialogs.end()) {
      throw std::runtime_error("no template " + std::to_string(topic.tmpl));
    }
    if (!topic.text.contains(words.code)) {
      throw std::runtime_error("template " + std::to_string(topic.tmpl) + " has no text in " +
                               words.code);
    }
    std::vector<Field> fields;
    std::vector<std::string> buttons, notes;
    read_fields(dialog->second, topic, words, fields, buttons, notes);
    if (!topic.fields) fields.clear();
    out << "<section id=\"page" << topic.tmpl << "\">\n<h2>"
        << escape(title_of(topic, resources, words)) << "</h2>\n<p>"
        << escape(topic.text.at(words.code)) << "</p>\n";
    if (!fields.empty()) {
      out << "<table>\n<tr><th>" << words.field << "</th><th>" << words.values << "</th></tr>\n";
      for (const Field& f : fields) {
        out << "<tr><td>" << escape(f.name);
        if (f.required) out << " (" << words.required << ")";
        out << "</td><td>";
        for (size_t i = 0; i < f.values.size(); ++i) {
          if (i > 0) out << (f.values[i - 1].ends_with(':') ? " " : " / ");
          out << escape(f.values[i]);
        }
        out << "</td></tr>\n";
      }
      out << "</table>\n";
    }
    if (!buttons.empty()) {
      out << "<p>" << words.buttons << ": ";
      for (size_t i = 0; i < buttons.size(); ++i) out << (i ? ", " : "") << escape(buttons[i]);
      out << "</p>\n";
    }
    if (!notes.empty()) {
      out << "<p>" << words.notes << ":</p>\n<ul>\n";
      for (const std::string& note : notes) out << "<li>" << escape(note) << "</li>\n";
      out << "</ul>\n";
    }
    out << "<p><a href=\"#contents\">" << words.back << "</a></p>\n</section>\n";
  }
  out << "</body>\n</html>\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: halwick_help SCRIPT TOPICS OUTPUT_DIR [-I DIR]...\n";
    return 2;
  }
  std::vector<std::string> include_dirs;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "-I") include_dirs.push_back(argv[i + 1]);
  }
  try {
    const rc::Script script = rc::parse_script(argv[1], include_dirs);
    Help help;
    if (!read_topics(argv[2], help)) return 1;
    for (const Words& words : kLanguages) {
      if (!help.title.contains(words.code))
        throw std::runtime_error("no title in " + std::string(words.code));
      const auto file = std::filesystem::path(argv[3]) / words.code / "ORRIN.html";
      std::filesystem::create_directories(file.parent_path());
      if (!rc::write_output(file.string(), page(help, script, words))) {
        std::cerr << file << ": cannot be written\n";
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "halwick_help: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
