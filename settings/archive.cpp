/*
 * Packs the working folder into an archive and unpacks one into it by running external programs,
 * and empties folders of their files. Packing writes the marker file first, then lists the other
 * files and hands all the names to the packer. Unpacking extracts the marker alone and goes on to
 * the rest only if it appeared. One directory walk, search_bkup_files, serves both listing and
 * deleting; which of the two it does depends on whether it is given a list.
 */
#include "settings/archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "engine/ipmi_request.h"
#include "platform/files.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"
#include "settings/process_runner.h"

namespace settings {
namespace {

constexpr int kDeleteTries = 10;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool is_directory(const std::string& folder, const dirent* entry) {
  // Some file systems do not report the entry type, hence the fallback. A link to a folder counts
  // as a file on both paths, so deleting removes the link and not what it points to.
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  struct stat st {};
  return lstat(platform::files::join(folder, entry->d_name).c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// A regular file of our own at path (a link planted there does not count).
bool regular_file_exists(const std::string& path) {
  // O_NOFOLLOW makes the open fail on a link, and the type is checked on the open descriptor, so
  // the check applies to the very file that was opened.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

// A name that begins with '-' would reach the archive program as an option: "./" in front names
// the same file and can never be one.
std::string not_an_option(const std::string& name) {
  return name.starts_with('-') ? "./" + name : name;
}

int pack(const std::string& programDir, const std::string& archive) {
  if (make_bmc_config_zip(programDir.c_str()) == -1) return -1;
  const std::string folder = working_folder(programDir);
  std::vector<std::string> files;
  // The listing leaves the marker out because it is passed by name below; otherwise it would be
  // given to the packer twice.
  if (search_bkup_files(folder.c_str(), &files) == -1) return -1;
  std::vector<std::string> args{"-o", not_an_option(archive), kMarkerName};
  for (const std::string& file : files) args.push_back(not_an_option(file));
  const int result = run_process(platform::files::join(programDir, "Zumbozip.exe"), args, folder);
  if (result != 0) put_log("execute_zip", __LINE__, "Failed to execute zip command");
  return result;
}

int unpack(const std::string& programDir, const std::string& archive) {
  const std::string folder = working_folder(programDir);
  const std::string marker = platform::files::join(folder, kMarkerName);
  const std::string program = platform::files::join(programDir, "Zumbounz.exe");
  // Only a marker that comes out of this archive counts, not one left by an earlier run.
  unlink(marker.c_str());
  const std::string archivePath = not_an_option(archive);
  // Extracting only the marker first means that an archive without one does not spill its other
  // files into the working folder.
  int result = run_process(program, {"-x", "-o", archivePath, kMarkerName}, folder);
  if (result != 0) {
    put_log("execute_zip", __LINE__, "Failed to unzip _bmc_config_zip");
    return result;
  }
  // Reached only when the program reported success, so kNoMarker means that it ran but produced no
  // marker; its own failures are passed through above.
  if (!regular_file_exists(marker)) {
    put_log("execute_zip", __LINE__, text_printf("_bmc_config_zip is none : %s", marker.c_str()));
    return kNoMarker;
  }
  result = run_process(program, {"-x", "-o", archivePath}, folder);
  if (result != 0) put_log("execute_zip", __LINE__, "Failed to execute unzip command");
  return result;
}

}  // namespace

std::string working_folder(const std::string& programDir) {
  return platform::files::join(programDir, "temp");
}

int make_bmc_config_zip(const char* programDir) {
  const std::string marker = platform::files::join(working_folder(programDir), kMarkerName);
  std::string versionLine;
  const std::string versionPath = platform::files::join(programDir, "version");
  // A missing version file is only logged: the marker is still written, with nothing before the "
  // WIN" of its last line.
  if (platform::files::UniqueFile version = platform::files::open_file(versionPath, "r")) {
    char line[128] = {};
    if (platform::files::read_line(version.get(), line, sizeof line)) versionLine = line;
  } else {
    put_log("make_bmc_config_zip", __LINE__,
            text_printf("Failed to open version file (%s)", versionPath.c_str()));
  }
  // Three lines: a 0, the two isBmcActive results each raised by one, and the version with the
  // platform word. Results of 1 and 0 are written as "2 1".
  const std::string content = text_printf("%d\n%d %d\n%s %s", 0, isBmcActive(0) + 1,
                                          isBmcActive(1) + 1, versionLine.c_str(), "WIN");
  if (!platform::files::write_file_atomically(marker, content, 0644)) {
    put_log("make_bmc_config_zip", __LINE__,
            text_printf("Failed to open _bmc_config_zip file (%s)", marker.c_str()));
    return -1;
  }
  return 0;
}

int search_bkup_files(const char* folder, std::vector<std::string>* list) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder));
  // A folder that cannot be opened counts as empty, not as an error.
  if (!dir) return 0;
  int count = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (is_directory(folder, entry)) continue;
    if (list != nullptr) {
      // Only listing spares the marker; deleting removes it with the rest.
      if (std::strcmp(name, kMarkerName) == 0) continue;
      // Sixteen names fit and a seventeenth ends the search with -1. The marker is not counted.
      if (list->size() == kMaxArchiveFiles) {
        // Packing without some of the files would make an archive that silently lacks them.
        put_log("search_bkup_files", __LINE__,
                text_printf("Search File is over limit(%d) : %s",
                            static_cast<int>(kMaxArchiveFiles), name));
        return -1;
      }
      list->push_back(name);
      ++count;
      continue;
    }
    const std::string path = platform::files::join(folder, name);
    put_log("search_bkup_files", __LINE__, text_printf("Delete File : %s", path.c_str()));
    int tries = 0;
    // Tries again at once, without a pause. The tenth failure ends the whole walk, so files not
    // yet reached stay.
    while (unlink(path.c_str()) != 0) {
      put_log("search_bkup_files", __LINE__, text_printf("Delete File failed : %s", path.c_str()));
      if (++tries == kDeleteTries) return -1;
    }
  }
  return count;
}

}  // namespace settings

extern "C" int execute_zip(const char* programDir, const char* archive, int mode) {
  // Null arguments become empty strings, since std::string cannot be built from a null pointer.
  const std::string dir = programDir ? programDir : "";
  const std::string path = archive ? archive : "";
  if (mode == 0) return settings::pack(dir, path);
  if (mode == 1) return settings::unpack(dir, path);
  return 0;
}

extern "C" int clearBackupFiles(const char* folder) {
  // A null folder becomes an empty name, which opendir refuses, so the result is 0 and nothing is
  // deleted.
  return settings::search_bkup_files(folder ? folder : "", nullptr);
}
