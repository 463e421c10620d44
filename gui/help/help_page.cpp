#include "gui/help/help_page.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/window_styles.h"

namespace help {

const Words kLanguages[2] = {
    {"en", 0x0409, "Contents", "Field", "Values", "required", "entry", "choice from a list",
     "check box: on or off", " (check box: on or off)", "shown only",
     "current value shown; after the next reboot:", "Buttons", "Notes", "Back to the contents",
     ", ", ": "},
    {"ja", 0x0411, "目次", "項目", "値", "必須", "入力", "一覧から選択",
     "チェックボックス: オンまたはオフ", " (チェックボックス: オンまたはオフ)", "表示のみ",
     "現在の値を表示。次回再起動後:", "ボタン", "注意", "目次へ戻る", "、", "："},
};

namespace {

using platform::resources::ControlKind;

constexpr int kMainDialog = 100;  // the dialog around the pages, with Default and Apply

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

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A template's text on one line. A line break between two words becomes a blank; between two
// Japanese characters, which no blank separates, it goes.
std::string one_line(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      out += text[i];
      continue;
    }
    const bool wide_before = i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0x80) != 0;
    const bool wide_after =
        i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0x80) != 0;
    if (!(wide_before && wide_after)) out += ' ';
  }
  return trim(out);
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

}  // namespace

// Reads the topics file: "title.LANG TEXT", "intro.LANG TEXT", "page TEMPLATE NODE...",
// then for that page "LANG TEXT" lines, "variant.LANG TEXT" (added to the title of a page
// that shares its node with another), "range.LANG CONTROL TEXT" lines (a range the page
// shows in place of its template's), "shown CONTROL STRING" lines (the string the page puts
// into a control when it opens) and "nofields" (the text describes the page alone); '#'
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
    } else if (!help.topics.empty() && word == "shown") {
      std::istringstream parts(rest);
      int control = 0;
      uint32_t string = 0;
      if (!(parts >> control >> string)) {
        std::cerr << path << ":" << number << ": shown needs a control and a string\n";
        return false;
      }
      help.topics.back().shown[control] = string;
    } else {
      std::cerr << path << ":" << number << ": not understood\n";
      return false;
    }
  }
  return true;
}

