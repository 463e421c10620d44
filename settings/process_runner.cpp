/*
 * Starts an external program, waits for it and reduces the outcome to one number. The exported C
 * function turns its command line into a vector of words, settles which program is meant and
 * passes both to run_process. That logs the call, runs the program hidden and maps the platform's
 * status to the exit code or a negative value.
 */
#include "settings/process_runner.h"

#include "platform/process.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"

namespace settings {

std::vector<std::string> split_command_line(const std::string& commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      // A quote opens a word even when nothing follows, so "" yields an empty argument. Quotes
      // inside a word join its parts: a"b c"d becomes ab cd. An unclosed quote runs to the end of
      // the line.
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

namespace {

// For the log line only; each argument brings its own leading blank, so no arguments add nothing
// after the program's name.
std::string joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

}  // namespace

int run_process(const std::string& program, const std::vector<std::string>& args,
                const std::string& workFolder) {
  put_log("execute_process", __LINE__,
          text_printf("Execute Process : %s%s", program.c_str(), joined(args).c_str()));
  platform::process::Options options;
  options.work_folder = workFolder;
  options.hidden = true;
  const platform::process::Result result = platform::process::run(program, args, options);
  switch (result.status) {
    case platform::process::Status::Ok:
      // A program that itself exits with -1, -2 or -3 cannot be told from the failures below by
      // the return value; the log tells the first two apart.
      return result.exit_code;
    case platform::process::Status::StartFailed:
      put_log("execute_process", __LINE__,
              text_printf("Failed to Create Process(%d)", result.error));
      return -2;
    case platform::process::Status::WaitFailed:
      put_log("execute_process", __LINE__, "WaitForSingleObject error");
      return -1;
    case platform::process::Status::NoExitCode:
      break;
  }
  return -3;
}

}  // namespace settings

extern "C" int execute_process(const char* program, char* commandLine, const char* workFolder) {
  std::vector<std::string> args = settings::split_command_line(commandLine ? commandLine : "");
  std::string path;
  if (program != nullptr && *program != '\0') {
    path = program;
  } else if (!args.empty()) {
    path = args.front();
    // Removed so that the program does not receive its own name as first argument. When the
    // program is given separately, the whole command line counts as arguments.
    args.erase(args.begin());
  }
  if (path.empty()) {
    settings::put_log("execute_process", __LINE__, "Failed to Create Process(2)");
    return -2;
  }
  return settings::run_process(path, args, workFolder ? workFolder : "");
}
