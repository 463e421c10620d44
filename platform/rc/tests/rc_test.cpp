// The resource compiler: what it reads from a script, the faults it stops at (with file and
// line), the language check, and the tool's exit status and message.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rc/rc_model.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/window_styles.h"

// Exercises the compiler at two levels: in-process calls that parse a script and inspect the
// resulting model or caught fault, and runs of the built tool as a child process. The fixture
// writes scripts and headers into a temporary directory, and the paths it returns are reused to
// build the expected "file:line: " prefixes. Parsing goes from a text to a file to an rc::Script,
// which is compared field by field or handed to the language check. The tool runs are judged by
// exit status, captured stderr and the files left behind. Expected line numbers are counted from
// the embedded script texts, so adding a line to a text shifts them.
extern char** environ;

namespace {

using platform::resources::ControlKind;

// Keys of Script::languages, built as Windows language ids: the sublanguage shifted left by 10,
// or-ed with the primary language. English is 0x09 with sublanguage 1, so 0x0400 | 0x09 = 0x0409;
// Japanese is 0x11 with sublanguage 1, so 0x0411.
constexpr uint16_t kEnglish = 0x0409;
constexpr uint16_t kJapanese = 0x0411;

// GoogleTest builds a new fixture object for each test, so one test's headers cannot be found by
// another's script.
class ResourceCompiler : public ::testing::Test {
 protected:
  // Creates parent directories first because names such as "pics/logo.bmp" contain one. Binary
  // mode keeps the bytes exactly as given, which the invalid UTF-8 case depends on. The temporary
  // stream closes at the end of its statement, so the file is complete before the path is
  // returned.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = sysroot_.file(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Reuses the name script.rc, so a second parse in the same test overwrites the first script,
  // while headers written earlier stay. The source directory is passed as an include directory so
  // that "platform/window_styles.h" resolves.
  rc::Script parse(const std::string& text) {
    return rc::parse_script(write("script.rc", text), {HALWICK_SOURCE_DIR});
  }

  // The message of the fault that parsing TEXT stops at.
  std::string parse_error(const std::string& text) {
    // Catches rc::Error alone; an exception of another type escapes and fails the test. Callers
    // compare against "(no error)" when a script is expected to parse.
    try {
      parse(text);
    } catch (const rc::Error& e) {
      return e.what();
    }
    return "(no error)";
  }