namespace {

struct Field {
  std::string name;
  std::string group;  // the caption of the group box around it
  std::vector<std::string> values;
  bool required = false;
};

bool visible(const rc::Control& c) { return (c.style & WS_VISIBLE) != 0; }

bool is_range(const std::string& text) {
  static const std::regex range(R"(\(\s*-?\d+\s*-\s*-?\d+\s*\))");
  return std::regex_match(text, range);
}

bool is_label(const rc::Control& c) {
  return c.kind == ControlKind::LText || c.kind == ControlKind::RText ||
         c.kind == ControlKind::CText;
}

bool same_line(const rc::Control& a, const rc::Control& b) {
  return a.y < b.y + b.cy && b.y < a.y + a.cy;
}

bool inside(const rc::Control& box, const rc::Control& c) {
  return c.x >= box.x && c.y >= box.y && c.x < box.x + box.cx && c.y < box.y + box.cy;
}

// The innermost group box that holds a control, or null.
const rc::Control* group_of(const rc::Dialog& dialog, const rc::Control& c) {
  const rc::Control* group = nullptr;
  for (const rc::Control& box : dialog.controls) {
    if (box.kind != ControlKind::GroupBox || &box == &c || !inside(box, c)) continue;
    if (group == nullptr || box.cx * box.cy < group->cx * group->cy) group = &box;
  }
  return group;
}

// The fields of a template in order: a label names the input that follows it (the label on
// the input's line, when the labels of a grid come before its inputs); radio buttons after
// one label are its choices; a check box beside a label is an option of the label's row, and
// an input after a check box belongs to the box's row; a range label belongs to the input
// before it. A row that another group box repeats is named with its group's caption.
void read_fields(const rc::Dialog& dialog, const Topic& topic, const Words& words,
                 const rc::LanguageResources& resources, std::vector<Field>& fields,
                 std::vector<std::string>& buttons, std::vector<std::string>& notes) {
  const rc::Control* label = nullptr;  // the label waiting for its input
  bool required = false;
  size_t last = std::string::npos;  // the field a range label or a value belongs to
  bool in_radios = false;
  bool after_check = false;  // the last field is a check box's, waiting for its input
  const auto overrides = topic.ranges.find(words.code);
  auto text_of = [&](const rc::Control& c) {
    const auto shown = topic.shown.find(c.id);
    if (shown == topic.shown.end()) return one_line(c.text);
    const auto string = resources.strings.find(shown->second);
    if (string == resources.strings.end()) {
      throw std::runtime_error("no string " + std::to_string(shown->second));
    }
    return one_line(string->second.text);
  };
  auto is_name = [&](const rc::Control& c) {
    const std::string text = text_of(c);
    return visible(c) && is_label(c) && !text.empty() && text[0] != '[' && text[0] != '*' &&
           !is_range(text);
  };
  // The label of an input: the waiting one, unless another label of its group is on its line.
  auto label_for = [&](const rc::Control& input) -> const rc::Control* {
    if (label == nullptr || same_line(*label, input)) return label;
    const rc::Control* group = group_of(dialog, input);
    const rc::Control* best = nullptr;
    for (const rc::Control& c : dialog.controls) {
      if (!is_name(c) || !same_line(c, input) || c.x + c.cx > input.x) continue;
      if (group_of(dialog, c) != group) continue;
      if (best == nullptr || c.x > best->x) best = &c;
    }
    return best != nullptr ? best : label;
  };
  auto add = [&](const rc::Control& named, std::vector<std::string> values, bool needed) {
    const rc::Control* group = group_of(dialog, named);
    Field field{text_of(named), group != nullptr ? text_of(*group) : "", std::move(values), needed};
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == field.name && fields[i].group == field.group) {
        return i;  // a grid repeats its columns
      }
    }
    fields.push_back(std::move(field));
    return fields.size() - 1;
  };
  auto add_value = [&](const std::string& value) {
    if (last == std::string::npos) return;
    std::vector<std::string>& values = fields[last].values;
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  };
  // A value shown beside the input that changes it: the setting after the next reboot.
  auto shown_then_input = [&] {
    if (last == std::string::npos || fields[last].values != std::vector<std::string>{words.shown})
      return false;
    fields[last].values[0] = words.after;
    return true;
  };
  // Takes the waiting label for an input; a label found on the input's line leaves it waiting.
  auto take_label = [&](const rc::Control& input) {
    const rc::Control* named = label_for(input);
    if (named == label) label = nullptr;
    return named;
  };
  for (const rc::Control& c : dialog.controls) {
    if (!visible(c)) continue;
    const std::string text = text_of(c);
    const bool radio = c.kind == ControlKind::AutoRadioButton;
    if (!radio) in_radios = false;
    if (is_label(c)) {
      if (overrides != topic.ranges.end() && overrides->second.contains(c.id)) {
        add_value(overrides->second.at(c.id));
      } else if (text.empty()) {
        if ((c.style & SS_SUNKEN) != 0) {
          if (const rc::Control* named = take_label(c)) last = add(*named, {words.shown}, false);
        }
      } else if (text[0] == '[') {
        required = true;
      } else if (text[0] == '*') {
        notes.push_back(trim(text.substr(1)));
      } else if (is_range(text)) {
        add_value(text);
      } else {
        label = &c;
        required = false;
        after_check = false;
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
        if (const rc::Control* named = take_label(c)) {
          last = add(*named, {kind}, required);
        } else if (after_check) {
          add_value(kind);
          fields[last].required = fields[last].required || required;
        } else if (shown_then_input()) {
          add_value(kind);
        }
        label = nullptr;
        required = false;
        after_check = false;
        break;
      }
      case ControlKind::AutoRadioButton:
        if (!in_radios) {
          if (const rc::Control* named = take_label(c)) {
            last = add(*named, {}, required);
          } else if (!shown_then_input()) {
            last = std::string::npos;
          }
          label = nullptr;
          required = false;
          in_radios = true;
          after_check = false;
        }
        if (!text.empty()) add_value(text);
        break;
      case ControlKind::AutoCheckBox:
        if (text.empty()) break;  // a cell of a grid
        if (label != nullptr && same_line(*label, c)) {
          last = add(*label, {text + words.option}, required);
        } else {
          last = add(c, {words.check}, false);
        }
        label = nullptr;
        required = false;
        after_check = true;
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
  std::vector<bool> repeated;
  for (const Field& field : fields) {
    repeated.push_back(std::any_of(fields.begin(), fields.end(), [&](const Field& other) {
      return other.name == field.name && other.group != field.group;
    }));
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (repeated[i] && !fields[i].group.empty()) {
      fields[i].name = fields[i].group + words.in_group + fields[i].name;
    }
  }
}

// The text of a control or string that prose names by its English text in braces ("{Reset}"):
// the topic's template first, then the main dialog, then the string table, so the prose names
// a button as the page of each language shows it.
std::string resolve(const std::string& english, const Topic& topic, const rc::Script& script,
                    const rc::LanguageResources& resources) {
  const rc::LanguageResources& source = script.languages.at(kLanguages[0].language);
  for (const int tmpl : {topic.tmpl, kMainDialog}) {
    const auto dialog = source.dialogs.find(tmpl);
    if (dialog == source.dialogs.end()) continue;
    for (const rc::Control& c : dialog->second.controls) {
      if (one_line(c.text) != english) continue;
      const auto translated = resources.dialogs.find(tmpl);
      if (translated == resources.dialogs.end()) break;
      for (const rc::Control& t : translated->second.controls) {
        if (t.id == c.id && t.kind == c.kind) return one_line(t.text);
      }
    }
  }
  for (const auto& [id, string] : source.strings) {
    if (string.text != english) continue;
    const auto translated = resources.strings.find(id);
    if (translated != resources.strings.end()) return one_line(translated->second.text);
  }
  throw std::runtime_error("template " + std::to_string(topic.tmpl) + " names \"" + english +
                           "\", which no control or string shows");
}

std::string expand(const std::string& text, const Topic& topic, const rc::Script& script,
                   const rc::LanguageResources& resources) {
  std::string out;
  size_t at = 0;
  for (size_t open; (open = text.find('{', at)) != std::string::npos;) {
    const size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    out += text.substr(at, open - at) +
           resolve(text.substr(open + 1, close - open - 1), topic, script, resources);
    at = close + 1;
  }
  return out + text.substr(at);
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

}  // namespace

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
  if (help.intro.contains(words.code)) {
    Topic main_dialog;
    main_dialog.tmpl = kMainDialog;
    out << "<p>" << escape(expand(help.intro.at(words.code), main_dialog, script, resources))
        << "</p>\n";
  }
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
    read_fields(dialog->second, topic, words, resources, fields, buttons, notes);
    if (!topic.fields) fields.clear();
    out << "<section id=\"page" << topic.tmpl << "\">\n<h2>"
        << escape(title_of(topic, resources, words)) << "</h2>\n<p>"
        << escape(expand(topic.text.at(words.code), topic, script, resources)) << "</p>\n";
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
      out << "<p>" << words.buttons << ": " << escape(joined(buttons, words.separator)) << "</p>\n";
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

}  // namespace help
