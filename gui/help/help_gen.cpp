// halwick_help: writes the program's help (gui/help/help_page.h) from the program's resource
// script and the topics file.
//   halwick_help SCRIPT TOPICS OUTPUT_DIR [-I DIR]...
// writes OUTPUT_DIR/en/ORRIN.html and OUTPUT_DIR/ja/ORRIN.html.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/help/help_page.h"

// Returns 2 for wrong usage, 1 for any failure and 0 once both languages are written.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: halwick_help SCRIPT TOPICS OUTPUT_DIR [-I DIR]...\n";
    return 2;
  }
  std::vector<std::string> include_dirs;
  // Options are read in pairs after the three fixed arguments.
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "-I") include_dirs.push_back(argv[i + 1]);
  }
  try {
    const rc::Script script = rc::parse_script(argv[1], include_dirs);
    help::Help help;
    // read_topics has already printed the reason when it returns false.
    if (!help::read_topics(argv[2], help)) return 1;
    for (const help::Words& words : help::kLanguages) {
      // page() looks the title up with at(), whose exception would not say which language lacks
      // it.
      if (!help.title.contains(words.code))
        throw std::runtime_error("no title in " + std::string(words.code));
      const auto file = std::filesystem::path(argv[3]) / words.code / "ORRIN.html";
      std::filesystem::create_directories(file.parent_path());
      // The page is built completely before the file is touched, so an error in the topics leaves
      // that language's old file in place.
      if (!rc::write_output(file.string(), help::page(help, script, words))) {
        std::cerr << file << ": cannot be written\n";
        return 1;
      }
    }
  } catch (const std::exception& e) {
    // This also reports a range line whose control is not a number, as std::stoi throws.
    std::cerr << "halwick_help: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