  testing_support::TempSysroot sysroot_;
};

TEST_F(ResourceCompiler, ReadsStringsWithMacrosEscapesAndLanguages) {
  // The header is included twice below, so its guard must work. It also covers a comment spanning
  // lines, a macro computed from another (200 + 1 = 201) and a C++ declaration that has to be
  // passed over.
  write("ids.h",
        "#ifndef IDS_H\n#define IDS_H\n"
        "/* ids of\n   the sample */\n"
        "#define IDS_BASE 200\n#define IDS_QUOTE (IDS_BASE + 1)  // derived\n"
        "namespace ignored { int x; }\n"
        "#endif\n");
  // The entries vary on purpose: the comma after the id is optional, a doubled quote stands for
  // one quote, adjacent literals join, and 0x00CB is id 203. In "\x41\102C" the hex escape gives
  // A, the octal escape gives B and C is literal. The %d%% stays untouched, since the parser does
  // not interpret printf formats.
  rc::Script script = parse(
      "#include \"ids.h\"\n"
      "#include \"ids.h\"\n"
      "#include \"platform/window_styles.h\"\n"
      "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
      "STRINGTABLE DISCARDABLE\n"
      "BEGIN\n"
      "  IDS_BASE, \"plain\"\n"
      "  IDS_QUOTE \"say \"\"hi\"\" \\\\ back\\tslash\\n\"\n"
      "  202 \"joined \" \"text\"  // comment \"not a string\"\n"
      "  0x00CB \"\\x41\\102C %d%%\"\n"
      "END\n"
      "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n"
      "STRINGTABLE { IDS_BASE \"日本語\" }\n");
  ASSERT_EQ(script.languages.size(), 2u);
  const auto& en = script.languages.at(kEnglish).strings;
  ASSERT_EQ(en.size(), 4u);
  EXPECT_EQ(en.at(200).text, "plain");
  EXPECT_EQ(en.at(201).text, "say \"hi\" \\ back\tslash\n");
  EXPECT_EQ(en.at(202).text, "joined text");
  EXPECT_EQ(en.at(203).text, "ABC %d%%");
  // Counts lines of script.rc only: three includes, LANGUAGE, STRINGTABLE, BEGIN and the entry for
  // 200 come before this one. Lines inside included headers must not advance the count.
  EXPECT_EQ(en.at(201).where.line, 8);
  EXPECT_EQ(script.languages.at(kJapanese).strings.at(200).text, "日本語");
  EXPECT_EQ(script.dependencies.size(), 4u);  // script, ids.h twice, window_styles.h
}

TEST_F(ResourceCompiler, ReadsDialogControlsWithDefaultStyles) {
  // The content is arbitrary bytes rather than a full bitmap; the last assertion of the test
  // expects them back unchanged.
  write("pics/logo.bmp", "BMxyz");
  rc::Script script = parse(
      "#include \"platform/window_styles.h\"\n"
      "#define IDD_PAGE 501\n"
      "#define IDB_LOGO 102\n"
      "IDB_LOGO BITMAP \"pics/logo.bmp\"\n"
      "IDD_PAGE DIALOGEX 0, 0, 275, 219\n"
      "EXSTYLE WS_EX_CONTROLPARENT\n"
      "BEGIN\n"
      "  GROUPBOX \"Web Server\", 5062, 7, 20, 261, 120\n"
      "  AUTORADIOBUTTON \"Enable\", 5069, 80, 34, 50, 10, WS_GROUP | WS_TABSTOP\n"
      "  AUTOCHECKBOX \"Check\", 5070, 80, 48, 50, 10, NOT WS_TABSTOP\n"
      "  RTEXT \"(1 - 65535)\", 5080, 150, 62, 60, 8\n"
      "  CTEXT \"x\", -1, 1, 2, 3, 4, SS_SUNKEN, WS_EX_STATICEDGE\n"
      "  LISTBOX 5090, 1, 2, 3, 4\n"
      "  ICON IDB_LOGO, 5091, 10, 20\n"
      "  CONTROL \"\", 5092, BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 1, 2, 3, 4, WS_EX_RIGHT\n"
      "END\n");
  // The script has no LANGUAGE statement, so this lookup also pins English as the default
  // language.
  const rc::Dialog& d = script.languages.at(kEnglish).dialogs.at(501);
  // The script gives no STYLE statement, so these are the default styles of a dialog.
  EXPECT_EQ(d.style, uint32_t(WS_POPUP | WS_BORDER | WS_SYSMENU));
  EXPECT_EQ(d.ex_style, uint32_t(WS_EX_CONTROLPARENT));
  EXPECT_EQ(d.cx, 275);
  const uint32_t shown = WS_CHILD | WS_VISIBLE;
  // One row for each control, in script order. The style column is the default style of the kind
  // combined with what the script adds. NOT removes a default bit: AUTOCHECKBOX would carry
  // WS_TABSTOP, and "NOT WS_TABSTOP" leaves only shown | BS_AUTOCHECKBOX.
  struct Expected {
    ControlKind kind;
    // Signed, because static labels use -1 as their id.
    int32_t id;
    uint32_t style, ex_style;
    const char* text;
    // Zero where the control shows no image. For ICON the first argument, IDB_LOGO, lands here as
    // 102 and the text stays empty.
    int32_t image_id;
  } expected[] = {
      {ControlKind::GroupBox, 5062, shown | BS_GROUPBOX, 0, "Web Server", 0},
      {ControlKind::AutoRadioButton, 5069, shown | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0,
       "Enable", 0},
      {ControlKind::AutoCheckBox, 5070, shown | BS_AUTOCHECKBOX, 0, "Check", 0},
      {ControlKind::RText, 5080, shown | SS_RIGHT | WS_GROUP, 0, "(1 - 65535)", 0},
      {ControlKind::CText, -1, shown | SS_CENTER | WS_GROUP | SS_SUNKEN, WS_EX_STATICEDGE, "x", 0},
      {ControlKind::ListBox, 5090, shown | LBS_NOTIFY | WS_BORDER, 0, "", 0},
      {ControlKind::Icon, 5091, shown | SS_ICON, 0, "", 102},
      {ControlKind::Control, 5092, shown | BS_AUTOCHECKBOX | WS_TABSTOP, WS_EX_RIGHT, "", 0},
  };
  // Fatal on a mismatch, since the loop indexes both sequences with the same i.
  ASSERT_EQ(d.controls.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const rc::Control& c = d.controls[i];
    EXPECT_EQ(c.kind, expected[i].kind) << i;
    EXPECT_EQ(c.id, expected[i].id) << i;
    EXPECT_EQ(c.style, expected[i].style) << i;
    EXPECT_EQ(c.ex_style, expected[i].ex_style) << i;
    EXPECT_EQ(c.text, expected[i].text) << i;
    EXPECT_EQ(c.image_id, expected[i].image_id) << i;
  }
  // Index 7 is the generic CONTROL row. Its class was written as the bare word BUTTON and is
  // stored under the spelling "Button".
  EXPECT_EQ(d.controls[7].class_name, "Button");
  ASSERT_EQ(script.images.size(), 1u);
  EXPECT_EQ(std::string(script.images[0].data.begin(), script.images[0].data.end()), "BMxyz");
}

// The first language block of StringFileInfo gives the texts; later blocks and VarFileInfo are
// read past, so a repeated key there is no fault.
TEST_F(ResourceCompiler, ReadsVersionNumbersAndTheFirstLanguagesTexts) {
  // The number forms differ on purpose: four parts, two parts, and a hex value with an L suffix.
  // The first text ends in an explicit \0, which must not show up in the stored string.
  rc::Script script = parse(
      "1 VERSIONINFO\n"
      "FILEVERSION 1, 12, 0, 3\n"
      "PRODUCTVERSION 2, 0\n"
      "FILEFLAGSMASK 0x3fL\n"
      "FILEOS 0x4\n"
      "BEGIN\n"
      "  BLOCK \"StringFileInfo\"\n"
      "  BEGIN\n"
      "    BLOCK \"040904b0\"\n"
      "    BEGIN\n"
      "      VALUE \"FileVersion\", \"Version 1.12\\0\"\n"
      "      VALUE \"ProductName\", \"Orrin\"\n"
      "    END\n"
      "    BLOCK \"041103a4\"\n"
      "    BEGIN\n"
      "      VALUE \"FileVersion\", \"other\"\n"
      "      VALUE \"FileVersion\", \"again\"\n"
      "    END\n"
      "  END\n"
      "  BLOCK \"VarFileInfo\"\n"
      "  BEGIN\n"
      "    VALUE \"Translation\", 0x409, 1200\n"
      "  END\n"
      "END\n");
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(script.version.has_value());
  const rc::Version& v = *script.version;
  EXPECT_EQ(std::vector<uint16_t>(std::begin(v.file_version), std::end(v.file_version)),
            (std::vector<uint16_t>{1, 12, 0, 3}));
  // Parts left out are filled with zero: "2, 0" becomes 2, 0, 0, 0.
  EXPECT_EQ(std::vector<uint16_t>(std::begin(v.product_version), std::end(v.product_version)),
            (std::vector<uint16_t>{2, 0, 0, 0}));
  using Texts = std::vector<std::pair<std::string, std::string>>;
  // Compares order as well as content. "other" and "again" from the second block must be absent,
  // and "Version 1.12" has lost its trailing NUL.
  EXPECT_EQ(v.strings, (Texts{{"FileVersion", "Version 1.12"}, {"ProductName", "Orrin"}}));
  // Inside the first block a repeated key is a fault, unlike the repeated FileVersion in the later
  // block above.
  EXPECT_NE(parse_error("1 VERSIONINFO\nBEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n"
                        "    BLOCK \"040904b0\"\n    BEGIN\n      VALUE \"A\", \"1\"\n"
                        "      VALUE \"A\", \"2\"\n    END\n  END\nEND\n")
                .find("version value \"A\" given twice"),
            std::string::npos);
}

TEST_F(ResourceCompiler, StopsAtTheFaultWithFileAndLine) {
  struct Case {
    const char* text;
    int line;
    // A fragment to be found in the message, not the full text.
    const char* message;
  } cases[] = {
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", 4, "string id 1 defined twice"},
      {"STRINGTABLE\nBEGIN\n  IDS_MISSING \"a\"\nEND\n", 3, "undefined name IDS_MISSING"},
      {"\nIDD_MISSING DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n", 2, "undefined name IDD_MISSING"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  EDITTEXT IDC_MISSING, 1, 2, 3, 4\nEND\n", 3,
       "undefined name IDC_MISSING"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", IDC_MISSING, 1, 2, 3, 4\nEND\n", 3,
       "undefined name IDC_MISSING"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  CONTROL IDB_MISSING, -1, \"Static\", 0, 1, 2, 3, "
       "4\nEND\n",
       3, "undefined name IDB_MISSING"},
      {"IDB_MISSING BITMAP \"a.png\"\n", 1, "undefined name IDB_MISSING"},
      {"STRINGTABLE\nBEGIN\n  1 \"open\nEND\n", 3, "unterminated string"},
      {"STRINGTABLE\nBEGIN\n  1 \"bad \\q\"\nEND\n", 3, "unknown escape \\q"},
      {"STRINGTABLE\nBEGIN\n  1 \"\xff\xfe\"\nEND\n", 3, "not valid UTF-8"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n", 3, "STRINGTABLE without END"},
      {"STRINGTABLE\nBEGIN\n  70000 \"a\"\nEND\n", 3, "string id 70000 out of range"},
      {"\n#include \"missing.h\"\n", 2, "cannot find include file \"missing.h\""},
      {"#if 1\n#endif\n", 1, "unsupported preprocessor directive #if"},
      {"#ifdef X\n", 1, "without #endif"},
      {"#define F(x) x\n", 1, "function-like macro F"},
      {"LANGUAGE 0x07, 1\n", 1, "neither English (1033) nor Japanese (1041)"},
      {"1 MENU\nBEGIN\nEND\n", 1, "unsupported resource type MENU"},
      {"1 BITMAP \"nowhere.bmp\"\n", 1, "cannot read \"nowhere.bmp\""},
      {"1 DIALOGEX 0, 0, 10\nBEGIN\nEND\n", 2, "expected ','"},
      {"1 DIALOGEX 0, 0, 10, 10\nMENU 5\nBEGIN\nEND\n", 2, "unsupported dialog statement MENU"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  SCROLLBAR 5, 1, 2, 3, 4\nEND\n", 3,
       "unsupported control SCROLLBAR"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 5, 1, 2, 40000, 4\nEND\n", 3,
       "out of range"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n1 DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n", 4,
       "dialog 1 defined twice"},
      {"1 VERSIONINFO\nBEGIN\n  BLOCK \"Other\"\n  BEGIN\n  END\nEND\n", 3,
       "unknown version block \"Other\""},
      {"STRINGTABLE\nBEGIN\n  1 \"a\" @\nEND\n", 3, "unexpected character '@'"},
  };
  for (const Case& c : cases) {
    std::string expected = sysroot_.file("script.rc") + ":" + std::to_string(c.line) + ": ";
    std::string error = parse_error(c.text);
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the path and line.
    EXPECT_EQ(error.rfind(expected, 0), 0u) << c.text << "\n-> " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n-> " << error;
  }
}

// Neither header has an include guard, so both definitions are seen. same.h differs in spacing and
// has a comment but still means 5072, so it is accepted. With other.h the fault is located at the
// later definition and also cites the first.
TEST_F(ResourceCompiler, HeadersMayRepeatANameOnlyWithTheSameValue) {
  std::string first = write("first.h", "#define IDC_PORT 5072\n");
  write("same.h", "#define IDC_PORT  5072  // again\n");
  std::string other = write("other.h", "#define IDC_PORT 5073\n");
  EXPECT_EQ(parse_error("#include \"first.h\"\n#include \"same.h\"\n"), "(no error)");
  EXPECT_EQ(parse_error("#include \"first.h\"\n#include \"other.h\"\n"),
            other + ":1: IDC_PORT redefined with another value (first defined at " + first + ":1)");
}

TEST_F(ResourceCompiler, FaultInAnIncludedHeaderNamesTheHeader) {
  std::string header = write("bad.h", "#define A 1\n#define B (A +\n#elif\n");
  std::string error = parse_error("#include \"bad.h\"\n");
  EXPECT_EQ(error.rfind(header + ":3: ", 0), 0u) << error;
}

// The list holds one entry for each argument printf would take, keeping length modifier and
// conversion but dropping flags, width and precision: "%-5ld" gives "ld". A * takes an argument of
// its own ahead of its conversion, so "%.*s" gives "*", "s". Unknown conversions are marked with
// "?" and the character, and a % at the end gives "?" alone.
TEST(PrintfArguments, ListsWhatEachFormatConsumes) {
  struct Case {
    const char* format;
    std::vector<std::string> arguments;
  } cases[] = {
      {"plain 100%% sure", {}},
      {"%s must be specified with digit.(%d-%d)", {"s", "d", "d"}},
      {"%-5ld|%08x|%.3s|%c|%u|%lld", {"ld", "x", "s", "c", "u", "lld"}},
      {"%*d and %.*s", {"*", "d", "*", "s"}},
      {"50%!", {"?!"}},
      {"50% off", {"o"}},  // a blank is a flag: printf reads "% o"
      {"trailing %", {"?"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rc::printf_arguments(c.format), c.arguments) << c.format;
}

TEST_F(ResourceCompiler, LanguageCheckFindsEveryMismatch) {
  // The English half shared by all cases: strings 1 and 2, and template 100 with a label of id -1,
  // an edit field 10 and a button 11. Each case appends its Japanese half after the closing
  // LANGUAGE statement.
  const std::string head =
      "#include \"platform/window_styles.h\"\n"
      "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
      "STRINGTABLE\nBEGIN\n 1 \"%s and %d\"\n 2 \"Two\"\nEND\n"
      "100 DIALOGEX 0, 0, 10, 10\nBEGIN\n LTEXT \"a\", -1, 1, 1, 1, 1\n EDITTEXT 10, 1, 1, 1, 1\n"
      " PUSHBUTTON \"b\", 11, 1, 1, 1, 1\nEND\n"
      "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n";
  // The first case shows what may differ without a complaint: dialog size, control order and the
  // number of -1 labels. The second swaps %d and %s, which counts as a mismatch because arguments
  // are matched by position. In the third, "%%" takes no argument and so agrees with "Two", while
  // the doubled id 12 yields one report as a duplicate and one as an extra control.
  struct Case {
    std::string japanese;
    std::vector<std::string> problems;  // a fragment of each expected problem, in order
  } cases[] = {
      {"STRINGTABLE\nBEGIN\n 1 \"%s と %d\"\n 2 \"二\"\nEND\n"
       "100 DIALOGEX 0, 0, 20, 20\nBEGIN\n EDITTEXT 10, 1, 1, 1, 1\n PUSHBUTTON \"b\", 11, 1, 1, "
       "1, 1\n"
       " LTEXT \"c\", -1, 1, 1, 1, 1\n LTEXT \"d\", -1, 1, 1, 1, 1\nEND\n",
       {}},
      {"STRINGTABLE\nBEGIN\n 1 \"%d と %s\"\n 3 \"三\"\nEND\n",
       {"string 2 has no Japanese text", "string 3 has no English text",
        "string 1 has placeholders %d %s in Japanese but %s %d in English",
        "template 100 has no Japanese text"}},
      {"STRINGTABLE\nBEGIN\n 1 \"%s\"\n 2 \"二 %%\"\nEND\n"
       "100 DIALOGEX 0, 0, 20, 20\nBEGIN\n COMBOBOX 10, 1, 1, 1, 1\n PUSHBUTTON \"b\", 12, 1, 1, "
       "1, 1\n"
       " PUSHBUTTON \"b\", 12, 1, 1, 1, 1\nEND\n",
       {"string 1 has placeholders %s in Japanese but %s %d in English",
        "control id 12 appears twice", "control 10 of template 100 is of another kind",
        "template 100 lacks control 11",
        "template 100 has control 12 that its English form lacks"}},
  };
  for (const Case& c : cases) {
    rc::Script script = parse(head + c.japanese);
    auto problems = rc::check_languages(script);
    // Fatal on a different count, because the loop indexes the expected list by the position of
    // the actual problem.
    ASSERT_EQ(problems.size(), c.problems.size()) << c.japanese << "\n"
                                                  << ::testing::PrintToString(problems);
    for (size_t i = 0; i < problems.size(); ++i) {
      EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
      EXPECT_EQ(problems[i].rfind(sysroot_.file("script.rc") + ":", 0), 0u) << problems[i];
    }
  }
}

// Runs the tool; returns its exit status and what it wrote to stderr.
std::pair<int, std::string> run_tool(const std::vector<std::string>& args,
                                     const std::string& stderr_path) {
  // posix_spawn takes an array of mutable char pointers ending in a null pointer. The pointers
  // refer into tool and copies, so both must outlive the call, and copies must not be resized once
  // its pointers are taken.
  std::vector<char*> argv;
  std::string tool = HALWICK_RC_TOOL;
  argv.push_back(tool.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Redirects descriptor 2 in the child only; the test's own stderr is unaffected. O_TRUNC
  // discards text from an earlier run with the same path.
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  // Returns an error number directly rather than setting errno. The local name rc hides the
  // namespace rc within this function.
  int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {-1, "spawn failed"};
  int status = 0;
  // Waits before the file is read, so everything the child wrote is there.
  waitpid(pid, &status, 0);
  std::ifstream in(stderr_path);
  std::stringstream text;
  text << in.rdbuf();
  // A child ended by a signal has no exit status and is reported as -1, a value a normal exit (0
  // to 255) cannot produce.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST_F(ResourceCompiler, ToolFailsOnABrokenScriptWithFileAndLine) {
  std::string script =
      write("broken.rc", "STRINGTABLE\nBEGIN\n  1 \"fine\"\n  2 \"unterminated\nEND\n");
  std::string output = sysroot_.file("broken_rc.cpp");
  auto [status, message] = run_tool(
      {"compile", script, "--module", "libbroken.so", "--output", output}, sysroot_.file("stderr"));
  EXPECT_EQ(status, 1);
  // Compared whole, so the tool must print this one line and nothing else to stderr.
  EXPECT_EQ(message, script + ":4: unterminated string\n");
  // A failed compile must leave no output file behind.
  EXPECT_FALSE(std::filesystem::exists(output));
}

// No -I option is passed, so ids.h has to be found in the script's own directory.
TEST_F(ResourceCompiler, ToolCompilesAGoodScriptAndListsItsInputs) {
  write("ids.h", "#define IDS_ONE 1\n");
  std::string script = write(
      "good.rc", "#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  IDS_ONE \"a \"\"b\"\" \\\\ c\"\nEND\n");
  std::string output = sysroot_.file("good_rc.cpp");
  auto [status, message] = run_tool(
      {"compile", script, "--module", "libgood.so", "--output", output, "--depfile", output + ".d"},
      sysroot_.file("stderr"));
  ASSERT_EQ(status, 0) << message;
  std::ifstream source(output);
  std::stringstream text;
  text << source.rdbuf();
  EXPECT_NE(text.str().find("{1u, \"a \\\"b\\\" \\\\ c\"}"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("halwick_resources_table"), std::string::npos);
  std::ifstream depfile(output + ".d");
  std::stringstream deps;
  deps << depfile.rdbuf();
  // The included header must be listed in the depfile, so that a build reading it recompiles when
  // the header changes.
  EXPECT_NE(deps.str().find(sysroot_.file("ids.h")), std::string::npos) << deps.str();
}

TEST_F(ResourceCompiler, ToolCheckFailsOnMismatchedLanguages) {
  std::string script = write("half.rc",
                             "#include \"platform/window_styles.h\"\n"
                             "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
                             "STRINGTABLE\nBEGIN\n  7 \"Seven\"\nEND\n");
  // Here -I is needed: the script lies in the temporary directory, while the header it includes is
  // in the source tree.
  auto [status, message] =
      run_tool({"check", script, "-I", HALWICK_SOURCE_DIR}, sysroot_.file("stderr"));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(message, script + ":5: string 7 has no Japanese text\n");
}

}  // namespace
