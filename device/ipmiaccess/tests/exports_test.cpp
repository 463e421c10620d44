/*
 * Compares three libraries' export names with exact sets, once as their version scripts list them
 * and once as read from the library files, so a change to the public functions has to be made here
 * too.
 */
#include <gtest/gtest.h>

#include "platform/testing/library_exports.h"

namespace {

using testing_support::defined_exports;
using testing_support::version_script_names;

TEST(DeviceExportsTest, EachLibraryExportsExactlyItsFunctions) {
  // Equality of sets ignores order but fails on a missing name as well as on an extra one.
  const std::set<std::string> brastow = {
      "bmc_Access2",     "createParameter",     "executionIpmiCommand", "getFtLedInfo",
      "getInstanceName", "ipmbAccess_ClearMsg", "ipmbAccess_ReadMsg",   "ipmbAccess_SendMsg",
      "ipmiAccess",      "msIpmiAccess",        "searchMSIpmiDriver",   "smbiosAccess"};
  const std::set<std::string> quillon = {"getBiosVersion", "getOsVersion", "getProductName",
                                         "getSerialNumber"};
  const std::set<std::string> setup = {"CheckWDTDriver", "HexStrToLong"};
  EXPECT_EQ(version_script_names(BRASTOW_MAP), brastow);
  EXPECT_EQ(version_script_names(QUILLON_MAP), quillon);
  EXPECT_EQ(version_script_names(SETUP_MAP), setup);
  EXPECT_EQ(defined_exports(BRASTOW_FILE), brastow);
  EXPECT_EQ(defined_exports(QUILLON_FILE), quillon);
  EXPECT_EQ(defined_exports(SETUP_FILE), setup);
}

}  // namespace
