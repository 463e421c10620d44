#pragma once
// The program's help, one HTML page per language that opens at its table of contents, with one
// topic per settings page. The fields of a page (their names, choices, ranges, required marks
// and notes) come from the page's template in the program's resource script, so the help names
// what the page shows; the topics file adds what each page is for and what Apply does.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/rc/rc_model.h"

namespace help {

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
  const char* option;  // a check box that is one option of a labelled row: TEXT + option
  const char* shown;
  const char* after;  // a value shown, then an input for the value after the next reboot
  const char* buttons;
  const char* notes;
  const char* back;
  const char* separator;  // between the items of a list
  const char* in_group;   // between a group box's caption and a row that another group repeats
};

extern const Words kLanguages[2];

struct Topic {
  int tmpl = 0;
  bool fields = true;          // false: the topic's text describes the page (a list of records)
  std::vector<uint32_t> path;  // tree node string ids, parent first
  std::map<std::string, std::string> text;  // by language code
  std::map<std::string, std::string>
      variant;  // the machines the page serves, when it shares its node
  std::map<std::string, std::map<int, std::string>> ranges;  // language -> control -> range
  std::map<int, uint32_t> shown;  // control -> the string the page puts in it when it opens
};

struct Help {
  std::map<std::string, std::string> title;  // by language code
  std::map<std::string, std::string> intro;
  std::vector<Topic> topics;
};

// Reads the topics file (its format is described at its top). False, with the fault on
// std::cerr, when it cannot be read or a line is not understood.
bool read_topics(const std::string& path, Help& help);

// The help page of one language. Throws std::runtime_error when the script lacks a template,
// a string or a text that the topics name.
std::string page(const Help& help, const rc::Script& script, const Words& words);

}  // namespace help
