// Each test gets a state folder and a settings folder of its own, made fresh and removed at
// its end, so that a journal or a setting one test leaves never reaches another.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vel::test {

class PrivateStateFolder : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-state-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
      folder_ = pattern;
      ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    }
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
    folder_.clear();
  }

 private:
  std::string folder_;
};

// Registers the listener from a static initializer of the test program.
inline bool RegisterPrivateStateFolder() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateStateFolder);
  return true;
}

}  // namespace vel::test
