/*
 * Exercises registry keys and values against the text store that backs them, registry/HKLM under a
 * temporary root. Tests create or open a Key, write through it and read back through another
 * handle, another process or the raw file. Some fork writers to show that processes share one
 * store, and others alter or replace the file to check that an unusable store gives IoError.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/registry_store.h"
#include "platform/testing/temp_sysroot.h"

using platform::registry::delete_key;
using platform::registry::Key;
using platform::registry::Status;
using platform::registry::Value;

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs body in a child process and returns its exit code.
template <typename Body>
int in_child(Body body) {
  const pid_t pid = fork();
  // _exit ends the child without running the parent's copied destructors or exit handlers. The
  // body's result travels as an exit status, so it has to fit in 0 to 255.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own root and no keys
// from another.
class RegistryTest : public ::testing::Test {
 protected:
  testing_support::TempSysroot root;
};

TEST_F(RegistryTest, ReadingNeverCreatesAKey) {
  Key key;
  EXPECT_EQ(Key::open("SOFTWARE\\QYX\\HALWICK", key), Status::NotFound);
  EXPECT_FALSE(key.valid());
  ASSERT_EQ(Key::create("SOFTWARE\\QYX", key), Status::Ok);
  // Creating the parent does not make the child exist, and the failed open above left nothing
  // behind.
  EXPECT_EQ(Key::open("SOFTWARE\\QYX\\HALWICK", key), Status::NotFound);
  EXPECT_EQ(Key::open("SOFTWARE\\QYX", key), Status::Ok);
  // Malformed paths (empty, a leading, doubled or trailing separator, a line break) are answered
  // like absent keys, with no status of their own.
  for (const char* bad : {"", "\\SOFTWARE", "SOFTWARE\\\\QYX", "SOFTWARE\\", "A\nB"}) {
    EXPECT_EQ(Key::open(bad, key), Status::NotFound) << bad;
  }
}

TEST_F(RegistryTest, TypedValuesSurviveReopenAndIgnoreCase) {
  {
    Key key;
    ASSERT_EQ(Key::create("SOFTWARE\\QYX\\HALWICK", key), Status::Ok);
    ASSERT_EQ(key.set_string("PathName", "/opt/halwick"), Status::Ok);
    // A value with its top bit set would come back changed if it passed through a narrower or
    // saturating signed conversion.
    ASSERT_EQ(key.set_dword("Level", 0xFFFFFFFEu), Status::Ok);
  }
  Key key;
  ASSERT_EQ(Key::open("software\\qyx\\Halwick", key), Status::Ok);
  // The handle reports the spelling the key was created with, not the one used to open it.
  EXPECT_EQ(key.path(), "SOFTWARE\\QYX\\HALWICK");
  std::string text;
  uint32_t dword = 0;
  EXPECT_EQ(key.get_string("pathname", text), Status::Ok);
  EXPECT_EQ(text, "/opt/halwick");
  EXPECT_EQ(key.get_dword("LEVEL", dword), Status::Ok);
  EXPECT_EQ(dword, 0xFFFFFFFEu);
  // A value that exists under the other type is told apart from one that is missing.
  EXPECT_EQ(key.get_dword("PathName", dword), Status::WrongType);
  EXPECT_EQ(key.get_string("Level", text), Status::WrongType);
  EXPECT_EQ(key.get_string("Missing", text), Status::NotFound);

  // A value set again under another case keeps its first name and changes type as asked.
  ASSERT_EQ(key.set_dword("PATHNAME", 7), Status::Ok);
  std::vector<std::string> names;
  ASSERT_EQ(key.value_names(names), Status::Ok);
  // Names come in the order they were first set, not sorted: PathName stays ahead of Level even
  // after being written again.
  EXPECT_EQ(names, (std::vector<std::string>{"PathName", "Level"}));
  EXPECT_EQ(key.get_dword("PathName", dword), Status::Ok);
  EXPECT_EQ(dword, 7u);
}

TEST_F(RegistryTest, ValuesWrittenByAnotherProcessAreSeen) {
  // Each failing step returns its own code, so the parent can tell which one went wrong; a failed
  // expectation inside the child would not be counted by the parent.
  const int rc = in_child([] {
    Key key;
    if (Key::create("SYSTEM\\CurrentControlSet\\Services\\QYXRAS\\Parameters", key) != Status::Ok)
      return 1;
    if (key.set_dword("WDTEnable", 1) != Status::Ok) return 2;
    return key.set_string("Note", "from child") == Status::Ok ? 0 : 3;
  });
  ASSERT_EQ(rc, 0);
  Key key;
  ASSERT_EQ(Key::open("SYSTEM\\CurrentControlSet\\Services\\QYXRAS\\Parameters", key), Status::Ok);
  Value v;
  ASSERT_EQ(key.get("WDTEnable", v), Status::Ok);
  EXPECT_EQ(v, Value(uint32_t{1}));
  ASSERT_EQ(key.get("Note", v), Status::Ok);
  EXPECT_EQ(v, Value(std::string("from child")));
}

TEST_F(RegistryTest, TwoWritingProcessesKeepEachOthersValues) {
  Key key;
  ASSERT_EQ(Key::create("SOFTWARE\\Shared", key), Status::Ok);
  constexpr int kEach = 150;
  pid_t children[2];
  // Both children write to the same key under names of their own, w0_0 to w0_149 and w1_0 to
  // w1_149. A writer that saved a stale copy of the store would drop some of the other's values.
  for (int w = 0; w < 2; ++w) {
    children[w] = fork();
    if (children[w] == 0) {
      Key mine;
      if (Key::open("SOFTWARE\\Shared", mine) != Status::Ok) _exit(1);
      for (int i = 0; i < kEach; ++i) {
        if (mine.set_dword("w" + std::to_string(w) + "_" + std::to_string(i),
                           static_cast<uint32_t>(i)) != Status::Ok) {
          _exit(2);
        }
      }
      _exit(0);
    }
  }
  // Both writers must have ended before the values are counted.
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> names;
  ASSERT_EQ(key.value_names(names), Status::Ok);
  // 2 * 150 = 300 names, so nothing was lost or doubled.
  EXPECT_EQ(names.size(), 2u * kEach);
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kEach; ++i) {
      uint32_t v = 0;
      ASSERT_EQ(key.get_dword("w" + std::to_string(w) + "_" + std::to_string(i), v), Status::Ok);
      EXPECT_EQ(v, static_cast<uint32_t>(i));
    }
  }
}

TEST_F(RegistryTest, SubkeysAndDeletion) {
  Key k;
  for (const char* path : {"SOFTWARE\\QYX\\beta\\deep", "SOFTWARE\\QYX\\Alpha",
                           "software\\qyx\\Gamma", "SOFTWARE\\QYX Other"}) {
    ASSERT_EQ(Key::create(path, k), Status::Ok) << path;
  }
  // The handle still refers to the last key created, "QYX Other", so this value can show later
  // that the sibling survived.
  ASSERT_EQ(k.set_dword("Kept", 1), Status::Ok);
  Key qyx;
  ASSERT_EQ(Key::open("SOFTWARE\\QYX", qyx), Status::Ok);
  std::vector<std::string> names;
  ASSERT_EQ(qyx.subkey_names(names), Status::Ok);
  // Only direct children are listed, so "deep" is absent. The order ignores case: by bytes,
  // "Gamma" would come before "beta".
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  Key software;
  ASSERT_EQ(Key::open("Software", software), Status::Ok);
  ASSERT_EQ(software.subkey_names(names), Status::Ok);
  // The path written in lower case joined the existing keys instead of adding a second
  // "software\\qyx".
  EXPECT_EQ(names, (std::vector<std::string>{"QYX", "QYX Other"}));

  // Deleting finds the value under another case, and a second delete reports that it is gone.
  ASSERT_EQ(qyx.set_string("a", "1"), Status::Ok);
  ASSERT_EQ(qyx.delete_value("A"), Status::Ok);
  EXPECT_EQ(qyx.delete_value("a"), Status::NotFound);

  // The whole subtree goes; a sibling whose name merely starts the same stays.
  ASSERT_EQ(delete_key("software\\QYX"), Status::Ok);
  EXPECT_EQ(delete_key("SOFTWARE\\QYX"), Status::NotFound);
  EXPECT_EQ(Key::open("SOFTWARE\\QYX\\beta\\deep", k), Status::NotFound);
  EXPECT_EQ(Key::open("SOFTWARE\\QYX\\Alpha", k), Status::NotFound);
  ASSERT_EQ(Key::open("SOFTWARE\\QYX Other", k), Status::Ok);
  uint32_t v = 0;
  EXPECT_EQ(k.get_dword("Kept", v), Status::Ok);

  // A key deleted under an open handle is not brought back by a write.
  EXPECT_EQ(qyx.set_dword("x", 1), Status::NotFound);
  EXPECT_EQ(qyx.value_names(names), Status::NotFound);
  EXPECT_EQ(Key::open("SOFTWARE\\QYX", k), Status::NotFound);
}

TEST_F(RegistryTest, AwkwardTextRoundTripsAndTheFileStaysReadable) {
  // Each entry strains the file's syntax: an empty name, quotes and backslashes, the separator
  // between name and value, line breaks, text outside ASCII, and a NUL. The explicit length of 3
  // keeps the text after the NUL, which a plain literal would lose.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"", "default value"},
      {"quote\"and\\slash", "C:\\Program Files\\\"x\""},
      {"multi=line", "one\ntwo\r\n\tthree"},
      {"日本語", "テスト"},
      {"nul", std::string("a\0b", 3)},
  };
  {
    Key key;
    ASSERT_EQ(Key::create("SOFTWARE\\QYX\\HALWICK", key), Status::Ok);
    for (const auto& [name, text] : values) ASSERT_EQ(key.set_string(name, text), Status::Ok);
    ASSERT_EQ(key.set_dword("Port", 623), Status::Ok);
  }
  Key key;
  ASSERT_EQ(Key::open("SOFTWARE\\QYX\\HALWICK", key), Status::Ok);
  for (const auto& [name, text] : values) {
    std::string got;
    ASSERT_EQ(key.get_string(name, got), Status::Ok) << name;
    EXPECT_EQ(got, text) << name;
  }
  const std::string file = read_text(root.file("registry/HKLM"));
  EXPECT_NE(file.find("[SOFTWARE\\QYX\\HALWICK]\n"), std::string::npos) << file;
  // Numbers are stored as eight hex digits: 623 is 0x26f, padded to 0000026f.
  EXPECT_NE(file.find("\"Port\"=dword:0000026f\n"), std::string::npos) << file;
  // Control characters are written as \x and two hex digits, so a value with line breaks still
  // takes one line of the file. The equals sign needs no escape inside the quoted name.
  EXPECT_NE(file.find("\"multi=line\"=\"one\\x0atwo\\x0d\\x0a\\x09three\"\n"), std::string::npos)
      << file;
}

TEST_F(RegistryTest, ADamagedFileIsReportedAndNotOverwritten) {
  Key key;
  ASSERT_EQ(Key::create("SOFTWARE\\QYX", key), Status::Ok);
  const std::string path = root.file("registry/HKLM");
  {
    std::ofstream out(path, std::ios::app);
    // Two digits where the store writes eight make this line unreadable, and that one line is
    // enough to fail the whole file.
    out << "\"dangling\"=dword:12\n";
  }
  const std::string damaged = read_text(path);
  EXPECT_EQ(Key::open("SOFTWARE\\QYX", key), Status::IoError);
  EXPECT_EQ(key.set_dword("x", 1), Status::IoError);
  EXPECT_EQ(Key::create("SOFTWARE\\Other", key), Status::IoError);
  // The refused writes left the file byte for byte as it was, damaged line included.
  EXPECT_EQ(read_text(path), damaged);
}

TEST_F(RegistryTest, OnlyARegularStoreWithinItsLimitIsRead) {
  Key key;
  ASSERT_EQ(Key::create("SOFTWARE\\QYX", key), Status::Ok);
  const std::string path = root.file("registry/HKLM");
  // The text alone is as long as the whole store may be, so any name, quotes or key header around
  // it goes over the limit.
  const std::string huge(platform::registry::store::kMaxStoreBytes, 'x');
  // A value that would take the store past its limit is refused, and the store stays readable.
  EXPECT_EQ(key.set_string("huge", huge), Status::IoError);
  EXPECT_EQ(Key::open("SOFTWARE\\QYX", key), Status::Ok);
  {
    std::ofstream out(path, std::ios::app);
    // This writes around the API what set_string refused, so here the limit is met on reading.
    out << "\"huge\"=\"" << huge << "\"\n";
  }
  EXPECT_EQ(Key::open("SOFTWARE\\QYX", key), Status::IoError);

  // A FIFO is never waited on, a device never read without end.
  ASSERT_EQ(unlink(path.c_str()), 0);
  // mkfifo and symlink both fail on an existing path, hence the unlink before each. Opening a FIFO
  // for reading normally blocks until a writer comes, so a store that did so would hang the test
  // here.
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(Key::open("SOFTWARE\\QYX", key), Status::IoError);
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
  EXPECT_EQ(Key::open("SOFTWARE\\QYX", key), Status::IoError);
}

}  // namespace
