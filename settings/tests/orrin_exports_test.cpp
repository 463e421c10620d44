#include <gtest/gtest.h>

#include "platform/testing/library_exports.h"

namespace {

// libOrrin's list is its version script: nothing beyond it may leak out of the library (the
// standard library's template instances did before the script), and nothing on it may be missing.
TEST(OrrinExportsTest, TheLibraryExportsExactlyItsList) {
  const std::set<std::string> listed = testing_support::version_script_names(ORRIN_MAP);
  ASSERT_GT(listed.size(), 250u);
  EXPECT_TRUE(listed.count("bmcCommand"));
  EXPECT_TRUE(listed.count("halwick_resources_table"));
  EXPECT_EQ(testing_support::defined_exports(ORRIN_FILE), listed);
}

}  // namespace
