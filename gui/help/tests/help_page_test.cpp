// The program's help: how a template's controls become the rows of a topic, how the prose names
// the program's buttons, and what the help built from the program's own script says.
#include "gui/help/help_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/files.h"
#include "platform/testing/temp_sysroot.h"

namespace {

// A script with the main dialog's buttons, one page (template 1, tree node 110) and the
// strings 110 and 900, in both languages.
std::string Script(const std::string& english, const std::string& japanese) {
  // Builds one language's block: dialog 100 with only the Apply button, dialog 1 with the case's
  // controls, then the two strings. The controls are followed directly by END, so the text passed
  // in must end with a line break or the last control would run into END.
  auto language = [](const char* name, const char* apply, const char* node, const char* note,
                     const std::string& controls) {
    return std::string("LANGUAGE ") + name +
           "\n100 DIALOGEX 0, 0, 463, 290\nBEGIN\n  PUSHBUTTON \"" + apply +
           "\", 1003, 303, 273, 48, 14\nEND\n1 DIALOGEX 0, 0, 275, 300\nBEGIN\n" + controls +
           "END\nSTRINGTABLE\nBEGIN\n  110 \"" + node + "\"\n  900 \"" + note + "\"\nEND\n";
  };
  // The include is written relative to the source root, which is why Pages gives
  // HALWICK_SOURCE_DIR to the parser. The same dialog and string ids appear under both LANGUAGE
  // lines, so only the language tells the two sets apart.
  return "#include \"platform/window_styles.h\"\n" +
         language("LANG_ENGLISH, SUBLANG_ENGLISH_US", "Apply", "Page",
                  "*The connection to the BMC may fail.", english) +
         language("LANG_JAPANESE, SUBLANG_DEFAULT", "適用", "ページ",
                  "*BMCとの接続が失敗する可能性があります。", japanese);
}

class HelpPage : public ::testing::Test {
 protected:
  // The help pages (English, Japanese) of the page with these controls and topic lines.
  std::pair<std::string, std::string> Pages(const std::string& english, const std::string& japanese,
                                            const std::string& topic) {
    const std::string script = Write("script.rc", Script(english, japanese));
    // The "page 1 110" line comes before the case's lines, so they apply to that page. The closing
    // line break is added here because the cases leave it off.
    const std::string topics =
        Write("topics.txt", "title.en Help\ntitle.ja ヘルプ\npage 1 110\n" + topic + "\n");
    help::Help help;
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a pair. Exceptions from help::page pass through to the caller, which
    // the EXPECT_THROW further down depends on.
    EXPECT_TRUE(help::read_topics(topics, help));
    const rc::Script parsed = rc::parse_script(script, {HALWICK_SOURCE_DIR});
    // The order is fixed by kLanguages: entry 0 is English and entry 1 is Japanese, and the
    // callers unpack the pair in that order.
    return {help::page(help, parsed, help::kLanguages[0]),
            help::page(help, parsed, help::kLanguages[1])};
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = sysroot_.file(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to a reader. Opening truncates, so a later case in the same test replaces
    // the files of the one before. Binary mode keeps the line breaks and UTF-8 bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // gtest makes a new fixture for each test, so tests do not share these files, but the cases
  // looped over inside one test do.
  testing_support::TempSysroot sysroot_;
};

TEST_F(HelpPage, EachInputOfATemplateGetsARowNamedAsThePageShowsIt) {
  // The expected rows are searched for as substrings, so a row may stop after its name cell when
  // the value cell is not under test, as the grid case does.
  struct Case {
    const char* what;
    std::string english, japanese;
    const char* topic;
    std::vector<std::string> english_rows, japanese_rows;
  };
  // The tops are 76, 77 and 75, so the controls form one line although no two are equal. The
  // "[Required]" text becomes a mark on the row's name. The Japanese case uses these same English
  // controls and still expects 必須, so the mark's word comes from the help's own words and not from
  // the template.
  const std::string to1 =
      "  AUTOCHECKBOX \"To:1\", 10, 16, 76, 50, 10\n"
      "  LTEXT \"[Required]\", 11, 80, 77, 38, 8\n"
      "  EDITTEXT 12, 120, 75, 140, 12\n";
  // Control 14 is empty in the template, so the "(least - 600)" expected in the row can only come
  // from the topic's range line for control 14. The label at x 16 names the row, and the check box
  // at x 95 on the same line becomes an option in its value cell.
  auto delay = [](const char* label, const char* random) {
    return std::string("  LTEXT \"") + label + "\", 10, 16, 79, 38, 8\n" +
           "  LTEXT \"[Required]\", 11, 55, 79, 36, 8\n  AUTOCHECKBOX \"" + random +
           "\", 12, 95, 78, 40, 10\n  EDITTEXT 13, 140, 77, 25, 12\n"
           "  LTEXT \"\", 14, 205, 79, 60, 8\n";
  };
  // The same label text appears twice, at y 24 inside the box spanning 12 to 52 and at y 74 inside
  // the one spanning 60 to 100. Without the group's caption the two rows would have the same name.
  auto ports = [](const char* plain, const char* encrypted, const char* label) {
    return std::string("  GROUPBOX \"") + plain + "\", 10, 12, 10, 251, 40\n  LTEXT \"" + label +
           "\", 11, 20, 24, 58, 8\n  EDITTEXT 12, 120, 22, 40, 12\n  GROUPBOX \"" + encrypted +
           "\", 13, 12, 60, 251, 40\n  LTEXT \"" + label +
           "\", 14, 20, 74, 58, 8\n  EDITTEXT 15, 120, 72, 40, 12\n";
  };
  // Statistics: the labels of each column come first, then its values.
  auto statistics = [](const char* power, const char* cpu, const char* current,
                       const char* average) {
    std::string controls;
    // Ids run on through both groups: 10 to 14 for the first (box, two labels, two values) and 15
    // to 19 for the second, so no control shares an id.
    int id = 10;
    for (const auto& [group, x] : {std::pair{power, 10}, std::pair{cpu, 96}}) {
      controls += std::string("  GROUPBOX \"") + group + "\", " + std::to_string(id++) + ", " +
                  std::to_string(x) + ", 122, 83, 105\n";
      for (const auto& [label, y] : {std::pair{current, 136}, std::pair{average, 181}}) {
        controls += std::string("  LTEXT \"") + label + "\", " + std::to_string(id++) + ", " +
                    std::to_string(x + 4) + ", " + std::to_string(y) + ", 32, 8\n";
      }
      // Values sit one unit above their labels: 135 beside 136, and 180 beside 181. In script
      // order the first value follows the "Average" label, so pairing by order would name it
      // wrongly; position must decide. Both groups use the same heights, so a value must also stay
      // with its own group: x 47 belongs to the box at 10, and x 133 to the box at 96.
      for (const int y : {135, 180}) {
        controls += "  RTEXT \"\", " + std::to_string(id++) + ", " + std::to_string(x + 37) + ", " +
                    std::to_string(y) + ", 28, 10, SS_SUNKEN\n";
      }
    }
    return controls;
  };
  // The label is two lines high, 24 units against the input's 12, and both start at y 31. The
  // doubled backslash in the cases puts the script's own \n escape into the file, not a real line
  // break.
  auto wrapped = [](const char* label) {
    return std::string("  LTEXT \"") + label + "\", 10, 16, 31, 62, 24\n" +
           "  EDITTEXT 11, 120, 31, 24, 12\n";
  };
  // A "-" as the topic's text is filler; no expected row here reads it.
  const Case cases[] = {
      {"an input after a check box belongs to the box's row",
       to1,
       to1,
       "en -\nja -",
       {"<tr><td>To:1 (required)</td><td>check box: on or off / entry</td></tr>"},
       {"<tr><td>To:1 (必須)</td><td>チェックボックス: オンまたはオフ / 入力</td></tr>"}},
      {"a check box beside a label is an option of the label's row",
       delay("Delay Time", "Random"),
       delay("遅延時間", "ランダム"),
       "range.en 14 (least - 600)\nrange.ja 14 (最小値 - 600)\nen -\nja -",
       {"<tr><td>Delay Time (required)</td><td>Random (check box: on or off) / entry / (least "
        "- 600)</td></tr>"},
       {"<tr><td>遅延時間 (必須)</td><td>ランダム (チェックボックス: オンまたはオフ) / 入力 / "
        "(最小値 - 600)</td></tr>"}},
      {"a label that two group boxes repeat gives a row in each, named with its group",
       ports("Port(No Encryption)", "Port(Encryption)", "Remote CD/DVD"),
       ports("ポート(暗号化なし)", "ポート(暗号化)", "リモートCD/DVD"),
       "en -\nja -",
       {"<tr><td>Port(No Encryption): Remote CD/DVD</td><td>entry</td></tr>",
        "<tr><td>Port(Encryption): Remote CD/DVD</td><td>entry</td></tr>"},
       {"<tr><td>ポート(暗号化なし)：リモートCD/DVD</td><td>入力</td></tr>",
        "<tr><td>ポート(暗号化)：リモートCD/DVD</td><td>入力</td></tr>"}},
      {"each value of a grid takes the label on its line",
       statistics("Power Consumption", "CPU Throttling", "Current", "Average"),
       statistics("消費電力", "CPUスロットリング", "現在値", "平均値"),
       "en -\nja -",
       {"<tr><td>Power Consumption: Current</td>", "<tr><td>Power Consumption: Average</td>",
        "<tr><td>CPU Throttling: Current</td>", "<tr><td>CPU Throttling: Average</td>"},
       {"<tr><td>消費電力：現在値</td>", "<tr><td>消費電力：平均値</td>",
        "<tr><td>CPUスロットリング：現在値</td>", "<tr><td>CPUスロットリング：平均値</td>"}},
      {"a line break is a blank between English words and nothing between Japanese ones",
       wrapped("Waiting time for SMTP\\nserver's response"),
       wrapped("SMTPサーバの\\n応答待ち時間"),
       "en -\nja -",
       {"<tr><td>Waiting time for SMTP server's response</td>"},
       {"<tr><td>SMTPサーバの応答待ち時間</td>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [english, japanese] = Pages(c.english, c.japanese, c.topic);
    // EXPECT lets the loop go on, so one run reports every missing row of the case together with
    // the page it was sought in.
    for (const std::string& row : c.english_rows)
      EXPECT_NE(english.find(row), std::string::npos) << row << "\n" << english;
    for (const std::string& row : c.japanese_rows)
      EXPECT_NE(japanese.find(row), std::string::npos) << row << "\n" << japanese;
  }
}

// The prose and the lists of the help read as the page of each language shows them: a button
// in its own words, a note as the page puts it in when it opens, a list with the language's
// separator.
TEST_F(HelpPage, TextsComeFromTheLanguagesOwnResources) {
  // The template's note differs from string 900, which the "shown 10 900" line puts in its place.
  // Finding the BMC wording below therefore proves the replacement took place. The leading "*" is
  // in both texts but not in the expected list item.
  const std::string english =
      "  LTEXT \"*The connection to the MERIDEX Engine may fail.\", 10, 5, 5, 265, 16\n"
      "  PUSHBUTTON \"Edit\", 11, 200, 30, 32, 12\n"
      "  PUSHBUTTON \"Delete\", 12, 234, 30, 32, 12\n";
  const std::string japanese =
      "  LTEXT \"*MERIDEX Engineとの接続が失敗する可能性があります。\", 10, 5, 5, 265, 16\n"
      "  PUSHBUTTON \"編集\", 11, 200, 30, 32, 12\n"
      "  PUSHBUTTON \"削除\", 12, 234, 30, 32, 12\n";
  // Names in braces are the English texts in both languages: {Edit} in the Japanese line must come
  // out as 編集. {Apply} is not on this page; it is found on the button of dialog 100. The square
  // brackets in the Japanese prose are plain text and stay.
  const auto [en, ja] =
      Pages(english, japanese,
            "shown 10 900\n"
            "en {Edit} opens a record; {Delete} empties it; {Apply} writes.\n"
            "ja [{Edit}] は開き、[{Delete}] は削除し、[{Apply}] は書き込みます。");
  EXPECT_NE(en.find("<p>Edit opens a record; Delete empties it; Apply writes.</p>"),
            std::string::npos);
  EXPECT_NE(ja.find("<p>[編集] は開き、[削除] は削除し、[適用] は書き込みます。</p>"),
            std::string::npos)
      << ja;
  // Only the page's own buttons are listed, in script order, so Apply is missing although the
  // prose names it.
  EXPECT_NE(en.find("<p>Buttons: Edit, Delete</p>"), std::string::npos);
  EXPECT_NE(ja.find("<p>ボタン: 編集、削除</p>"), std::string::npos);
  EXPECT_NE(en.find("<li>The connection to the BMC may fail.</li>"), std::string::npos);
  EXPECT_NE(ja.find("<li>BMCとの接続が失敗する可能性があります。</li>"), std::string::npos);
  // Searched over the whole page: the template's wording must be replaced, not shown beside the
  // new one.
  EXPECT_EQ(en.find("MERIDEX"), std::string::npos);
  EXPECT_EQ(ja.find("MERIDEX"), std::string::npos);

  // A name that no control or string shows stops the build of the help.
  EXPECT_THROW(Pages(english, japanese, "en {Remove} empties it.\nja [{Remove}]"),
               std::runtime_error);
}

// The help built from the program's script and topics.
class ProgramHelp : public ::testing::Test {
 protected:
  // Reads a finished page from HALWICK_HELP_DIR, so the help must be built before these tests run.
  // A failed read is reported here and yields whatever was read, usually nothing, to the caller.
  static std::string Read(const char* code) {
    std::string html;
    EXPECT_TRUE(platform::files::read_file(
        std::string(HALWICK_HELP_DIR) + "/" + code + "/ORRIN.html", html));
    return html;
  }

  // The topic of a template, from its heading to its end.
  static std::string Section(const std::string& html, int tmpl) {
    // The closing quote keeps one id from matching a longer one that starts the same: page1100
    // does not find page11000.
    const std::string start = "<section id=\"page" + std::to_string(tmpl) + "\">";
    const size_t from = html.find(start);
    if (from == std::string::npos) return {};
    return html.substr(from, html.find("</section>", from) - from);
  }

  // The order matters: &amp; comes last. Taken first, "&amp;lt;" would turn into "&lt;" and then
  // "<", while the right result is "&lt;".
  static std::string Unescaped(std::string text) {
    for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                    {"&#39;", "'"},
                                    {"&lt;", "<"},
                                    {"&gt;", ">"},
                                    {"&amp;", "&"}}) {
      // Each replacement is shorter than its entity, so the repeated search from the start comes
      // to an end.
      for (size_t at; (at = text.find(entity)) != std::string::npos;) {
        text.replace(at, entity.size(), c);
      }
    }
    return text;
  }

  static rc::Script Program() {
    return rc::parse_script(std::string(HALWICK_SOURCE_DIR) + "/gui/resources/orrin.rc",
                            {HALWICK_SOURCE_DIR});
  }
};

// "[X]" in the prose names a button or text that the program shows in that language.
TEST_F(ProgramHelp, BracketedNamesInTheProseAreTheLanguagesOwnTexts) {
  const rc::Script script = Program();
  for (const help::Words& words : help::kLanguages) {
    std::set<std::string> texts;
    // at() throws when the script has no resources for the language, which fails the test rather
    // than leaving nothing to compare with.
    const rc::LanguageResources& resources = script.languages.at(words.language);
    for (const auto& [id, dialog] : resources.dialogs) {
      for (const rc::Control& c : dialog.controls) texts.insert(c.text);
    }
    for (const auto& [id, string] : resources.strings) texts.insert(string.text);
    const std::string html = Read(words.code);
    // Matches only paragraphs with no tag inside, since the text may not contain "<".
    static const std::regex paragraph("<p>([^<]*)</p>");
    static const std::regex bracketed(R"(\[([^\]]+)\])");
    int named = 0;
    for (auto p = std::sregex_iterator(html.begin(), html.end(), paragraph);
         p != std::sregex_iterator(); ++p) {
      // The entities are undone first because the resource texts are unescaped. The result needs a
      // name: the inner iterator points into this string, and a temporary would be gone while it
      // is still in use.
      const std::string prose = Unescaped((*p)[1]);
      for (auto b = std::sregex_iterator(prose.begin(), prose.end(), bracketed);
           b != std::sregex_iterator(); ++b, ++named) {
        EXPECT_TRUE(texts.contains((*b)[1])) << words.code << ": [" << (*b)[1] << "] in " << prose;
      }
    }
    // Guards against passing with nothing checked: if the patterns stopped matching, the loops
    // above would never reach their EXPECT. At least 31 names must be found in the Japanese page.
    if (std::string(words.code) == "ja") {
      EXPECT_GT(named, 30);
    }
  }
}

// Japanese runs its words together and separates the items of a list with "、".
TEST_F(ProgramHelp, JapaneseHasNoBlankOrCommaBetweenItsWords) {
  const std::string html = Read("ja");
  // Text is handled as bytes. In UTF-8 a set high bit marks part of a non-ASCII character, so
  // testing one neighbouring byte is enough. The bounds check is needed for at + 2 below, which
  // can equal the size.
  auto wide = [&](size_t at) {
    return at < html.size() && (static_cast<unsigned char>(html[at]) & 0x80) != 0;
  };
  // Starts at 1 and stops one short of the end so that both neighbours exist.
  for (size_t at = 1; at + 1 < html.size(); ++at) {
    // A blank counts only between two non-ASCII characters, so one next to a Latin word or a digit
    // is allowed.
    const bool blank = html[at] == ' ' && wide(at - 1) && wide(at + 1);
    // For a comma one non-ASCII side is enough: "編集, 削除" fails, while "Edit, Delete" passes.
    const bool comma = html.compare(at, 2, ", ") == 0 && (wide(at - 1) || wide(at + 2));
    // Shows 60 bytes starting 30 before the fault; near the start it begins at 0, since the
    // unsigned subtraction would wrap.
    EXPECT_FALSE(blank || comma) << html.substr(at > 30 ? at - 30 : 0, 60);
  }
}

// What the topics say of particular pages, as a default installation shows them.
TEST_F(ProgramHelp, TopicsSayWhatThePagesDo) {
  // Both lists are searched for only in the section of the given template, and in the HTML as
  // written, so quotes in the expected text appear as &quot;.
  struct Case {
    const char* code;
    int tmpl;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      // The range applies to the fixed delay; with Random the BMC picks the delay.
      {"en",
       803,
       {"<tr><td>Delay Time (required)</td><td>Random (check box: on or off) / entry / (the "
        "machine's least delay - 600)</td></tr>",
        "otherwise it waits the Delay Time, from the machine's least delay to 600 seconds"},
       {"random delay from"}},
      {"ja",
       803,
       {"<tr><td>遅延時間 (必須)</td><td>ランダム (チェックボックス: オンまたはオフ) / 入力 / "
        "(装置の最小値 - 600)</td></tr>"},
       {"ランダム遅延は"}},
      // The page shows the machine's range in place of the template's.
      {"en",
       12002,
       {"<tr><td>Power Threshold(Pa) (required)</td><td>entry / (the machine's minimum power "
        "consumption - 65535)</td></tr>"},
       {"(0 - 65535)"}},
      {"ja", 12002, {"(装置の最小消費電力 - 65535)"}, {"(0 - 65535)"}},
      // Apply waits once, then is refused.
      {"en",
       400,
       {"Apply waits 5 seconds and looks once more",
        "Apply is refused with &quot;Other software is changing System BIOS Configuration. "
        "Please wait a minute.&quot;"},
       {"makes Apply wait"}},
      {"ja",
       400,
       {"5 秒待ってもう一度確認し", "しばらくお待ちください。」と表示して適用しません"},
       {}},
      {"en",
       11000,
       {"<li>If change the settings on this screen, the connection to the BMC may be fail.</li>"},
       {"MERIDEX"}},
      {"en",
       11001,
       {"<li>If change the settings on this screen, the connection to the BMC may be fail.</li>"},
       {"MERIDEX"}},
      {"ja", 11001, {"<li>この画面の設定を変更すると、BMCとの接続が"}, {"MERIDEX"}},
      {"en",
       703,
       {"<tr><td>To:1 (required)</td><td>check box: on or off / entry</td></tr>",
        "<tr><td>To:3 (required)</td><td>check box: on or off / entry</td></tr>"},
       {}},
      {"en",
       704,
       {"<tr><td>Alert Receiver 1 IP Address (required)</td><td>check box: on or off / "
        "entry</td></tr>"},
       {}},
      {"en",
       604,
       {"<tr><td>Domain Controller Server Address3 (required)</td><td>check box: on or off / "
        "entry</td></tr>"},
       {}},
      {"en",
       802,
       {"<tr><td>Port(No Encryption): Remote CD/DVD (required)</td>",
        "<tr><td>Port(Encryption): Remote CD/DVD (required)</td>"},
       {}},
      {"en",
       300,
       {"<tr><td>Power Consumption: Average</td>", "<tr><td>CPU Throttling: Average</td>",
        "<tr><td>Memory Throttling: Average</td>", "<tr><td>Memory Throttling: Current</td>"},
       {}},
      {"ja", 703, {"<tr><td>SMTPサーバの応答待ち時間 (必須)</td>"}, {}},
      {"ja", 801, {"[設定の初期化] は", "[リセット] は", "[SELのクリア] は"}, {}},
      {"ja", 600, {"[編集] は", "[削除] は"}, {}},
  };
  const std::string english = Read("en"), japanese = Read("ja");
  EXPECT_EQ(english.find("MERIDEX"), std::string::npos);
  EXPECT_EQ(japanese.find("MERIDEX"), std::string::npos);
  for (const Case& c : cases) {
    const std::string section = Section(std::string(c.code) == "en" ? english : japanese, c.tmpl);
    // Must stop the test: in an empty section every absent text would count as rightly missing.
    ASSERT_FALSE(section.empty()) << c.code << " " << c.tmpl;
    for (const std::string& text : c.present) {
      EXPECT_NE(section.find(text), std::string::npos) << c.code << " " << c.tmpl << ": " << text;
    }
    for (const std::string& text : c.absent) {
      EXPECT_EQ(section.find(text), std::string::npos) << c.code << " " << c.tmpl << ": " << text;
    }
  }
}

}  // namespace
