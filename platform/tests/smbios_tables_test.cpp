// The SMBIOS structure table: parsing hand-made tables (each in a buffer of exactly its size, so
// the sanitizer sees any read past it) and reading the machine's identity from sysfs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/smbios_tables.h"
#include "platform/testing/temp_sysroot.h"

namespace smbios = platform::smbios;
using Bytes = std::vector<uint8_t>;

namespace {

// A structure: header (type, length, handle), the rest of its formatted area, its strings.
Bytes structure(uint8_t type, uint16_t handle, const Bytes& rest,
                const std::vector<std::string>& strings) {
  Bytes s = {type, static_cast<uint8_t>(4 + rest.size()), static_cast<uint8_t>(handle),
             static_cast<uint8_t>(handle >> 8)};
  s.insert(s.end(), rest.begin(), rest.end());
  for (const auto& text : strings) {
    s.insert(s.end(), text.begin(), text.end());
    s.push_back(0);
  }
  if (strings.empty()) s.push_back(0);
  s.push_back(0);
  return s;
}

// BIOS Information: vendor 1, version 2, segment, release date 3, ROM size.
Bytes bios(const std::vector<std::string>& strings, uint8_t version = 2) {
  return structure(0, 0x0000, {1, version, 0x00, 0xF0, 3, 0xFF}, strings);
}

// System Information: manufacturer 1, product 2, version 3, serial 4, UUID, wake-up, SKU, family.
Bytes system(const std::vector<std::string>& strings, uint8_t serial = 4) {
  Bytes rest = {1, 2, 3, serial};
  rest.insert(rest.end(), 16, 0xAB);
  rest.insert(rest.end(), {6, 5, 6});
  return structure(1, 0x0001, rest, strings);
}

Bytes end_of_table() { return structure(127, 0xFEFF, {}, {}); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Parses a copy of exactly the given bytes.
std::vector<smbios::Structure> parse(const Bytes& table, size_t size) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
  std::copy(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(size), exact.get());
  return smbios::parse_table(exact.get(), size);
}
std::vector<smbios::Structure> parse(const Bytes& table) { return parse(table, table.size()); }

const std::vector<std::string> kBiosStrings = {"Maker", "4.6.1234", "12/01/2026"};
const std::vector<std::string> kSystemStrings = {"Maker", "Model X", "v1", "SN0042"};

TEST(SmbiosTablesTest, NormalTableGivesItsStructuresAndIdentity) {
  const Bytes oem = structure(0x85, 0x0002, {0x01}, {});
  const Bytes table = join({bios(kBiosStrings), system(kSystemStrings), oem, end_of_table(),
                            Bytes{0x01, 0x02, 0x03}});  // bytes after the end are never structures
  const auto s = parse(table);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].type, 0);
  EXPECT_EQ(s[0].strings, kBiosStrings);
  EXPECT_EQ(s[1].handle, 0x0001);
  EXPECT_EQ(s[1].formatted.size(), 0x1Bu);
  EXPECT_TRUE(s[2].strings.empty());
  EXPECT_EQ(s[3].type, 127);

  const smbios::Identity id = smbios::identity_of(s);
  EXPECT_EQ(id.bios_version, "4.6.1234");
  EXPECT_EQ(id.product_name, "Model X");
  EXPECT_EQ(id.serial_number, "SN0042");
  // A second structure of the same type changes nothing.
  const auto twice = parse(join({bios(kBiosStrings), bios({"a", "other"}), end_of_table()}));
  EXPECT_EQ(smbios::identity_of(twice).bios_version, "4.6.1234");
}

TEST(SmbiosTablesTest, StringsThatAreNotThereAreAbsent) {
  // The serial number names string 4 of 2; the BIOS version names none (0).
  const auto s = parse(join({bios(kBiosStrings, 0), system({"Maker", "Model X"}), end_of_table()}));
  const smbios::Identity id = smbios::identity_of(s);
  EXPECT_EQ(id.bios_version, std::nullopt);
  EXPECT_EQ(id.product_name, "Model X");
  EXPECT_EQ(id.serial_number, std::nullopt);
  // A structure without any strings, and one too short to hold the field.
  const auto bare = parse(join({structure(0, 0, {1}, {}), system({}), end_of_table()}));
  ASSERT_EQ(bare.size(), 3u);
  EXPECT_EQ(bare[0].string_at(5), std::nullopt);
  EXPECT_EQ(smbios::identity_of(bare).product_name, std::nullopt);
  EXPECT_EQ(smbios::identity_of({}).bios_version, std::nullopt);
}

TEST(SmbiosTablesTest, BrokenStructuresEndTheTableBeforeThem) {
  const Bytes good = bios(kBiosStrings);
  struct Case {
    const char* name;
    Bytes table;
    size_t structures;
  };
  Bytes past_end = system(kSystemStrings);
  past_end[1] = 0xF0;  // a formatted area longer than what is left
  Bytes too_short = system(kSystemStrings);
  too_short[1] = 3;  // shorter than its own header
  Bytes unterminated = system(kSystemStrings);
  unterminated.pop_back();  // the strings never end with two NULs
  const std::vector<Case> cases = {
      {"length past the end", join({good, past_end}), 1},
      {"length below the header", join({good, too_short, end_of_table()}), 1},
      {"strings running off the end", join({good, unterminated}), 1},
      {"end-of-table missing", join({good, system(kSystemStrings)}), 2},
      {"half a header", join({good, Bytes{0x01, 0x1B}}), 1},
      {"empty", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.table).size(), c.structures);
  }
  EXPECT_TRUE(smbios::parse_table(nullptr, 10).empty());
}

TEST(SmbiosTablesTest, EveryCutOfATableGivesTheStructuresThatFitWhole) {
  const Bytes first = bios(kBiosStrings);
  const Bytes second = system(kSystemStrings);
  const Bytes table = join({first, second, end_of_table()});
  for (size_t size = 0; size <= table.size(); ++size) {
    SCOPED_TRACE(size);
    const size_t whole =
        (size >= first.size()) + (size >= first.size() + second.size()) + (size == table.size());
    EXPECT_EQ(parse(table, size).size(), whole);
  }
}

class SysfsTest : public ::testing::Test {
 protected:
  SysfsTest() { smbios::set_sysfs_root(root_.file("sys")); }
  ~SysfsTest() override { smbios::set_sysfs_root({}); }

  void write(const std::string& relative, const std::string& data) {
    const std::filesystem::path path = root_.file("sys/" + relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }

  testing_support::TempSysroot root_;
};

TEST_F(SysfsTest, IdentityComesFromTheTableElseFromTheIdFiles) {
  EXPECT_EQ(smbios::read_identity(), std::nullopt);

  write("class/dmi/id/bios_version", "1.0.7\n");
  write("class/dmi/id/product_name", "Model Y\n");
  auto id = smbios::read_identity();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->bios_version, "1.0.7");
  EXPECT_EQ(id->product_name, "Model Y");
  EXPECT_EQ(id->serial_number, std::nullopt);  // product_serial is root's alone

  const Bytes table = join({bios(kBiosStrings), system(kSystemStrings), end_of_table()});
  write("firmware/dmi/tables/DMI", std::string(table.begin(), table.end()));
  id = smbios::read_identity();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->bios_version, "4.6.1234");
  EXPECT_EQ(id->product_name, "Model X");
  EXPECT_EQ(id->serial_number, "SN0042");
}

}  // namespace
