// Checks that the English and Japanese resources of a script match: the same string ids with
// the same printf arguments, the same templates with the same controls.
#include <cstring>
#include <set>

#include "platform/rc/rc_model.h"

namespace rc {
namespace {

constexpr uint16_t kEnglish = static_cast<uint16_t>(platform::resources::Language::English);
constexpr uint16_t kJapanese = static_cast<uint16_t>(platform::resources::Language::Japanese);

const char* language_name(uint16_t id) { return id == kJapanese ? "Japanese" : "English"; }

std::string at(const Location& where) {
  return where.file + ":" + std::to_string(where.line) + ": ";
}

// Puts the '%' back that printf_arguments leaves out: {"d", "s"} reads "%d %s", and an empty list
// reads "none".
std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "%" : " %") + item;
  return out.empty() ? "none" : out;
}

// Compares one language's ids with the other's; reports ids that the other lacks.
template <typename Map>
void missing_ids(const Map& from, const Map& other, uint16_t other_language, const char* what,
                 std::vector<std::string>& problems) {
  for (const auto& [id, item] : from) {
    if (!other.count(id))
      problems.push_back(at(item.where) + what + " " + std::to_string(id) + " has no " +
                         language_name(other_language) + " text");
  }
}

// Matches the controls of two templates by id, so their order and position may differ between the
// languages. Kind and class name must agree; texts, styles and sizes are not compared.
void compare_dialogs(const Dialog& english, const Dialog& japanese,
                     std::vector<std::string>& problems) {
  auto controls_by_id = [&](const Dialog& d) {
    std::map<int32_t, const Control*> ids;
    for (const Control& c : d.controls) {
      // Controls with id -1 may occur many times in one template, so they cannot be paired and are
      // left out.
      if (c.id == -1) continue;
      // emplace keeps the first control of a repeated id; the later one is reported and takes no
      // part in the comparison.
      if (!ids.emplace(c.id, &c).second)
        problems.push_back(at(c.where) + "control id " + std::to_string(c.id) +
                           " appears twice in template " + std::to_string(d.id));
    }
    return ids;
  };
  auto en = controls_by_id(english);
  auto ja = controls_by_id(japanese);
  for (const auto& [id, control] : en) {
    auto it = ja.find(id);
    if (it == ja.end()) {
      // There is no Japanese control to point at, so the message carries the place of the whole
      // template.
      problems.push_back(at(japanese.where) + "template " + std::to_string(japanese.id) +
                         " lacks control " + std::to_string(id) + " of its English form");
    } else if (it->second->kind != control->kind || it->second->class_name != control->class_name) {
      problems.push_back(at(it->second->where) + "control " + std::to_string(id) + " of template " +
                         std::to_string(japanese.id) + " is of another kind than in English");
    }
  }
  for (const auto& [id, control] : ja) {
    if (!en.count(id))
      problems.push_back(at(control->where) + "template " + std::to_string(japanese.id) +
                         " has control " + std::to_string(id) + " that its English form lacks");
  }
}

}  // namespace

// Walks each conversion in printf order: flags, width, precision, length, letter. Flags and digits
// are dropped and a star counts as an argument of its own, so "%-*.2ld" gives "*" and "ld", while
// "%5d" and "%d" both give "d".
std::vector<std::string> printf_arguments(const std::string& format) {
  std::vector<std::string> args;
  size_t i = 0;
  // After an unknown conversion the search resumes at the character that stopped it: "%y" gives
  // "?y", and in "% %d" the second '%' ends the first conversion as "?%" and then still starts
  // "%d".
  while ((i = format.find('%', i)) != std::string::npos) {
    ++i;
    if (i < format.size() && format[i] == '%') {
      ++i;
      continue;
    }
    while (i < format.size() && std::strchr("-+ #0'", format[i])) ++i;
    auto width = [&] {
      if (i < format.size() && format[i] == '*') {
        args.push_back("*");
        ++i;
      }
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    };
    width();
    if (i < format.size() && format[i] == '.') {
      ++i;
      width();
    }
    size_t length_start = i;
    while (i < format.size() && std::strchr("hlLqjzt", format[i])) ++i;
    if (i < format.size() && std::strchr("diouxXeEfFgGaAcspn", format[i])) {
      // The length letters stay in the entry because they change the argument's type: "%d" and
      // "%ld" must not compare equal.
      args.push_back(format.substr(length_start, i + 1 - length_start));
      ++i;
    } else {
      // Not a conversion: keep it, so a stray '%' in one language only still shows.
      args.push_back("?" +
                     format.substr(length_start, i < format.size() ? i + 1 - length_start : 0));
    }
  }
  return args;
}

std::vector<std::string> check_languages(const Script& script) {
  std::vector<std::string> problems;
  // Stands in for a language that the script lacks, so that the other language's ids are each
  // reported as missing.
  static const LanguageResources empty;
  auto language = [&](uint16_t id) -> const LanguageResources& {
    auto it = script.languages.find(id);
    return it == script.languages.end() ? empty : it->second;
  };
  const LanguageResources& en = language(kEnglish);
  const LanguageResources& ja = language(kJapanese);

  missing_ids(en.strings, ja.strings, kJapanese, "string", problems);
  missing_ids(ja.strings, en.strings, kEnglish, "string", problems);
  for (const auto& [id, english] : en.strings) {
    auto it = ja.strings.find(id);
    // An id without a Japanese text was already reported by missing_ids.
    if (it == ja.strings.end()) continue;
    auto a = printf_arguments(english.text);
    auto b = printf_arguments(it->second.text);
    // The comparison includes the order: "%s %d" against "%d %s" is a fault, since the program
    // passes its arguments in one fixed order.
    if (a != b)
      problems.push_back(at(it->second.where) + "string " + std::to_string(id) +
                         " has placeholders " + join(b) + " in Japanese but " + join(a) +
                         " in English");
  }

  missing_ids(en.dialogs, ja.dialogs, kJapanese, "template", problems);
  missing_ids(ja.dialogs, en.dialogs, kEnglish, "template", problems);
  for (const auto& [id, english] : en.dialogs) {
    auto it = ja.dialogs.find(id);
    if (it != ja.dialogs.end()) compare_dialogs(english, it->second, problems);
  }
  return problems;
}

}  // namespace rc
