// The save finder's Windows side under Wine (or Windows): folder listings
// as the engine needs them, GOG's registry entries in both registry views,
// and the places a search finds saves in, with their labels.

#include "core/savefinder/places/places_windows.h"
#include "core/savefinder/places/winehome_windows.h"
#include "core/savefinder/places/winepaths.h"
#include "core/savefinder/records/records.h"
#include "core/virtualstore/virtualstore_windows.h"
#include "core/system/environment_windows.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

using wintest::patternBytes;
using wintest::ScratchDir;
using wintest::writeFile;

namespace sf = savefinder;

// A settings file's bytes as the search reads them: within kSettingsBytes,
// empty when it gives nothing.
std::string settings(sf::Lister& lister, const std::string& path)
{
    auto file = lister.readRecord(path, sf::kSettingsBytes);
    return file ? file->bytes : std::string();
}

std::string u8(const std::filesystem::path& path)
{
    return utf8(path.wstring());
}

TEST(WindowsLister, ListsKindsAndFactsAndKnowsAFolderByItsIdentity)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / L"SAVEGAME");
    writeFile(dir / L"DARKOMEN.SAV", patternBytes(700));
    writeFile(dir / L"small.txt", patternBytes(10));
    const auto lister = windowsLister();

    sf::FolderId id;
    std::vector<sf::Entry> entries;
    ASSERT_TRUE(lister->list(u8(dir.path()), id, entries));
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u) << "no \".\" or \"..\"";
    EXPECT_EQ(entries[0].name, "DARKOMEN.SAV");
    EXPECT_EQ(entries[0].kind, sf::EntryKind::file);
    EXPECT_EQ(entries[1].name, "SAVEGAME");
    EXPECT_EQ(entries[1].kind, sf::EntryKind::folder);

    const auto facts = lister->facts(u8(dir.path()), "DARKOMEN.SAV");
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->regular);
    EXPECT_EQ(facts->size, 700u);
    const auto age = std::chrono::system_clock::now() - facts->modified;
    EXPECT_LT(std::chrono::abs(age), std::chrono::hours(1)) << "the file's time, in the system clock's epoch";
    EXPECT_FALSE(lister->facts(u8(dir.path()), "SAVEGAME")->regular);
    EXPECT_FALSE(lister->facts(u8(dir.path()), "gone.sav"));

    // The same folder by another spelling is the same folder.
    sf::FolderId again;
    std::vector<sf::Entry> ignored;
    std::wstring other = dir.path().wstring() + L"\\SAVEGAME\\..";
    ASSERT_TRUE(lister->list(utf8(other), again, ignored));
    EXPECT_EQ(again, id);
    EXPECT_FALSE(lister->list(u8(dir / L"missing"), again, ignored));
    EXPECT_FALSE(lister->list(u8(dir / L"DARKOMEN.SAV"), again, ignored)) << "a file is not a folder";

    EXPECT_EQ(lister->join("C:\\Games", "Dark Omen"), "C:\\Games\\Dark Omen");
    EXPECT_EQ(lister->join("C:\\", "Games"), "C:\\Games");
    EXPECT_EQ(lister->resolve(u8(dir / L"SAVEGAME")), std::optional<std::string>(u8(dir / L"SAVEGAME")));
    EXPECT_FALSE(lister->resolve(u8(dir / L"DARKOMEN.SAV"))) << "only folders";
}

// A Windows lister that says what it was asked, and answers as told.
class RecordingLister final : public sf::Lister {
public:
    std::vector<std::string> asked;
    std::optional<std::string> resolvesTo;

    bool list(const std::string& folder, sf::FolderId&, std::vector<sf::Entry>& entries) override
    {
        asked.push_back("list " + folder);
        entries.push_back({"SAVEGAME", sf::EntryKind::folder});
        return true;
    }
    std::optional<sf::FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        asked.push_back("facts " + folder + " | " + name);
        return sf::FileFacts {true, 700, {}};
    }
    std::optional<std::string> resolve(const std::string& path) override
    {
        asked.push_back("resolve " + path);
        return resolvesTo;
    }
    std::optional<sf::RecordFile> readRecord(const std::string& path, std::uint64_t) override
    {
        asked.push_back("read " + path);
        return sf::RecordFile {"text"};
    }
    std::string join(const std::string& folder, std::string_view name) const override
    {
        return folder + "\\" + std::string(name);
    }
    char separator() const override { return '\\'; }
};

// The Z: drive lister over a Windows lister that records what it is asked.
class ZDriveListerAsking : public ::testing::Test {
protected:
    const std::shared_ptr<RecordingLister> windows = std::make_shared<RecordingLister>();
    const std::shared_ptr<sf::Lister> lister = zDriveLister(windows);
    sf::FolderId id;
    std::vector<sf::Entry> entries;
};

