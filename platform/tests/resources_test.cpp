// Module loading and resources: the configuration library's texts through the loader in both
// languages, LoadString's limits, the program's own template, picture and version data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/resources/orrin_lib_ids.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/window_styles.h"

namespace {

using platform::resources::ControlKind;
using platform::resources::Language;

// Names the same module as "OrrinResTest.dll"; the tests load it under both names and expect the
// same texts and the same handle.
constexpr const char* kLibrary = "libOrrinResTest.so";

class Resources : public ::testing::Test {
 protected:
  // A forced language outlives the call that set it, so it is dropped here. Otherwise a test that
  // forces none would run in whatever language the one before it left behind.
  void TearDown() override { platform::force_ui_language(std::nullopt); }
  testing_support::TempSysroot sysroot_;
};

TEST_F(Resources, LibraryTextsLoadByNameInBothLanguages) {
  struct Case {
    Language language;
    uint32_t id;
    const char* text;
  } cases[] = {
      {Language::English, IDS_NAME_DELAY_TIME, "Delay Time"},
      {Language::English, IDS_NAME_DNS_SERVER_ADDRESS, "DNS Server Address"},
      {Language::English, IDS_FMT_DIGIT_RANGE, "%s must be specified with digit.(%d-%d)"},
      {Language::English, IDS_FMT_ASCII_NO_SPACE_QUOTE_AMP,
       "%s must be specified with ASCII characters, except for \" (space)\", \"\"(quotation "
       "mark)\", \"&\", \"?\" "
       ",\"=\", \"#\" and \"\\(backslash)\"."},
      {Language::English, IDS_MSG_MAIL_TO_REQUIRED,
       "Mail Alert is \"Enable\". Please set \"To\" address at least one."},
      {Language::Japanese, IDS_NAME_DELAY_TIME, "遅延時間"},
      {Language::Japanese, IDS_FMT_SAME_VALUE, "%sと%sに同じ値は設定できません。"},
      {Language::Japanese, IDS_NAME_FROM, "From"},
  };
  // Both spellings of the library's name run through the whole table, so a text that loads under
  // one name and not under the other shows up with that name in the failure.
  for (const char* name : {kLibrary, "OrrinResTest.dll"}) {
    platform::ScopedLibrary library(name);
    ASSERT_TRUE(library) << name;
    for (const Case& c : cases) {
      // load_string takes no language argument; the language in force at the moment of the call
      // picks the text. One open module therefore serves English and Japanese rows in turn without
      // being loaded again.
      platform::force_ui_language(c.language);
      char buffer[255];
      // The returned length counts bytes without the terminator: "遅延時間" gives 12, not 4. The
      // buffer is larger than the longest text in the table, so nothing is cut here.
      int length = platform::load_string(library.get(), c.id, buffer, sizeof buffer);
      EXPECT_STREQ(buffer, c.text) << name << " id " << c.id;
      EXPECT_EQ(length, static_cast<int>(std::strlen(c.text)));
    }
  }
}

TEST_F(Resources, LoadStringCutsAtCharacterBoundaryAndAlwaysTerminates) {
  platform::force_ui_language(Language::Japanese);
  platform::ScopedLibrary library(kLibrary);
  ASSERT_TRUE(library);
  // "遅延時間": four characters of three bytes each.
  struct Case {
    // The size includes the terminator. 13 holds all 12 bytes and the NUL; 12 leaves 11 bytes for
    // text, where only three whole characters (9 bytes) fit; 3 leaves 2 bytes, too few for one
    // character, so the result is 0 and an empty text.
    int size;
    int copied;
    const char* text;
  } cases[] = {
      {13, 12, "遅延時間"}, {12, 9, "遅延時"}, {11, 9, "遅延時"}, {10, 9, "遅延時"},
      {4, 3, "遅"},         {3, 0, ""},        {1, 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[16];
    // Filled with a non-zero byte so that a forgotten terminator cannot be hidden by a zero that
    // was already there.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(platform::load_string(library.get(), IDS_NAME_DELAY_TIME, buffer, c.size), c.copied)
        << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
  }
  // With size 0 there is no room even for the terminator, so nothing may be written: the old
  // content has to survive and the result is 0.
  char untouched[4] = "abc";
  EXPECT_EQ(platform::load_string(library.get(), IDS_NAME_DELAY_TIME, untouched, 0), 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(Resources, UnknownIdGivesEmptyText) {
  platform::ScopedLibrary library(kLibrary);
  ASSERT_TRUE(library);
  // The old content proves that an unknown id clears the buffer, where size 0 in the test above
  // leaves it alone. The overload without a buffer answers the same id with an empty string.
  char buffer[8] = "stale";
  EXPECT_EQ(platform::load_string(library.get(), 1014, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(platform::load_string(library.get(), 1014), "");
}

// A refused load is reported as a null handle, for names in either style and for an empty name.
TEST_F(Resources, LibrariesThatCannotServeResourcesDoNotLoad) {
  EXPECT_EQ(platform::load_library("libNoSuchModule.so"), nullptr);
  EXPECT_EQ(platform::load_library("NoSuchModule.dll"), nullptr);
  EXPECT_EQ(platform::load_library("libhwres_no_tables.so"), nullptr);
  EXPECT_EQ(platform::load_library(""), nullptr);
}

TEST_F(Resources, LoadingTwiceSharesTheModuleUntilTheLastFree) {
  platform::ModuleHandle first = platform::load_library(kLibrary);
  platform::ModuleHandle second = platform::load_library("OrrinResTest.dll");
  ASSERT_NE(first, nullptr);
  // Equal handles show that loads are counted for the module and not for the name it was asked by.
  EXPECT_EQ(first, second);
  platform::free_library(first);
  platform::force_ui_language(Language::English);
  // One of the two loads is still open, so the first free must leave the texts readable through
  // the second handle.
  EXPECT_EQ(platform::load_string(second, IDS_NAME_PORT), "Port");
  platform::free_library(second);
  // After the last free the module has to load again from the start and serve its texts as before.
  platform::ScopedLibrary again(kLibrary);
  EXPECT_EQ(platform::load_string(again.get(), IDS_NAME_PORT), "Port");
}

TEST_F(Resources, ProgramTemplateFollowsTheLanguage) {
  // The handle is fetched once and used for both languages; the choice of template happens in each
  // find_dialog call. Id 100 thus gives a 427 by 290 dialog in English and a 415 by 363 one in
  // Japanese.
  platform::ModuleHandle program = platform::program_module();
  platform::force_ui_language(Language::English);
  const auto* english = platform::find_dialog(program, 100);
  ASSERT_NE(english, nullptr);
  EXPECT_STREQ(english->caption, "Sample");
  EXPECT_EQ(english->cx, 427);
  EXPECT_EQ(english->cy, 290);
  EXPECT_STREQ(english->font_face, "MS Shell Dlg");
  EXPECT_EQ(english->font_size, 8);
  // The style is compared whole, so an extra bit fails the test as much as a missing one.
  // DS_SETFONT belongs to a template that names its font, as the two checks above show this one
  // does.
  EXPECT_EQ(english->style, uint32_t(DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX |
                                     WS_CAPTION | DS_SETFONT));
  EXPECT_EQ(platform::load_string(program, 145), "%d of %d users");

  platform::force_ui_language(Language::Japanese);
  const auto* japanese = platform::find_dialog(program, 100);
  ASSERT_NE(japanese, nullptr);
  EXPECT_STREQ(japanese->caption, "サンプル");
  EXPECT_EQ(japanese->cx, 415);
  EXPECT_EQ(japanese->cy, 363);
  // Index 6 is the last control; in the English template that place holds the IDCANCEL button.
  EXPECT_STREQ(japanese->controls[6].text, "キャンセル");
  EXPECT_EQ(platform::find_dialog(program, 101), nullptr);
}

TEST_F(Resources, ControlsCarryTheirKindsDefaultsAndWrittenStyles) {
  platform::force_ui_language(Language::English);
  const auto* dialog = platform::find_dialog(platform::program_module(), 100);
  ASSERT_NE(dialog, nullptr);
  // Stops the test before the loop below could index past the end of the control array.
  ASSERT_EQ(dialog->control_count, 7u);
  // The bits shared by the visible controls. The bitmap control 1004 is written without
  // WS_VISIBLE, so its row starts from WS_CHILD alone.
  const uint32_t shown = WS_CHILD | WS_VISIBLE;
  struct Expected {
    ControlKind kind;
    int32_t id;
    // Empty for kinds that imply their window class; the rows of the general kind Control name
    // theirs.
    const char* class_name;
    uint32_t style;
  } expected[] = {
      {ControlKind::LText, IDC_STATIC, "", shown | WS_GROUP | SS_LEFT},
      {ControlKind::EditText, 1001, "",
       shown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER},
      {ControlKind::ComboBox, 1002, "", shown | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL},
      {ControlKind::Control, 1003, "SysTreeView32",
       shown | TVS_HASBUTTONS | TVS_LINESATROOT | WS_BORDER},
      {ControlKind::Control, 1004, "Static", WS_CHILD | SS_BITMAP},
      {ControlKind::DefPushButton, IDOK, "", shown | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {ControlKind::PushButton, IDCANCEL, "", shown | WS_TABSTOP | BS_PUSHBUTTON},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& c = dialog->controls[i];
    EXPECT_EQ(c.kind, expected[i].kind) << i;
    EXPECT_EQ(c.id, expected[i].id) << i;
    EXPECT_STREQ(c.class_name, expected[i].class_name) << i;
    EXPECT_EQ(c.style, expected[i].style) << i;
  }
  // Index 4 is the bitmap control 1004. Its image_id, 102, is the id under which the next test
  // finds the picture in the program.
  const auto& logo = dialog->controls[4];
  EXPECT_EQ(logo.image_id, 102);
  EXPECT_EQ(logo.x, 300);
  EXPECT_EQ(logo.cx, 100);
}

TEST_F(Resources, PicturesAndVersionDataComeWithTheModule) {
  platform::ModuleHandle program = platform::program_module();
  const auto* logo = platform::find_image(program, 102, false);
  ASSERT_NE(logo, nullptr);
  std::ifstream file(HALWICK_RESOURCE_FIXTURES "/logo.bmp", std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as empty; stopping here tells that apart from a picture
  // with the wrong bytes.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(std::vector<unsigned char>(logo->data, logo->data + logo->size), bytes);
  // The last argument takes part in the lookup: the same id with true finds nothing.
  EXPECT_EQ(platform::find_image(program, 102, true), nullptr);

  const auto* version = platform::module_version(program);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(version->file_version, version->file_version + 4),
            (std::vector<uint16_t>{2, 4, 0, 17}));
  EXPECT_EQ(platform::module_version_string(program, "FileVersion"), "2.4.0.17");
  EXPECT_EQ(platform::module_version_string(program, "ProductName"), "Halwick");
  EXPECT_EQ(platform::module_version_string(program, "Comments"), "");

  platform::ScopedLibrary library(kLibrary);
  // A module may load and serve texts without having version data; the answer is then null, so
  // callers have to check it.
  EXPECT_EQ(platform::module_version(library.get()), nullptr);
}

}  // namespace
