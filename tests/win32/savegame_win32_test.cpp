// The Windows save patch against real files, under Wine or Windows.

#include "core/savegame/savegame.h"
#include "core/savegame/patchsteps_windows.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace hoardwright::savegame {
namespace {

using wintest::patternBytes;
using wintest::readFile;
using wintest::ScratchDir;
using wintest::withGold;
using wintest::writeFile;

// Saves live under the player's own folder, whose name is often outside the
// ANSI code page; the long "\\?\" form of a path is a path, not a device.
TEST(Patch, WidePathsOfEveryKind)
{
    ScratchDir dir;
    // Mixes German, Greek and Chinese letters: a conversion through a Western code page such as
    // 1252 would lose the last two and miss the file.
    const auto folder = dir / L"Spielst\u00e4nde \u03a9 \u5b58\u6863";
    std::filesystem::create_directory(folder);
    const auto save = folder / L"darkomen.sav";
    writeFile(save, patternBytes(2048));

    EXPECT_TRUE(patchGold(save.wstring(), 1000));
    // Comparing the whole file also catches a stray write elsewhere in it. Each step below patches
    // the same save to a different amount, so a call that did nothing would leave the previous
    // gold and fail.
    EXPECT_EQ(readFile(save), withGold(patternBytes(2048), 1000));

    // Copied byte by byte because u8string() returns std::string in C++17 but std::u8string in
    // C++20; this form compiles with both.
    const auto utf8 = save.u8string();
    EXPECT_TRUE(patchGold(std::string(utf8.begin(), utf8.end()), 255)) << "the UTF-8 overload";
    EXPECT_EQ(readFile(save), withGold(patternBytes(2048), 255));

    // The prefix turns off Windows' own path clean-up, so what follows must already be a full path
    // with backslashes.
    EXPECT_TRUE(patchGold(L"\\\\?\\" + save.wstring(), 65535));
    EXPECT_EQ(readFile(save), withGold(patternBytes(2048), 65535));
}

// A named pipe with nobody connected yet: the patch must not connect to it.
class PipeServer {
public:
    // One instance with PIPE_NOWAIT, so that asking about a client later returns at once instead
    // of waiting for one.
    explicit PipeServer(const std::wstring& name)
        : pipe_(
            CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr))
    {}
    ~PipeServer()
    {
        // CreateNamedPipeW reports failure as INVALID_HANDLE_VALUE, not as null.
        if (pipe_ != INVALID_HANDLE_VALUE)
            CloseHandle(pipe_);
    }
    // On a non-blocking pipe this call fails with ERROR_PIPE_CONNECTED while a client is at the
    // other end, and with ERROR_PIPE_LISTENING while nobody has come.
    bool clientConnected() const { return !ConnectNamedPipe(pipe_, nullptr) && GetLastError() == ERROR_PIPE_CONNECTED; }

private:
    HANDLE pipe_;
};

struct RefusalCase {
    // Also becomes the end of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    PatchError expected;
    // Makes the situation inside the folder and returns the path to patch.
    std::function<std::wstring(const ScratchDir&)> setUp;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in RefusalCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class PatchRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PatchRefusals, ReportsWhyAndChangesNothing)
{
    const auto& c = GetParam();
    ScratchDir dir;
    const auto save = dir / L"darkomen.sav";
    // A genuine save lies in the folder in every case, so the last check can tell whether a
    // refused path led to a write on its neighbour.
    writeFile(save, patternBytes(1024));
    const std::wstring path = c.setUp(dir);
    // Taken after setUp, so that anything it makes counts as already there.
    const auto listing = dir.listing();
    std::vector<std::uint8_t> before;
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    // Windows can report attributes for a device name too, so a successful answer alone does not
    // prove a file. Reading CON here, for instance, would wait for the keyboard.
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
                        && !detail::isDevicePath(path);
    if (isFile)
        before = readFile(path);

    const PatchResult result = patchGold(path, 1000);

    EXPECT_FALSE(result);
    // Compared by name, so that a failure shows readable words rather than enum numbers.
    EXPECT_STREQ(errorName(result.error), errorName(c.expected));
    EXPECT_EQ(dir.listing(), listing) << "nothing may be created";
    if (isFile) {
        EXPECT_EQ(readFile(path), before);
        // Catches a patch that alters an attribute, such as read-only, on its way to refusing.
        EXPECT_EQ(GetFileAttributesW(path.c_str()), attributes);
    }
    EXPECT_EQ(readFile(save), patternBytes(1024));
}