TEST_F(ZDriveListerAsking, TakesLinuxPathsAndAsksThroughZ)
{
    EXPECT_TRUE(lister->list("/home/deck/Games", id, entries));
    EXPECT_EQ(entries.size(), 1U);
    EXPECT_TRUE(lister->facts("/home/deck/Games/SAVEGAME", "DARKOMEN.SAV"));
    EXPECT_EQ(settings(*lister, "/home/deck/.local/share/Steam/steamapps/libraryfolders.vdf"), "text");
    windows->resolvesTo = "Z:\\home\\deck\\.local\\share\\Steam";
    EXPECT_EQ(lister->resolve("/home/deck/.local/share/Steam/"),
              std::optional<std::string>("/home/deck/.local/share/Steam"));
    // Labels and joins are the Linux program's.
    EXPECT_EQ(lister->separator(), '/');
    EXPECT_EQ(lister->join("/home/deck", "Games"), "/home/deck/Games");
    EXPECT_EQ(windows->asked, (std::vector<std::string> {
                                  "list Z:\\home\\deck\\Games",
                                  "facts Z:\\home\\deck\\Games\\SAVEGAME | DARKOMEN.SAV",
                                  "read Z:\\home\\deck\\.local\\share\\Steam\\steamapps\\libraryfolders.vdf",
                                  "resolve Z:\\home\\deck\\.local\\share\\Steam\\",
                              }));
}

TEST_F(ZDriveListerAsking, RefusesWhatZCannotNameAndWhatLiesOffIt)
{
    // Relative, "~" unexpanded, a backslash in a Linux name.
    EXPECT_FALSE(lister->list("Games", id, entries));
    EXPECT_FALSE(lister->resolve("~/Games"));
    EXPECT_FALSE(lister->facts("/home/deck", "a\\b"));
    EXPECT_EQ(settings(*lister, "/home/deck/a\\b.vdf"), "");
    EXPECT_TRUE(windows->asked.empty());
    // A path that comes back on another drive is not a Linux folder.
    windows->resolvesTo = "C:\\users\\deck";
    EXPECT_FALSE(lister->resolve("/home/deck/link"));
    // The root (Z: itself) and the kernel's folders, as on Linux.
    EXPECT_TRUE(lister->offLimits("/"));
    EXPECT_TRUE(lister->offLimits("/proc/self"));
    EXPECT_FALSE(lister->offLimits("/home/deck"));
}

// Under Wine itself: the Linux home Wine names is a folder through Z:.
TEST(ZDriveLister, ReachesTheLinuxHomeWineNames)
{
    if (!runningUnderWine())
        GTEST_SKIP() << "not under Wine";
    const auto env = wineLinuxEnvironment();
    ASSERT_TRUE(env) << "WINEHOMEDIR is missing or not on Z:";
    const auto lister = zDriveLister(windowsLister());
    EXPECT_EQ(lister->resolve(env->home), std::optional<std::string>(env->home));
    sf::FolderId id;
    std::vector<sf::Entry> entries;
    EXPECT_TRUE(lister->list(env->home, id, entries));
    EXPECT_FALSE(lister->resolve(env->home + "/no such folder here"));
}

