#include <string>

#include "platform/files.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"
#include "settings/process_runner.h"
#include "settings/tool_backups.h"

namespace settings {
namespace {

// Runs the batch file of the program folder with the data folder as its one argument.
int run_batch(const char* function, const char* programDir, const char* batch,
              const char* dataDir) {
  const std::string dir = programDir ? programDir : "";
  const int result = run_process(platform::files::join(dir, batch), {dataDir ? dataDir : ""}, dir);
  if (result != 0) put_log(function, __LINE__, "Failed to execute dbg command");
  return result;
}

}  // namespace
}  // namespace settings

extern "C" int execute_bios_backup(const char* programDir, const char* outputDir) {
  const int result =
      settings::run_batch("execute_bios_backup", programDir, "backup_bios.bat", outputDir);
  if (result != 0) return result;
  // The output folder is given with its trailing separator.
  const std::string image = std::string(outputDir ? outputDir : "") + "biosnvram.bin";
  if (!platform::files::open_file(image, "rb")) {
    settings::put_log("execute_bios_backup", __LINE__,
                      settings::text_printf("Failed to open(%s)", image.c_str()));
    return -1;
  }
  return 0;
}

extern "C" int execute_bios_restore(const char* programDir, const char* inputDir) {
  return settings::run_batch("execute_bios_restore", programDir, "restore_bios.bat", inputDir);
}
