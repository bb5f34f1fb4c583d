// Each program as Explorer and Windows see it: its icon, its version, its manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/win32/windows_api.h"
#include "speedconf/version.h"

namespace {

// The window flag says whether this is the windowed program. It decides whether the manifest must
// declare per-monitor DPI awareness and Common Controls 6.
struct Program {
  const wchar_t* path;
  bool window;
};

// Only programs whose path macros the build defines are listed. If neither is defined, the test
// fails at its first assertion.
std::vector<Program> programs() {
  std::vector<Program> all;
#ifdef SPEEDCONF_CLI_EXE
  all.push_back({SPEEDCONF_CLI_EXE, false});
#endif
#ifdef SPEEDCONF_WINDOW_EXE
  all.push_back({SPEEDCONF_WINDOW_EXE, true});
#endif
  return all;
}

// Widens by copying each char into a wchar_t, so it is correct only for ASCII text such as the
// version string.
std::wstring wide(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

// The version block's string `name`, in the Russian and Unicode block the programs carry.
std::wstring versionString(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\041904B0\\") + name;
  // A failed lookup or an empty value gives an empty string, which then fails the comparisons
  // against the version.
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return {};
  return static_cast<const wchar_t*>(value);
}

TEST(ProgramResources, VersionIconAndManifest) {
  ASSERT_FALSE(programs().empty());
  for (const Program& program : programs()) {
    SCOPED_TRACE(testing::Message()
                 << std::string(program.path, program.path + wcslen(program.path)));

    const DWORD size = GetFileVersionInfoSizeW(program.path, nullptr);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.path, 0, size, block.data()));
    EXPECT_EQ(versionString(block, L"ProductVersion"), wide(speedconf::kVersion));
    EXPECT_EQ(versionString(block, L"FileVersion"), wide(speedconf::kVersion));
    EXPECT_NE(versionString(block, L"FileDescription").find(L"Конфигуратор скорости"),
              std::wstring::npos);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength));
    // Builds major.minor.patch from the fixed product version and ignores its fourth part, so
    // kVersion must have exactly three parts to match.
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwProductVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwProductVersionLS));
    EXPECT_EQ(numbers, wide(speedconf::kVersion));

    // Loading the file as data and resources only lets its resources be read without running any
    // of its code.
    HMODULE image = LoadLibraryExW(program.path, nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    // The icon group: the small icon of lists and the large one of Explorer's tiles among them.
    HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr) << "no icon";
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(image, group)));
    // The icon group directory keeps its entry count at offset 4, followed by 14-byte entries from
    // offset 6. Each entry's first byte is the width, and 0 means 256.
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    std::vector<int> widths;
    for (WORD i = 0; i < count; ++i)
      widths.push_back(directory[6 + 14 * i] == 0 ? 256 : directory[6 + 14 * i]);
    EXPECT_NE(std::find(widths.begin(), widths.end(), 16), widths.end());
    EXPECT_NE(std::find(widths.begin(), widths.end(), 256), widths.end());

    HRSRC manifestResource = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifestResource, nullptr) << "no manifest";
    const std::string manifest(
        static_cast<const char*>(LockResource(LoadResource(image, manifestResource))),
        SizeofResource(image, manifestResource));
    EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    const bool perMonitor =
        manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>") != std::string::npos;
    const bool commonControls6 =
        manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") !=
        std::string::npos;
    // The windowed program must declare both settings, and the console program must declare
    // neither.
    EXPECT_EQ(perMonitor, program.window);
    EXPECT_EQ(commonControls6, program.window);
    FreeLibrary(image);
  }
}

}  // namespace
