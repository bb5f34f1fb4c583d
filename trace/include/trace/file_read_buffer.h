#pragma once

#include <cstdio>
#include <streambuf>

namespace trace {

// A C file read through a stream a buffer at a time, as printTable reads it. A read error ends
// the stream as its end does; std::ferror on the file tells them apart.
class FileReadBuffer : public std::streambuf {
 public:
  explicit FileReadBuffer(std::FILE* file) : file_(file) {}

 private:
  int_type underflow() override {
    const std::size_t count = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (count == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + count);
    return traits_type::to_int_type(buffer_[0]);
  }

  std::FILE* file_;
  char buffer_[8192];
};

}  // namespace trace
