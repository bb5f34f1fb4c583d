// Stored lines as regression cases: each trace in traces/ is played back to the tool on fake
// devices, with the command stored beside it, and the JSON it prints must be the stored one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "link/run_sequence.h"
#include "platform/serial/memory_port_device_class.h"
#include "platform/serial/port_device_class.h"
#include "platform/serial/posix/sysfs_port_device_class.h"
#include "trace_replay.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = SPEEDCONF_REGRESSION_CASES;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every NAME.trace with its NAME.args and NAME.json, by name.
std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases)) {
    if (entry.path().extension() == ".trace") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class StoredTrace : public testing::TestWithParam<std::string> {};

TEST_P(StoredTrace, GivesTheStoredJson) {
  const fs::path base = kCases / GetParam();
  std::ifstream traceFile(fs::path(base).replace_extension(".trace"));
  const regression::RecordedLine line = regression::readRecordedLine(traceFile);

  // The replay keeps a trace of its own, so that each exchange can be held against the record.
  const fs::path replayTrace = fs::current_path() / ("replayed-" + GetParam() + ".trace");
  fs::remove(replayTrace);
  std::istringstream argsText(fileText(fs::path(base).replace_extension(".args")));
  std::vector<std::string> args{"speedconf-cli"};
  for (std::string arg; argsText >> arg;) args.push_back(arg);
  for (const char* option : {"--json", "--trace-file"}) args.push_back(option);
  args.push_back(replayTrace.string());
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());

  // A scan without ports lists the trace's ports in the order the machine lists them.
  std::vector<std::string> listed = line.ports;
  std::sort(listed.begin(), listed.end(), platform::posix::naturalLess);
  platform::MemoryPortDeviceClass recordedPorts(listed);
  const platform::ScopedPortDeviceClass scopedClass(recordedPorts);
  reglink::setNewLinkSequenceStart(
      line.firstSequence ? regression::sequenceStartBefore(*line.firstSequence) : 0);
  regression::ReplayPorts ports(line);
  std::ostringstream out, err;
  cli::runCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, false, ports);

  for (const std::string& departure : ports.departures()) ADD_FAILURE() << departure;
  std::ifstream replayed(replayTrace);
  for (const std::string& departure :
       regression::exchangeDepartures(line, regression::readRecordedLine(replayed))) {
    ADD_FAILURE() << departure;
  }
  fs::remove(replayTrace);
  const fs::path expected = fs::path(base).replace_extension(".json");
  const std::string printed = out.str();
  if (!fs::exists(expected) || printed != fileText(expected)) {
    // What the tool printed, to compare or to keep as the expected output of a new case.
    const fs::path actual = fs::current_path() / (GetParam() + ".json");
    std::ofstream(actual, std::ios::binary) << printed;
    ADD_FAILURE() << "the JSON differs from " << expected << "; the tool printed (also in "
                  << actual << "):\n"
                  << printed << "standard error:\n"
                  << err.str();
  }
}

// A stored trace says where it came from, so that nobody takes a hand-made line for a register's.
TEST_P(StoredTrace, HasItsRowInTheReadme) {
  const std::string readme = fileText(kCases / "README.md");
  EXPECT_NE(readme.find("| `" + GetParam() + "` | "), std::string::npos)
      << "traces/README.md has no row for " << GetParam();
}

// Test names may hold letters, digits and '_' only.
std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredTrace, testing::ValuesIn(caseNames()), testName);

}  // namespace
