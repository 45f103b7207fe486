// A fresh temporary directory for one test, made when the test starts and removed with
// everything in it when the test ends. Test code only.
#ifndef COMMON_SCRATCH_DIR_FOR_TESTS_H_
#define COMMON_SCRATCH_DIR_FOR_TESTS_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

struct ScratchDir {
  ScratchDir() {
    char pattern[] = "/tmp/quenor-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path;
};

#endif  // COMMON_SCRATCH_DIR_FOR_TESTS_H_
