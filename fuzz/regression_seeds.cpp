// Seeds for answer_judgement_fuzz from the stored traces: for each request of each trace, the
// command, its SEQ, the delay of the answer and the bytes that came back, one file each.
// Usage: regression_seeds TRACES-FOLDER SEEDS-FOLDER
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "fuzz_line.h"
#include "trace_replay.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: regression_seeds TRACES-FOLDER SEEDS-FOLDER\n";
    return 2;
  }
  fs::create_directories(argv[2]);
  int written = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(argv[1])) {
    if (entry.path().extension() != ".trace") continue;
    std::ifstream in(entry.path());
    const regression::RecordedLine line = regression::readRecordedLine(in);
    for (const auto& [port, requests] : line.requests) {
      for (const regression::RecordedRequest& request : requests) {
        if (request.bytes.size() < 4) continue;
        const auto* command = std::find(std::begin(fuzz::kCommands), std::end(fuzz::kCommands),
                                        static_cast<unsigned char>(request.bytes[3]));
        std::string seed;
        seed += static_cast<char>(command - std::begin(fuzz::kCommands));
        seed += static_cast<char>((static_cast<unsigned char>(request.bytes[2]) - 0x20) % 95);
        const auto tens = request.answer.empty() ? 0 : request.answer.front().after.count() / 10;
        seed += static_cast<char>(std::min<long long>(tens, 255));
        for (const regression::AnswerPiece& piece : request.answer) seed += piece.bytes;
        std::ofstream(fs::path(argv[2]) / ("seed-" + std::to_string(++written)), std::ios::binary)
            << seed;
      }
    }
  }
  std::cout << written << " seeds\n";
  return written > 0 ? 0 : 1;
}
