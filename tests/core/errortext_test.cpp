#include "core/system/errortext.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

// The reason in brackets in Fix's sentences: the system's words for the
// codes the save patch reports, in English, ready to stand inside a
// sentence. The Linux build also runs this table against the strerror_r
// fallback (errortext_fallback_test), used where glibc has no
// strerrordesc_np.
namespace hoardwright::system {
namespace {

struct ErrorCase {
    const char* name;
    int code;
    // Words the text holds, in any case: Windows and Wine word their
    // messages differently ("There is not enough space on the disk",
    // "Disk full"), so only what both say.
    const char* words;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

class ErrorText : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorText, GivesTheSystemsEnglishWordsReadyForASentence)
{
    const auto& c = GetParam();
    const std::string text = errorText(c.code);
    ASSERT_FALSE(text.empty()) << "code " << c.code;
    EXPECT_NE(lowered(text).find(c.words), std::string::npos) << text;
    // It stands inside brackets in the middle of a sentence.
    const char last = text.back();
    EXPECT_TRUE(last != '.' && last != '\n' && last != '\r' && last != ' ') << "\"" << text << "\"";
}

const ErrorCase kCases[] = {
#ifdef _WIN32
    {"FileNotFound", ERROR_FILE_NOT_FOUND, "file"},
    {"AccessDenied", ERROR_ACCESS_DENIED, "denied"},
    {"DiskFull", ERROR_DISK_FULL, "disk"},
    {"WriteProtected", ERROR_WRITE_PROTECT, "protect"},
#else
    {"NoSuchFile", ENOENT, "no such file"},
    {"PermissionDenied", EACCES, "permission denied"},
    {"ReadOnlyFileSystem", EROFS, "read-only file system"},
    {"NoSpaceLeft", ENOSPC, "no space left"},
    {"InputOutput", EIO, "input/output error"},
    {"Busy", ETXTBSY, "busy"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Codes, ErrorText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// No code, no reason: the sentence then says "unknown error" of its own.
TEST(ErrorTextWithoutAText, NoCodeGivesNothing)
{
    EXPECT_EQ(errorText(0), "");
}

// A code the system has no words for gives nothing, or the system's own
// "unknown" text naming the number; never another code's words, garbage or
// a crash.
TEST(ErrorTextWithoutAText, AnUnknownCodeGivesNothingOrNamesTheCode)
{
    for (const int code : {-1, 0x2fffffff, 123456}) {
        const std::string text = errorText(code);
        if (!text.empty()) {
            EXPECT_NE(text.find(std::to_string(code)), std::string::npos) << code << ": " << text;
        }
    }
}

}  // namespace
}  // namespace hoardwright::system
