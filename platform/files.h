#pragma once
// Paths, fixed-size text buffers and safe file replacement.
// Functions that report failure with false leave the reason in errno.
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/unique_fd.h"

namespace platform::files {

// The system writes relative paths with backslashes ("logs\BMC_Access.txt"): they become '/'.
HALWICK_EXPORT std::string native_path(std::string_view relative);

// folder + '/' + native_path(relative). An empty folder leaves the relative path alone.
HALWICK_EXPORT std::string join(std::string_view folder, std::string_view relative);

// Length of the longest prefix of text of at most max_bytes that ends on a UTF-8 character
// boundary.
HALWICK_EXPORT std::size_t utf8_prefix(std::string_view text, std::size_t max_bytes);

// Copies src into dst[size], NUL-terminated, cut before a character that does not fit.
// Returns whether the whole of src fit. With size 0 nothing is written.
HALWICK_EXPORT bool copy_bounded(char* dst, std::size_t size, std::string_view src);

// text as one line of a log file: each line feed and carriage return is written as "\n" and
// "\r", so that no name or message can end a line or start a forged one.
HALWICK_EXPORT std::string one_line(std::string_view text);

// Creates a folder and its missing parents with the given mode; existing ones are left as they are.
HALWICK_EXPORT bool make_dirs(const std::string& path, mode_t mode);

// Reads a whole regular file of at most max_bytes. The open never blocks (a FIFO, a device):
// false with errno EINVAL when path is no regular file, EFBIG when it holds more than max_bytes,
// or the reason it could not be opened or read.
HALWICK_EXPORT bool read_file(const std::string& path, std::string& out,
                              std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
HALWICK_EXPORT bool is_utf8(std::string_view text);

enum class TextFileStatus { Ok, Unreadable, Invalid };

// Reads a text file that comes from outside (a file to restore) with read_file, "\r\n" read as
// "\n": what read_file refuses as no regular file or too large, and a text holding a NUL byte or
// bytes that are not UTF-8, is Invalid. Unreadable (not opened, or a read error) leaves the
// reason in errno.
HALWICK_EXPORT TextFileStatus read_text_file(const std::string& path, std::size_t max_bytes,
                                             std::string& out);

// A file written under a temporary name beside its target and put in place by commit():
// readers see the old content or the new, never a part, and a file left uncommitted (a failed
// write, an early return) is removed with the target untouched. The temporary file is created
// exclusively and never through a symlink; the rename replaces a symlink at the target rather
// than writing where it points. The mode is applied exactly, whatever the umask. A folder at the
// target is refused by open().
class HALWICK_EXPORT AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool open(const std::string& target, mode_t mode = 0600);
  bool write(std::string_view data);
  // Flushes the data to disk, renames it over the target and flushes the folder.
  bool commit();
  // Removes the temporary file; the target stays as it was.
  void discard();
  // The temporary file's descriptor (-1 when none is open), for writers that need a stream.
  int fd() const { return fd_.get(); }

 private:
  std::string target_;
  std::string temp_;
  UniqueFd fd_;
};

// Replaces path with data through an AtomicFile (0600 by default: such files may hold secrets).
HALWICK_EXPORT bool write_file_atomically(const std::string& path, std::string_view data,
                                          mode_t mode = 0600);

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// fopen with the descriptor closed on exec.
HALWICK_EXPORT UniqueFile open_file(const std::string& path, const char* mode);

// Opens a file that comes from outside for reading, without ever waiting on it: null (errno
// EINVAL) when it is not a regular file (a FIFO, a device, a folder).
HALWICK_EXPORT UniqueFile open_regular_file(const std::string& path);

// Reads a line as fgets does in text mode: at most size - 1 bytes, up to and including the
// newline, always terminated; "\r\n" is read as "\n". Returns the bytes stored, a NUL byte read
// counting as any other (so the line may be longer than its text); 0 at end of file with nothing
// read, on a read error, or when size is 0.
HALWICK_EXPORT std::size_t read_line(std::FILE* file, char* buf, std::size_t size);

}  // namespace platform::files
