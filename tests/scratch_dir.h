// A fresh temporary directory for one test, made when the test starts and removed with
// everything in it when the test ends. Test code only.
#ifndef TESTS_SCRATCH_DIR_H_
#define TESTS_SCRATCH_DIR_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

// The path has "/" between its parts on every system, so tests can append "/" and names.
struct ScratchDir {
  ScratchDir() {
    std::error_code err;
    std::filesystem::path base = std::filesystem::temp_directory_path(err);
    if (err) base = "/tmp";
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      std::filesystem::path candidate = base / ("quenor-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, err)) path = candidate.generic_string();
    }
    if (path.empty()) ADD_FAILURE() << "cannot make a temporary directory";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path;
};

#endif  // TESTS_SCRATCH_DIR_H_
