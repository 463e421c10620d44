/*
 * Checks the platform's file helpers from outside: path joining, bounded copying and UTF-8 tests
 * work on plain strings, while the on-disk tests use a temporary folder per test. There, files are
 * mostly made with the atomic writer and then examined through read-back content, mode bits and
 * the number of folder entries. That count shows whether a write, finished or abandoned, left an
 * extra file behind.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/testing/temp_sysroot.h"

namespace files = platform::files;
namespace fs = std::filesystem;

namespace {

// A failed read is recorded without stopping the test, so the caller's own comparison still runs
// afterwards.
std::string slurp(const std::string& path) {
  std::string out;
  EXPECT_TRUE(files::read_file(path, out)) << path;
  return out;
}

// Uses lstat, so a symlink reports its own type instead of its target's. The result holds type and
// permission bits together; callers mask it or apply S_ISREG.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// Counts direct entries only, names starting with a dot included, and does not descend into
// subfolders.
size_t entries_in(const std::string& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A slash is added only between two parts that need one: a folder already ending in "/" gets no
// second, and an empty folder leaves the path relative.
TEST(FilesPathTest, SystemRelativePathsBecomeSlashSeparated) {
  struct Case {
    const char* folder;
    const char* relative;
    const char* joined;
  } cases[] = {
      {"/opt/halwick", "logs\\BMC_Access.txt", "/opt/halwick/logs/BMC_Access.txt"},
      {"/opt/halwick/", "help\\ORRIN.chm", "/opt/halwick/help/ORRIN.chm"},
      {"", "logs\\OrrinUtil.txt", "logs/OrrinUtil.txt"},
      {"/opt/my folder", "Orrin.exe", "/opt/my folder/Orrin.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(files::join(c.folder, c.relative), c.joined);
}

// The size includes the terminator. The text has 10 bytes, so 11 fits it; size 10 leaves 9, which
// would cut the 4-byte character after 3 bytes, so the copy ends after the first 6.
TEST(FilesBoundedCopyTest, NeverSplitsACharacterAndAlwaysTerminates) {
  // "aé€😀": 1 + 2 + 3 + 4 bytes.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  struct Case {
    size_t size;
    const char* expected;
    bool fits;
  } cases[] = {
      {11, text.c_str(), true},
      {10, "a\xC3\xA9\xE2\x82\xAC", false},
      {7, "a\xC3\xA9\xE2\x82\xAC", false},
      {6, "a\xC3\xA9", false},
      {3, "a", false},
      {2, "a", false},
      {1, "", false},
  };
  for (const Case& c : cases) {
    char buf[16];
    // The filler makes a missing terminator show up as trailing Z characters in the comparison.
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(files::copy_bounded(buf, c.size, text), c.fits) << c.size;
    EXPECT_STREQ(buf, c.expected) << c.size;
  }
  // With size 0 there is no room even for the terminator, so the buffer must stay as it was.
  char untouched = 'Z';
  EXPECT_FALSE(files::copy_bounded(&untouched, 0, "x"));
  EXPECT_EQ(untouched, 'Z');

  // Bytes that are not UTF-8 are cut at the limit like any other byte.
  char buf[4];
  EXPECT_FALSE(files::copy_bounded(buf, sizeof buf, "\x80\x80\x80\x80\x80"));
  EXPECT_EQ(std::strlen(buf), 3u);
}

TEST(FilesUtf8Test, OnlyWellFormedSequencesAreUtf8) {
  struct Case {
    const char* text;
    bool utf8;
  } cases[] = {
      {"", true},
      {"plain ASCII\r\n", true},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // 2, 3 and 4 bytes
      {"\xF4\x8F\xBF\xBF", true},                       // U+10FFFF
      {"\xFF", false},
      {"\x80", false},  // a lone continuation byte
      {"\xC3", false},  // cut short at the end
      {"\xE2\x82", false},
      {"\xC3x", false},
      {"\xC0\xAF", false},  // overlong '/'
      {"\xE0\x80\xAF", false},
      {"\xF0\x80\x80\xAF", false},
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(files::is_utf8(c.text), c.utf8) << c.text;
}

class FilesOnDiskTest : public ::testing::Test {
 protected:
  testing_support::TempSysroot root;
};

TEST_F(FilesOnDiskTest, AtomicWriteCreatesOwnerOnlyFilesWhateverTheUmask) {
  // A umask of 0 removes no bits, so the 0600 seen below must come from the writer itself. The
  // mask belongs to the whole process and is put back before the checks.
  const mode_t old_mask = umask(0);
  const std::string path = root.file("secret.bin");
  ASSERT_TRUE(files::write_file_atomically(path, "community"));
  umask(old_mask);
  EXPECT_EQ(mode_of(path) & 07777, 0600u);
  EXPECT_EQ(slurp(path), "community");

  // Replacing a file that was readable by others leaves it owner-only.
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(files::write_file_atomically(path, "new"));
  EXPECT_EQ(mode_of(path) & 07777, 0600u);
  EXPECT_EQ(slurp(path), "new");
  EXPECT_EQ(entries_in(root.path()), 1u);
}

TEST_F(FilesOnDiskTest, AFailedReplaceKeepsTheOldFile) {
  const std::string path = root.file("settings.txt");
  ASSERT_TRUE(files::write_file_atomically(path, "old content"));
  {
    // The inner scope matters: the destructor runs without a commit, and until then readers of the
    // path still see the old content.
    files::AtomicFile f;
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(f.write("half of the new"));
    EXPECT_EQ(slurp(path), "old content");
  }  // never committed
  EXPECT_EQ(slurp(path), "old content");
  EXPECT_EQ(entries_in(root.path()), 1u);

  // A target that cannot be replaced: the rename fails and nothing is left behind.
  const std::string folder = root.file("busy");
  // The subfolder keeps the target a non-empty directory, which a rename cannot replace with a
  // file.
  ASSERT_TRUE(files::make_dirs(folder + "/inside", 0755));
  EXPECT_FALSE(files::write_file_atomically(folder, "data"));
  EXPECT_TRUE(fs::is_directory(folder + "/inside"));
  // The two entries are settings.txt and busy.
  EXPECT_EQ(entries_in(root.path()), 2u);
}

TEST_F(FilesOnDiskTest, ASymlinkAtTheTargetIsReplacedNotFollowed) {
  const std::string victim = root.file("victim");
  const std::string link = root.file("report.txt");
  ASSERT_TRUE(files::write_file_atomically(victim, "precious", 0644));
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

  ASSERT_TRUE(files::write_file_atomically(link, "report"));
  EXPECT_EQ(slurp(victim), "precious");
  // Holds only if the link itself became a regular file, since mode_of does not follow links.
  EXPECT_TRUE(S_ISREG(mode_of(link)));
  EXPECT_EQ(slurp(link), "report");
}

TEST_F(FilesOnDiskTest, ReadFileTakesOnlyARegularFileWithinItsLimit) {
  const std::string text = root.file("four.txt");
  ASSERT_TRUE(files::write_file_atomically(text, "four"));
  const std::string fifo = root.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    size_t limit;
    int error;  // 0: read
  };
  const Case cases[] = {
      {text, 4, 0},
      {text, 3, EFBIG},
      {fifo, 100, EINVAL},  // never waits for a writer
      {"/dev/zero", 100, EINVAL},
      {root.path(), 100, EINVAL},
      {root.file("missing"), 100, ENOENT},
  };
  for (const Case& c : cases) {
    // Starting with content proves that a failed read empties the string instead of leaving stale
    // data.
    std::string out = "old";
    errno = 0;
    EXPECT_EQ(files::read_file(c.path, out, c.limit), c.error == 0) << c.path;
    if (c.error == 0) {
      EXPECT_EQ(out, "four");
    } else {
      EXPECT_EQ(errno, c.error) << c.path;
      EXPECT_EQ(out, "") << c.path;
    }
  }
}

TEST_F(FilesOnDiskTest, ReadLineWorksLikeTextModeFgets) {
  const std::string path = root.file("lines.txt");
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the embedded NUL; a plain literal would end there.
  ASSERT_TRUE(files::write_file_atomically(path, "abcdefgh\r\nxy\r\n\na\0b\r\nlast\rno-newline"s));
  files::UniqueFile f = files::open_file(path, "r");
  ASSERT_NE(f, nullptr);
  // A NUL byte is read and counted as any other.
  const std::string expected[] = {"abcdef",  "gh\n",    "xy\n",   "\n",
                                  "a\0b\n"s, "last\rn", "o-newl", "ine"};
  for (const std::string& want : expected) {
    // Seven bytes hold six characters and the terminator, so "abcdefgh\r\n" arrives as "abcdef"
    // and "gh\n". The carriage return goes only when a newline follows: "last\rn" keeps its own.
    char buf[7];
    ASSERT_EQ(files::read_line(f.get(), buf, sizeof buf), want.size());
    // Compares one byte past the line to include the terminator, which a string comparison would
    // stop short at after an embedded NUL.
    EXPECT_EQ(std::string(buf, want.size() + 1), want + '\0');
  }
  char buf[7] = "junk";
  EXPECT_FALSE(files::read_line(f.get(), buf, sizeof buf));
  EXPECT_FALSE(files::read_line(f.get(), buf, 0));
}

TEST_F(FilesOnDiskTest, MakeDirsBuildsMissingParents) {
  const std::string deep = root.file("a/b/c");
  ASSERT_TRUE(files::make_dirs(deep, 0700));
  EXPECT_EQ(mode_of(deep) & 0777, 0700u);
  // A folder that already exists counts as success.
  EXPECT_TRUE(files::make_dirs(deep, 0700));
  ASSERT_TRUE(files::write_file_atomically(root.file("a/file"), "x"));
  // A regular file stands where a parent folder is needed, so the call must fail.
  EXPECT_FALSE(files::make_dirs(root.file("a/file/sub"), 0700));
}

}  // namespace
