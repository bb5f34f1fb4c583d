#include "wide_console_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A console of the test's own in the code page of a Russian Windows, read back cell by cell as
// the user would see it. UTF-8 bytes written to it as they are would show as pseudographics.
class WideConsoleBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(SetConsoleOutputCP(866));
    screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    CloseHandle(screen);
    FreeConsole();
  }

  // Row `y` of the screen, without the blanks that fill it up.
  std::wstring row(SHORT y) const {
    std::wstring cells(80, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, cells.data(), static_cast<DWORD>(cells.size()), {0, y},
                                &read);
    cells.resize(read);
    return cells.erase(cells.find_last_not_of(L' ') + 1);
  }

  HANDLE screen = INVALID_HANDLE_VALUE;
};

TEST_F(WideConsoleBufferTest, ShowsUtf8TextWhateverTheCodePage) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;  // each flushed on its own
    std::wstring shown;
  };
  const std::vector<Case> cases = {
      {"whole", {"Скорость: 19200 бод"}, L"Скорость: 19200 бод"},
      // A write may end inside a character: its bytes wait for the rest.
      {"split", {"Модель: \xD0", "\xAD", "ТОЛ \xE2\x82", "\xAC"}, L"Модель: ЭТОЛ €"},
      {"malformed",
       {"a\xFF"
        "b"},
       L"a\uFFFDb"},
  };
  SHORT y = 0;
  for (const Case& c : cases) {
    platform::win32::WideConsoleBuffer buffer(screen);
    std::ostream out(&buffer);
    for (const std::string& piece : c.pieces) out << piece << std::flush;
    out << '\n' << std::flush;
    EXPECT_EQ(row(y++), c.shown) << c.what;
  }
}

// The buffer fills up inside "П"; what is left at the end goes out with the buffer, the first
// byte of a character whose rest never came as U+FFFD.
TEST_F(WideConsoleBufferTest, KeepsCharactersWholeAcrossAFullBufferAndAtTheEnd) {
  {
    platform::win32::WideConsoleBuffer buffer(screen);
    std::ostream out(&buffer);
    out << std::string(1023, 'x') << "Порт\xD0";
  }
  EXPECT_EQ(row(12), std::wstring(1023 - 12 * 80, L'x') + L"Порт\uFFFD");
}

}  // namespace
