// halwick_rc: compiles a resource script into C++ tables, or checks its two languages.
//   halwick_rc compile SCRIPT --module NAME --output FILE [--depfile FILE] [--program] [-I DIR]...
//   halwick_rc check SCRIPT [-I DIR]...
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/rc/rc_model.h"

namespace {

// Exit code 2 marks a wrong command line; faults in the script or in writing give 1.
int usage() {
  std::cerr << "usage: halwick_rc compile SCRIPT --module NAME --output FILE [--depfile FILE] "
               "[--program] [-I DIR]...\n"
               "       halwick_rc check SCRIPT [-I DIR]...\n";
  return 2;
}

std::string depfile_path(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string mode = argv[1];
  std::string script_path = argv[2];
  std::string module, output, depfile;
  bool program = false;
  std::vector<std::string> include_dirs;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option. At
    // the end of the line it gives an empty string, which compile mode refuses for the module and
    // the output.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) return {};
      return argv[++i];
    };
    if (arg == "--module")
      module = value();
    else if (arg == "--output")
      output = value();
    else if (arg == "--depfile")
      depfile = value();
    else if (arg == "--program")
      program = true;
    else if (arg == "-I")
      include_dirs.push_back(value());
    else if (arg.rfind("-I", 0) == 0)
      include_dirs.push_back(arg.substr(2));
    else
      return usage();
  }
  if (mode != "compile" && mode != "check") return usage();
  if (mode == "compile" && (module.empty() || output.empty())) return usage();

  rc::Script script;
  try {
    script = rc::parse_script(script_path, include_dirs);
  } catch (const rc::Error& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }

  if (mode == "check") {
    // The problems go to standard error and the success line to standard output; one problem is
    // enough for exit code 1.
    auto problems = rc::check_languages(script);
    for (const auto& p : problems) std::cerr << p << "\n";
    if (!problems.empty()) return 1;
    std::cout << script_path << ": English and Japanese match\n";
    return 0;
  }

  if (!rc::write_output(output, rc::emit_cpp(script, module, program))) {
    std::cerr << output << ": cannot write\n";
    return 1;
  }
  // Written after the output, in Make's form "output: dependencies" with one dependency on each
  // continued line, so a change to an included header or image triggers a rebuild.
  if (!depfile.empty()) {
    std::string text = depfile_path(output) + ":";
    for (const auto& dep : script.dependencies) text += " \\\n  " + depfile_path(dep);
    if (!rc::write_output(depfile, text + "\n")) {
      std::cerr << depfile << ": cannot write\n";
      return 1;
    }
  }
  return 0;
}