// Device names count in either letter case, and "nul.sav" stays one inside an ordinary folder. The
// last lambda turns "nul" into the test name
// Situations/PatchRefusals.ReportsWhyAndChangesNothing/nul.
INSTANTIATE_TEST_SUITE_P(Situations, PatchRefusals,
                         ::testing::Values(RefusalCase {"nul", PatchError::NotRegularFile,
                                                        [](const ScratchDir&) { return std::wstring(L"NUL"); }},
                                           RefusalCase {"con", PatchError::NotRegularFile,
                                                        [](const ScratchDir&) { return std::wstring(L"con"); }},
                                           RefusalCase {"com1", PatchError::NotRegularFile,
                                                        [](const ScratchDir&) { return std::wstring(L"COM1"); }},
                                           RefusalCase {"device_name_in_a_folder", PatchError::NotRegularFile,
                                                        [](const ScratchDir& d) { return (d / L"nul.sav").wstring(); }},
                                           RefusalCase {"device_namespace", PatchError::NotRegularFile,
                                                        [](const ScratchDir&) { return std::wstring(L"\\\\.\\NUL"); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Patch, NeverConnectsToAPipe)
{
    // The process id keeps test runs side by side from claiming the same single-instance pipe.
    const std::wstring name = L"\\\\.\\pipe\\hoardwright-" + std::to_wstring(GetCurrentProcessId());
    // Must exist before the patch is tried: with no pipe there, there would be nothing to connect
    // to.
    PipeServer server(name);
    const PatchResult result = patchGold(name, 1000);
    EXPECT_EQ(result.error, PatchError::NotRegularFile) << errorName(result.error);
    EXPECT_FALSE(server.clientConnected());
}

// Another Windows process holding the save open until the test lets it go
// (the helper holdopen.exe next to this test).
class Holder {
public:
    // Returns only once the helper has said it holds the file, so a test can patch straight away
    // without sleeping.
    Holder(const wchar_t* mode, const std::filesystem::path& path)
    {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const auto helper = std::filesystem::path(self).parent_path() / L"holdopen.exe";
        // Both paths are quoted because either may contain spaces, and CreateProcessW, given no
        // program name, takes it from the first token.
        std::wstring command = L"\"" + helper.wstring() + L"\" " + mode + L" \"" + path.wstring() + L"\"";

        SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
        HANDLE outRead, outWrite, inRead;
        // The first pipe carries the helper's output to the test; the second is its input, whose
        // write end stays here as release_.
        if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&inRead, &release_, &inherit, 0))
            throw std::runtime_error("pipe");
        // The test's own ends must not be inherited. If the helper held a copy of release_,
        // closing ours would never end its input.
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(release_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // The command is passed as a writable buffer, since CreateProcessW may modify it. TRUE
        // lets the helper inherit its two pipe ends.
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_))
            throw std::runtime_error("cannot start holdopen.exe");
        // With our copy of the write end gone, a helper that dies early makes the read below fail
        // instead of hanging.
        CloseHandle(outWrite);
        CloseHandle(inRead);
        char said[16] = {};
        DWORD got = 0;
        // Reads at most 15 of the 16 zeroed bytes, so the text is always terminated.
        ReadFile(outRead, said, sizeof said - 1, &got, nullptr);
        CloseHandle(outRead);
        if (std::string(said).rfind("holding", 0) != 0)
            throw std::runtime_error("holdopen.exe did not open the file");
    }
    ~Holder()
    {
        // Closing the write end is the signal to let go. The wait, 10 seconds at most, gives the
        // helper time to exit and drop the save before the test goes on.
        CloseHandle(release_);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }

private:
    HANDLE release_ = nullptr;
    PROCESS_INFORMATION process_ {};
};

class PatchWhileHeld : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(PatchWhileHeld, RefusesAFileAnotherProgramHasOpen)
{
    ScratchDir dir;
    const auto save = dir / L"darkomen.sav";
    writeFile(save, patternBytes(4096));
    {
        // The inner scope matters: its end runs the Holder's destructor, so the save is free again
        // for the checks that follow.
        Holder holder(GetParam(), save);
        const PatchResult result = patchGold(save.wstring(), 1000);
        EXPECT_EQ(result.error, PatchError::InUse) << errorName(result.error);
        EXPECT_EQ(result.sysError, ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(readFile(save), patternBytes(4096));
    EXPECT_TRUE(patchGold(save.wstring(), 1000)) << "once the other program lets go, the patch works";
}

// Reading while keeping writers out (the game), reading while sharing
// everything (a viewer or a backup tool: only an open that shares nothing
// is kept out), and writing.
INSTANTIATE_TEST_SUITE_P(Holders, PatchWhileHeld, ::testing::Values(L"read", L"peek", L"write"), [](const auto& info) {
    // The modes are plain ASCII, so narrowing them character by character loses nothing.
    const std::wstring mode = info.param;
    return std::string(mode.begin(), mode.end());
});

struct DeviceNameCase {
    const wchar_t* path;
    bool device;
};

// The names Windows turns into devices, and near misses that are files.
TEST(DevicePaths, AreToldFromFiles)
{
    const DeviceNameCase cases[] = {
        {L"NUL", true},
        {L"nul.sav", true},
        {L"C:\\Games\\com1.sav", true},
        {L"C:\\Games\\LPT9", true},
        {L"C:\\Games\\com\u00b9", true},
        {L"C:\\Games\\aux .txt", true},
        {L"C:\\Games\\CONIN$", true},
        {L"C:nul", true},
        {L"\\\\.\\C:\\darkomen.sav", true},
        {L"//./pipe/x", true},
        {L"\\\\?\\GLOBALROOT\\Device\\Null", true},
        {L"\\\\?\\C:\\darkomen.sav", false},
        {L"\\\\?\\UNC\\server\\share\\darkomen.sav", false},
        {L"\\\\server\\share\\darkomen.sav", false},
        {L"C:\\Games\\nullity.sav", false},
        {L"C:\\Games\\com10", false},
        {L"C:\\Games\\console.sav", false},
        {L"C:\\nul\\darkomen.sav", false},
        {L"Z:\\tmp\\DARKOMEN.SAV", false},
    };
    for (const auto& c : cases) {
        const std::filesystem::path p(c.path);
        EXPECT_EQ(detail::isDevicePath(c.path), c.device) << p.string();
    }
}

}  // namespace
}  // namespace hoardwright::savegame