// A Linux link is resolved as realpath does on Linux (Wine shows it as a
// reparse point): Debian's /bin is a link to usr/bin.
TEST(ZDriveLister, ResolvesLinuxLinksAsRealpathDoes)
{
    if (!runningUnderWine())
        GTEST_SKIP() << "not under Wine";
    const DWORD bin = GetFileAttributesW(L"Z:\\bin");
    if (bin == INVALID_FILE_ATTRIBUTES || !(bin & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "/bin is not a link on this system";
    const auto lister = zDriveLister(windowsLister());
    const auto usrBin = lister->resolve("/usr/bin");
    ASSERT_TRUE(usrBin);
    EXPECT_EQ(lister->resolve("/bin"), usrBin);
    EXPECT_EQ(lister->resolve("/bin/"), usrBin);
}

TEST(WindowsLister, ReadsSettingsFilesUpToTheirLimitOnly)
{
    ScratchDir dir;
    writeFile(dir / L"libraryfolders.vdf", {'"', 'x', '"'});
    writeFile(dir / L"huge.vdf", std::vector<std::uint8_t>(sf::kSettingsBytes + 1, 'x'));
    const auto lister = windowsLister();
    EXPECT_EQ(settings(*lister, u8(dir / L"libraryfolders.vdf")), "\"x\"");
    EXPECT_EQ(settings(*lister, u8(dir / L"huge.vdf")), "");
    EXPECT_EQ(settings(*lister, u8(dir / L"missing.vdf")), "");
    EXPECT_EQ(settings(*lister, u8(dir.path())), "") << "a folder is not a settings file";
}

// GOG's installer writes its entries into the 32-bit view of HKLM; a
// 64-bit build of GOG Galaxy may write the 64-bit one.
class GogRegistry : public ::testing::Test {
protected:
    void add(REGSAM view, const std::wstring& id, const std::wstring& path)
    {
        const std::wstring key = L"SOFTWARE\\GOG.com\\Games\\" + id;
        HKEY created = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                  &created, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(created, L"path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(created);
        added_.push_back({view, key});
    }
    void TearDown() override
    {
        for (const auto& [view, key] : added_)
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
    }

private:
    std::vector<std::pair<REGSAM, std::wstring>> added_;
};

TEST_F(GogRegistry, BothViewsAreRead)
{
    const std::wstring tag = std::to_wstring(GetCurrentProcessId());
    add(KEY_WOW64_32KEY, L"90" + tag, L"C:\\GOG Games\\Thirty-two " + tag);
    add(KEY_WOW64_64KEY, L"91" + tag, L"D:\\Games\\Sixty-four " + tag);
    const auto paths = gogGamePaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), L"C:\\GOG Games\\Thirty-two " + tag), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), L"D:\\Games\\Sixty-four " + tag), paths.end());
}

// A whole search over Windows' places in a scratch "drive": the game's
// folder from GOG's registry entry, a CD install's save copied into
// VirtualStore, GOG Galaxy's folder, and the game's program never taken
// for a save.
TEST_F(GogRegistry, ASearchFindsTheSavesInWindowsPlacesNewestFirst)
{
    ScratchDir dir;
    const auto game = dir / L"Games" / L"Dark Omen";
    const auto programFiles = dir / L"Program Files (x86)";
    const auto localAppData = dir / L"Local";
    std::filesystem::create_directories(game / L"SAVEGAME");
    writeFile(game / L"SAVEGAME" / L"DARKOMEN.SAV", patternBytes(4096));
    writeFile(game / L"DARKOMEN.EXE", patternBytes(4096));
    const auto copy = localAppData / L"VirtualStore" / programFiles.relative_path() / L"Dark Omen" / L"SAVEGAME";
    std::filesystem::create_directories(copy);
    writeFile(copy / L"DARKOMEN.SAV", patternBytes(4096));
    const auto galaxy = programFiles / L"GOG Galaxy" / L"Games" / L"Dark Omen" / L"SAVEGAME";
    std::filesystem::create_directories(galaxy);
    writeFile(galaxy / L"darkomen.sv2", patternBytes(4096));
    // The VirtualStore copy was played last, GOG's the longest ago.
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(game / L"SAVEGAME" / L"DARKOMEN.SAV", now - std::chrono::hours(48));
    std::filesystem::last_write_time(galaxy / L"darkomen.sv2", now - std::chrono::hours(24));
    std::filesystem::last_write_time(game / L"DARKOMEN.EXE", now);
    add(KEY_WOW64_32KEY, L"92" + std::to_wstring(GetCurrentProcessId()), game.wstring());

    WindowsFolders folders;
    folders.programFilesX86 = programFiles.wstring();
    folders.localAppData = localAppData.wstring();
    sf::Options options;
    options.patterns = {"darkomen.*"};
    options.background = false;
    sf::Search search(windowsLister(), windowsSources(folders), options);
    search.start();
    ASSERT_TRUE(search.waitUntilFinished(std::chrono::seconds(60)));
    const sf::Snapshot found = search.snapshot();

    std::vector<std::string> wanted {u8(copy), u8(galaxy), u8(game / L"SAVEGAME")};
    std::vector<std::string> got;
    for (const auto& f : found.folders)
        if (std::find(wanted.begin(), wanted.end(), f.folder) != wanted.end())
            got.push_back(f.folder);
    EXPECT_EQ(got, wanted) << "every save folder, newest first, the game's own folder only for its save";
    for (const auto& f : found.folders) {
        EXPECT_NE(f.folder, u8(game)) << "the game's program is not a save";
        if (f.folder == u8(copy)) {
            EXPECT_EQ(f.label.rfind("VirtualStore: ", 0), 0u) << f.label;
        }
        if (f.folder == u8(game / L"SAVEGAME")) {
            EXPECT_NE(f.label.find("Dark Omen"), std::string::npos) << "names the game: " << f.label;
        }
    }
}

