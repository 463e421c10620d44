#pragma once
// Starting the external programs that outside tools ask for: hidden, waited for, their exit
// code returned. Arguments always travel as a vector; no shell ever reads them.
#include <string>
#include <vector>

#include "platform/export.h"

extern "C" {
// The program's exit code; -1 waiting failed, -2 it could not be started, -3 no exit code.
// Without a program the first word of commandLine names it. The command line is split into
// arguments at blanks outside double quotes (the quotes only group); nothing else in it has a
// meaning.
HALWICK_EXPORT int execute_process(const char* program, char* commandLine, const char* workFolder);
}  // extern "C"

namespace settings {

// execute_process with the arguments already separated.
int run_process(const std::string& program, const std::vector<std::string>& args,
                const std::string& workFolder);

// The words of a command line: blanks and tabs outside double quotes separate them.
std::vector<std::string> split_command_line(const std::string& commandLine);

}  // namespace settings
