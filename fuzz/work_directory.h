// The fuzz targets' temporary work directory: every input runs inside it, while libFuzzer
// reads its corpus and writes its artifacts in the directory it was started in.
#ifndef FUZZ_WORK_DIRECTORY_H_
#define FUZZ_WORK_DIRECTORY_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline const char* fuzzTarget = "fuzz";  // the name in front of a failed check
inline std::string workDir;
inline std::string startDir;

// A failed check is a fault that libFuzzer reports with the input.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s\n", fuzzTarget, what);
  std::abort();
}

inline void EnterWorkDirectory() {
  Check(chdir(workDir.c_str()) == 0, "cannot enter the work directory");
}
inline void LeaveWorkDirectory() {
  Check(chdir(startDir.c_str()) == 0, "cannot go back to the start directory");
}

// Where work directories go: RAM-backed /dev/shm when there is one (files there cost no
// disk), else /tmp.
inline std::string TemporaryParent() {
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return "/tmp";
}

// A new directory TemporaryParent()/NAME.XXXXXX.
inline std::string MakeTemporaryDirectory(const char* name) {
  std::string pattern = TemporaryParent() + "/" + name + ".XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary directory");
  return pattern;
}

// A crash is written out while the work directory is current, so unless the command line
// says where artifacts go, they go to the start directory.
inline void KeepArtifactsHere(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return;
  static std::vector<char*> args;
  static std::string prefix;
  prefix = "-artifact_prefix=" + startDir + "/";
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, prefix.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
}

// Makes the work directory (made once per fuzzing process, in TemporaryParent()), notes
// the start directory and points libFuzzer's artifacts there.
// REQUIRES: called from LLVMFuzzerInitialize.
inline void MakeWorkDirectory(const char* target, int* argc, char*** argv) {
  fuzzTarget = target;
  workDir = MakeTemporaryDirectory((std::string("quenor_") + target).c_str());
  char here[4096];
  Check(getcwd(here, sizeof here) != nullptr, "cannot read the current directory");
  startDir = here;
  KeepArtifactsHere(argc, argv);
}

#endif  // FUZZ_WORK_DIRECTORY_H_