// Steam's install as the registry names it (with "/", as Steam writes it):
// a game added to Steam by hand (its binary shortcuts.vdf, which Steam
// writes on Windows as on Linux) is searched as the Linux program searches
// it, labelled as a shortcut.
TEST(SteamOnWindows, AGameAddedByHandIsSearched)
{
    ScratchDir dir;
    const auto steam = dir / L"Steam";
    const auto game = dir / L"Elsewhere" / L"Dark Omen";
    std::filesystem::create_directories(steam / L"userdata" / L"1234" / L"config");
    std::filesystem::create_directories(game / L"SAVEGAME");
    writeFile(game / L"SAVEGAME" / L"DARKOMEN.SAV", patternBytes(4096));
    const std::string start = "\"" + u8(game) + "\"";
    std::string vdf = std::string("\0shortcuts\0", 11)
                      + std::string("\0"
                                    "0\0",
                                    3)
                      + "\x01StartDir" + '\0' + start + '\0'
                      + "\x01"
                        "exe"
                      + '\0' + "\"" + u8(game / L"DARKOMEN.EXE") + "\"" + '\0' + "\x08\x08\x08";
    writeFile(steam / L"userdata" / L"1234" / L"config" / L"shortcuts.vdf",
              std::vector<std::uint8_t>(vdf.begin(), vdf.end()));

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    wchar_t old[1024];
    DWORD oldBytes = sizeof old;
    DWORD oldType = 0;
    const bool hadOld = RegQueryValueExW(key, L"SteamPath", nullptr, &oldType, reinterpret_cast<BYTE*>(old), &oldBytes)
                        == ERROR_SUCCESS;
    std::wstring path = steam.wstring();
    std::replace(path.begin(), path.end(), L'\\', L'/');
    RegSetValueExW(key, L"SteamPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));

    sf::Options options;
    options.patterns = {"darkomen.*"};
    options.background = false;
    sf::Search search(windowsLister(), windowsSources({}), options);
    search.start();
    const bool finished = search.waitUntilFinished(std::chrono::seconds(60));
    const sf::Snapshot found = search.snapshot();
    if (hadOld)
        RegSetValueExW(key, L"SteamPath", 0, oldType, reinterpret_cast<const BYTE*>(old), oldBytes);
    else
        RegDeleteValueW(key, L"SteamPath");
    RegCloseKey(key);

    ASSERT_TRUE(finished);
    std::vector<std::string> labels;
    for (const auto& f : found.folders)
        if (f.folder == u8(game / L"SAVEGAME"))
            labels.push_back(f.label);
    EXPECT_EQ(labels, std::vector<std::string> {"Steam (shortcut): Dark Omen/SAVEGAME"});
}

// The search's Windows places and VirtualStore's rule read the protected
// folders through one reader, full and long: a folder the environment names
// by its short name ("C:\PROGRA~2") is the same folder to both, named as
// Windows names it.
TEST(WindowsFolders, ReadOnceFullAndLongForTheSearchAndVirtualStore)
{
    ScratchDir dir;
    const auto programFiles = dir / L"Program Files Long Name";
    const auto local = dir / L"Local Application Data";
    std::filesystem::create_directories(programFiles);
    std::filesystem::create_directories(local);
    const auto shortName = [](const std::filesystem::path& folder) {
        std::wstring name(32768, L'\0');
        name.resize(GetShortPathNameW(folder.c_str(), name.data(), 32768));
        return name;
    };
    ASSERT_NE(shortName(programFiles), programFiles.wstring()) << "the file system gives no short names";
    const std::wstring oldProgramFiles = system::environmentVariable(L"ProgramFiles(x86)");
    const std::wstring oldLocal = system::environmentVariable(L"LOCALAPPDATA");
    ASSERT_TRUE(SetEnvironmentVariableW(L"ProgramFiles(x86)", shortName(programFiles).c_str()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", shortName(local).c_str()));
    const WindowsFolders places = windowsFolders();
    const virtualstore::Folders protectedOnes = virtualstore::protectedFolders();
    SetEnvironmentVariableW(L"ProgramFiles(x86)", oldProgramFiles.empty() ? nullptr : oldProgramFiles.c_str());
    SetEnvironmentVariableW(L"LOCALAPPDATA", oldLocal.empty() ? nullptr : oldLocal.c_str());

    EXPECT_EQ(places.programFilesX86, programFiles.wstring());
    EXPECT_EQ(places.localAppData, local.wstring());
    EXPECT_EQ(protectedOnes.localAppData, local.wstring());
    EXPECT_NE(
        std::find(protectedOnes.protectedFolders.begin(), protectedOnes.protectedFolders.end(), programFiles.wstring()),
        protectedOnes.protectedFolders.end());
}

}  // namespace
}  // namespace hoardwright::savefinder
