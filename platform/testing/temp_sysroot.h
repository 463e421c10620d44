#pragma once
#include <string>

namespace testing_support {

// A fresh sysroot folder for one test: HALWICK_SYSROOT points at it while the object lives,
// and the folder is removed afterwards.
class TempSysroot {
 public:
  TempSysroot();
  ~TempSysroot();
  TempSysroot(const TempSysroot&) = delete;
  TempSysroot& operator=(const TempSysroot&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
  std::string previous_;
  bool had_previous_ = false;
};

}  // namespace testing_support
