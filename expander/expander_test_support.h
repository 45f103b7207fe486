// Test code only: a run record made and dropped with a test's scope, and lists read back
// as plain strings.
#ifndef EXPANDER_EXPANDER_TEST_SUPPORT_H_
#define EXPANDER_EXPANDER_TEST_SUPPORT_H_

#include <initializer_list>
#include <string>
#include <vector>

#include "expander/expander_state.h"
#include "expander/line_list.h"

// A run that lives as long as the object.
struct TestRun {
  ExpanderState run;
  explicit TestRun(const RunSettings& settings = RunSettings()) { Init(&run, settings); }
  ~TestRun() { Done(&run); }
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;
};

inline RunSettings SettingsFor(const std::string& source, const std::string& program_path) {
  RunSettings settings;
  settings.source = source;
  settings.programPath = program_path;
  return settings;
}

inline std::vector<std::string> Lines(const LineList* list) {
  std::vector<std::string> lines;
  for (const LineNode* node = list->head; node; node = node->next)
    lines.emplace_back(LineBytes(node), node->length);
  return lines;
}

inline void AddLines(LineList* list, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) Add(list, Text(line));
}

#endif  // EXPANDER_EXPANDER_TEST_SUPPORT_H_
