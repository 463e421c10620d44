/*
 * Handles paths, bounded text and whole files, with the reason for a failed file operation left in
 * errno. read_file and open_regular_file share open_regular, which turns away whatever is not a
 * regular file, and read_text_file adds its text checks on top of read_file. Replacement runs
 * through AtomicFile in the order open, write, commit; discard() is the common clean-up for a
 * failed commit, for reuse and for destruction.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace platform::files {
namespace {

// Continuation bytes have the form 10xxxxxx: 0xA9 masks to 0x80, while the lead byte 0xC3 masks to
// 0xC0.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// "a/b" gives "a", "/a" gives "/" and "a" gives ".", so the result can always be opened as a
// folder name and is never empty.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write() may take only part of the data; the rest goes out on the next round.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A rename is an entry in the folder, so it is the folder that must be flushed for the new name to
// survive a crash.
bool sync_folder(const std::string& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return false;
  return ::fsync(dir.get()) == 0;
}

// Opens a regular file for reading without ever waiting (a FIFO without a writer would wait for
// one) and fills st; an invalid descriptor when it cannot be opened, errno EINVAL when it is no
// regular file.
UniqueFd open_regular(const std::string& path, struct stat& st) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.valid() && ::fstat(fd.get(), &st) != 0) fd.reset();
  if (fd.valid() && !S_ISREG(st.st_mode)) {
    fd.reset();
    errno = EINVAL;
  }
  return fd;
}

std::string random_suffix() {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(8, 'x');
  // The subtraction leaves out the terminating NUL of kChars. Two equal suffixes do no harm, as
  // AtomicFile::open creates its file exclusively and tries again.
  for (char& c : s) c = kChars[gen() % (sizeof(kChars) - 1)];
  return s;
}

}  // namespace

std::string native_path(std::string_view relative) {
  std::string out(relative);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string join(std::string_view folder, std::string_view relative) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += native_path(relative);
  return out;
}

std::size_t utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  // text[max_bytes] is the first byte left out; when it continues a character, that character
  // started inside the prefix and must be left out whole.
  std::size_t cut = max_bytes;
  // Three steps back are enough, a character having at most three continuation bytes. For "aé" (61
  // C3 A9) and max_bytes 2, text[2] is A9, so cut moves to 1, finds the lead byte C3 and stops:
  // only "a" is kept.
  while (cut > 0 && max_bytes - cut < 3 && is_continuation(static_cast<unsigned char>(text[cut]))) {
    --cut;
  }
  if (is_continuation(static_cast<unsigned char>(text[cut]))) return max_bytes;  // not UTF-8
  return cut;
}

bool copy_bounded(char* dst, std::size_t size, std::string_view src) {
  if (size == 0) return false;
  // One byte is kept for the terminator. With size 1 just the terminator is written, and the
  // result is true only for an empty src.
  const std::size_t n = utf8_prefix(src, size - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
  return n == src.size();
}

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

bool make_dirs(const std::string& path, mode_t mode) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  const std::string parent = parent_of(path);
  // The recursion ends at the first ancestor that exists, or at "." or "/".
  if (parent != path && parent != "." && parent != "/" && !make_dirs(parent, mode)) return false;
  if (::mkdir(path.c_str(), mode) == 0) return true;
  // EEXIST is success when a folder is there: another process may have made it since the stat, or
  // path ends in a slash and the recursion has just made it.
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool read_file(const std::string& path, std::string& out, std::size_t max_bytes) {
  out.clear();
  struct stat st {};
  UniqueFd fd = open_regular(path, st);
  if (!fd.valid()) return false;
  // An early refusal by the reported size; the loop below still counts, as that size may be out of
  // date or zero, as for files in /proc.
  if (static_cast<std::size_t>(st.st_size) > max_bytes) {
    errno = EFBIG;
    return false;
  }
  // The file may grow while it is read: never more than one byte past the limit.
  std::string data;
  char buf[8192];
  for (;;) {
    const std::size_t room = max_bytes - data.size();
    // The extra byte tells a full file from one too large: with a limit of 10 and 10 bytes read,
    // room is 0 and one byte is asked for; getting none means the end, getting it means EFBIG. The
    // addition happens only when room is below the buffer size, so the default limit cannot
    // overflow.
    const ssize_t n = ::read(fd.get(), buf, room < sizeof buf ? room + 1 : sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > room) {
      errno = EFBIG;
      return false;
    }
    data.append(buf, static_cast<std::size_t>(n));
  }
  // Filled only on success; after a failure out stays empty.
  out = std::move(data);
  return true;
}

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    unsigned char low = 0x80;  // the range of the byte after the lead byte
    unsigned char high = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      // Reached by a continuation byte without a lead, by C0 and C1, which could only start
      // overlong forms, and by F5 and above.
      return false;
    }
    // The lead byte counts among the bytes left: a C3 at the very end leaves 1 with extra 1, so
    // the character is cut off.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += extra + 1;
  }
  return true;
}

TextFileStatus read_text_file(const std::string& path, std::size_t max_bytes, std::string& out) {
  out.clear();
  std::string data;
  if (!read_file(path, data, max_bytes)) {
    return errno == EINVAL || errno == EFBIG ? TextFileStatus::Invalid : TextFileStatus::Unreadable;
  }
  // NUL is valid UTF-8, so it needs a test of its own.
  if (data.find('\0') != std::string::npos || !is_utf8(data)) return TextFileStatus::Invalid;
  const std::size_t length = data.size();
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    // Only a carriage return directly before a line feed is dropped: "a\r\r\n" becomes "a\r\n",
    // and a lone one stays.
    if (data[i] == '\r' && i + 1 < length && data[i + 1] == '\n') continue;
    out += data[i];
  }
  return TextFileStatus::Ok;
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& target, mode_t mode) {
  discard();
  // A folder at the target could never be replaced: refused now, as opening it would be, rather
  // than after the data was written.
  struct stat st {};
  // lstat, so that a symlink to a folder is not refused: the rename replaces the link itself.
  if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = target + ".tmp-" + random_suffix();
    UniqueFd fd(
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::fchmod(fd.get(), mode & 07777) != 0) {
      // temp_ is not set yet, so discard() would not find this file; it is removed here, with the
      // errno of fchmod kept.
      const int saved = errno;
      ::unlink(temp.c_str());
      errno = saved;
      return false;
    }
    target_ = target;
    temp_ = std::move(temp);
    fd_ = std::move(fd);
    return true;
  }
  errno = EEXIST;
  return false;
}

bool AtomicFile::write(std::string_view data) {
  if (!fd_.valid()) {
    errno = EBADF;
    return false;
  }
  return write_all(fd_.get(), data);
}

bool AtomicFile::commit() {
  if (!fd_.valid()) {
    errno = EBADF;
    return false;
  }
  // Flushed before the rename, or a crash could leave the target's name on incomplete data.
  bool ok = ::fsync(fd_.get()) == 0;
  if (ok) {
    // close() can report a late write error; the descriptor is gone either way.
    ok = ::close(fd_.release()) == 0;
  }
  if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    const int saved = errno;
    discard();
    errno = saved;
    return false;
  }
  // Cleared so that a later discard() has nothing to unlink. The target is already replaced here,
  // so the folder flush does not affect the result.
  temp_.clear();
  sync_folder(parent_of(target_));
  return true;
}

void AtomicFile::discard() {
  // Keeps the reason of an earlier failure for the caller, as the destructor also runs through
  // here.
  const int saved = errno;
  fd_.reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  errno = saved;
}

bool write_file_atomically(const std::string& path, std::string_view data, mode_t mode) {
  AtomicFile file;
  return file.open(path, mode) && file.write(data) && file.commit();
}

UniqueFile open_file(const std::string& path, const char* mode) {
  std::string m(mode);
  // The C library's "e" flag opens with O_CLOEXEC.
  m += 'e';
  return UniqueFile(std::fopen(path.c_str(), m.c_str()));
}

UniqueFile open_regular_file(const std::string& path) {
  struct stat st {};
  UniqueFd fd = open_regular(path, st);
  if (!fd.valid()) return nullptr;
  std::FILE* file = ::fdopen(fd.get(), "r");
  // The stream now owns the descriptor and fclose will close it; when fdopen fails, fd still
  // closes it.
  if (file != nullptr) fd.release();
  return UniqueFile(file);
}

std::size_t read_line(std::FILE* file, char* buf, std::size_t size) {
  if (size == 0) return 0;
  std::size_t n = 0;
  bool error = false;
  while (n + 1 < size) {
    int c = std::getc(file);
    if (c == EOF) {
      error = std::ferror(file) != 0;
      break;
    }
    if (c == '\r') {
      // One byte of lookahead decides: a line feed swallows the carriage return, anything else is
      // pushed back for the next getc, and at end of file the carriage return is stored as it is.
      const int next = std::getc(file);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, file);
      }
    }
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  // After a read error buf may hold part of a line, but 0 is returned so that it is not taken for
  // a whole one.
  return error ? 0 : n;
}

}  // namespace platform::files
