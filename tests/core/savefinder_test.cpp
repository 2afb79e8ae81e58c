#include "core/fixcommand/fixcommand.h"
#include "core/savefinder/records/jsonrecords.h"
#include "core/savefinder/records/recordfolder.h"
#include "core/savefinder/records/settingsfile.h"
#include "core/savefinder/records/yamlrecords.h"
#include "core/savefinder/places/linuxhome.h"
#include "core/savefinder/places/lister_linux.h"
#include "core/savefinder/places/recordplaces.h"
#include "core/savefinder/labels.h"
#include "core/savefinder/engine/forwardinglister.h"
#include "core/savefinder/engine/progress.h"
#include "core/savefinder/engine/search.h"
#include "core/savefinder/engine/threads.h"
#include "core/savefinder/saverule.h"
#include "core/savefinder/systemsearch.h"
#include "core/savefinder/places/winepaths.h"
#include "core/savefinder/records/steamvdf.h"
#include "core/system/utf8.h"
#include "support/finderhome.h"
#include "support/hostilerecords.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <cstdlib>
#include <stdexcept>
#include <chrono>
#include <thread>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hoardwright::savefinder {
namespace {

namespace fs = std::filesystem;
using hoardwright::testing::FinderHome;
using system::isUtf8;

const std::vector<std::string> kPatterns = {"darkomen.*"};

using Item = hoardwright::testing::HomeItem;
using hoardwright::testing::File;
using hoardwright::testing::Folder;
using hoardwright::testing::Link;
using hoardwright::testing::Save;
using hoardwright::testing::Text;

// A home folder built by the test and removed after it, open to others as
// a home is.
class Home : public FinderHome {
public:
    Home() { fs::permissions(home_, fs::perms(0755)); }
};

// A search with room to finish, at normal priority.
Options unhurried()
{
    Options o;
    o.patterns = kPatterns;
    o.bounds.time = std::chrono::minutes(10);
    o.background = false;
    return o;
}

struct HomeCase {
    const char* name;
    std::vector<Item> layout;
    std::vector<std::string> expected;  // "folder below home = label", most recent first
    std::string winePrefix = {};
    std::string dataHome = {};
    std::string configHome = {};
    // Hostile rows: the search's time bound, which it must end well within.
    int seconds = 600;
};

// A settings file as large as a launcher's may legally be (under 1 MiB)
// naming 40,000 libraries, the real one last.
std::string fortyThousandLibraries()
{
    // The real library among the first: a file is read only up to its cap
    // of places, so one named after forty thousand others is never reached.
    std::string vdf = "\"LibraryFolders\"\n{\n\t\"1\"\t\"$HOME/SteamLibrary\"\n";
    for (int n = 2; n <= 40'001; ++n)
        vdf += "\t\"" + std::to_string(n) + "\"\t\"/nowhere/" + std::to_string(n) + "\"\n";
    vdf += "}\n";
    return vdf;
}

const std::string kGog = "drive_c/GOG Games/Dark Omen/SAVEGAME";
const std::string kGogLabel = "GOG Games/Dark Omen/SAVEGAME";

const HomeCase kHomes[] = {
    {"EmptyHome", {}, {}},
    {"WinePrefixGogAndUserFolders",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 2),
      Save(".wine/drive_c/users/player/Documents/Dark Omen/darkomen.sav", 5),
      // Not where games keep saves: never looked at.
      Save(".wine/drive_c/windows/DARKOMEN.SAV", 9), Save(".wine/drive_c/windows/system32/DARKOMEN.SAV", 9),
      Save(".wine/drive_c/DARKOMEN.SAV", 9), Save(".wine/DARKOMEN.SAV", 9)},
     {".wine/drive_c/users/player/Documents/Dark Omen = Wine: users/.../Documents/Dark Omen",
      ".wine/" + kGog + " = Wine: " + kGogLabel}},
    {"ProgramFilesFoldersAndGames",
     {Save(".wine/drive_c/Program Files (x86)/Dark Omen/SAVEGAME/DARKOMEN.SAV", 3),
      Save(".wine/drive_c/Program Files/Dark Omen/DARKOMEN.SAV", 1),
      Save(".wine/drive_c/games/DarkOmen/DARKOMEN.SAV", 2)},
     {".wine/drive_c/Program Files (x86)/Dark Omen/SAVEGAME = Wine: Program Files (x86)/Dark Omen/SAVEGAME",
      ".wine/drive_c/games/DarkOmen = Wine: games/DarkOmen",
      ".wine/drive_c/Program Files/Dark Omen = Wine: Program Files/Dark Omen"}},
    // A game copied to C:\ itself, as old CD installs suggested.
    {"FolderAtTheTopOfDriveC",
     {Save(".wine/drive_c/DarkOmen/SAVEGAME/DARKOMEN.SAV", 3), Save(".wine/drive_c/ProgramData/Omen/darkomen.001", 1)},
     {".wine/drive_c/DarkOmen/SAVEGAME = Wine: DarkOmen/SAVEGAME",
      ".wine/drive_c/ProgramData/Omen = Wine: ProgramData/Omen"}},
    {"WinePrefixFromTheEnvironment",
     {Save("prefixes/darkomen/" + kGog + "/DARKOMEN.SAV", 4), Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)},
     {"prefixes/darkomen/" + kGog + " = Wine (darkomen): " + kGogLabel, ".wine/" + kGog + " = Wine: " + kGogLabel},
     "$HOME/prefixes/darkomen"},
    {"WinePrefixThatIsDotWineThroughALink",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 1), Link("wine-link", "$HOME/.wine")},
     {".wine/" + kGog + " = Wine: " + kGogLabel},
     "$HOME/wine-link"},
    {"RelativeWinePrefixIsIgnored", {Save("prefixes/darkomen/" + kGog + "/DARKOMEN.SAV", 4)}, {}, "prefixes/darkomen"},
    // winetricks makes a prefix per game when WINEPREFIX is not set.
    {"WinetricksPrefixes",
     {Save(".local/share/wineprefixes/darkomen/" + kGog + "/DARKOMEN.SAV", 2)},
     {".local/share/wineprefixes/darkomen/" + kGog + " = Wine (darkomen): " + kGogLabel}},
    {"TwoSteamLibrariesOneOnlyInLibraryFolders",
     {Save(".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + "/DARKOMEN.SAV", 3),
      Text(".local/share/Steam/steamapps/libraryfolders.vdf",
           "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"$HOME/.local/share/Steam\"\n"
           "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"404262992\"\n\t\t}\n\t}\n"
           "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"$HOME/drives/games/SteamLibrary\"\n\t\t\"label\"\t\t\"\"\n\t}\n}\n"),
      Save("drives/games/SteamLibrary/steamapps/common/Dark Omen/SAVEGAME/DarkOmen.001", 6),
      Save("drives/games/SteamLibrary/steamapps/compatdata/3000/pfx/drive_c/users/steamuser/Saved Games/darkomen.sav",
           1),
      // A library Steam does not list is not one.
      Save("drives/other/SteamLibrary/steamapps/common/Dark Omen/DARKOMEN.SAV", 9)},
     {"drives/games/SteamLibrary/steamapps/common/Dark Omen/SAVEGAME = Steam: Dark Omen/SAVEGAME",
      ".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + " = Steam (Proton): " + kGogLabel,
      "drives/games/SteamLibrary/steamapps/compatdata/3000/pfx/drive_c/users/steamuser/Saved Games"
      " = Steam (Proton): users/steamuser/Saved Games"}},
    {"SteamLinksCountOnce",
     {Save(".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + "/DARKOMEN.SAV", 3),
      Link(".steam/steam", "$HOME/.local/share/Steam"), Link(".steam/root", "$HOME/.local/share/Steam")},
     {".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + " = Steam (Proton): " + kGogLabel}},
    // A second library whose compatdata is a link to the first's: one
    // prefix, listed once.
    {"LinkedCompatdataCountsOnce",
     {Save(".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + "/DARKOMEN.SAV", 3),
      Text(".local/share/Steam/steamapps/libraryfolders.vdf",
           "\"libraryfolders\" { \"0\" { \"path\" \"$HOME/.local/share/Steam\" } "
           "\"1\" { \"path\" \"$HOME/drives/b/SteamLibrary\" } \"2\" { \"path\" \"$HOME/drives/c/SteamLibrary\" } }"),
      Link("drives/b/SteamLibrary/steamapps/compatdata", "$HOME/.local/share/Steam/steamapps/compatdata"),
      Link("drives/c/SteamLibrary/steamapps/compatdata/2000", "$HOME/.local/share/Steam/steamapps/compatdata/2000")},
     {".local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + " = Steam (Proton): " + kGogLabel}},
    {"DebianSteamBehindItsLink",
     {Save(".steam/debian-installation/steamapps/common/Dark Omen/DARKOMEN.SAV", 3),
      Link(".steam/steam", "$HOME/.steam/debian-installation")},
     {".steam/debian-installation/steamapps/common/Dark Omen = Steam: Dark Omen"}},
    {"FlatpakSteam",
     {Save(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/1/pfx/drive_c/Program Files/"
           "Dark Omen/DARKOMEN.SAV",
           2),
      Save(".var/app/com.valvesoftware.Steam/data/Steam/steamapps/common/Dark Omen/DARKOMEN.SAV", 4)},
     {".var/app/com.valvesoftware.Steam/data/Steam/steamapps/common/Dark Omen = Steam: Dark Omen",
      ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/1/pfx/drive_c/Program Files/Dark Omen"
      " = Steam (Proton): Program Files/Dark Omen"}},
    {"SnapSteam",
     {Save("snap/steam/common/.local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog + "/DARKOMEN.SAV", 2),
      Link("snap/steam/common/.steam/steam", "$HOME/snap/steam/common/.local/share/Steam")},
     {"snap/steam/common/.local/share/Steam/steamapps/compatdata/2000/pfx/" + kGog
      + " = Steam (Proton): " + kGogLabel}},
    {"SameGameInTwoProtonPrefixesIsNumbered",
     {Save(".local/share/Steam/steamapps/compatdata/10/pfx/" + kGog + "/DARKOMEN.SAV", 2),
      Save(".local/share/Steam/steamapps/compatdata/20/pfx/" + kGog + "/DARKOMEN.SAV", 7)},
     {".local/share/Steam/steamapps/compatdata/20/pfx/" + kGog + " = Steam (Proton): " + kGogLabel,
      ".local/share/Steam/steamapps/compatdata/10/pfx/" + kGog + " = Steam (Proton): " + kGogLabel + " (2)"}},
    {"BottlesAndFlatpakBottles",
     {Save(".local/share/bottles/bottles/Games/" + kGog + "/DARKOMEN.SAV", 2),
      Save(".var/app/com.usebottles.bottles/data/bottles/bottles/Old Games/drive_c/Program Files (x86)/Dark Omen/"
           "darkomen.sav",
           5)},
     {".var/app/com.usebottles.bottles/data/bottles/bottles/Old Games/drive_c/Program Files (x86)/Dark Omen"
      " = Bottles (Old Games): Program Files (x86)/Dark Omen",
      ".local/share/bottles/bottles/Games/" + kGog + " = Bottles (Games): " + kGogLabel}},
    {"DataHomeMovesBottlesAndSteam",
     {Save("data/bottles/bottles/B/" + kGog + "/DARKOMEN.SAV", 1),
      Save("data/Steam/steamapps/common/Dark Omen/DARKOMEN.SAV", 2)},
     {"data/Steam/steamapps/common/Dark Omen = Steam: Dark Omen",
      "data/bottles/bottles/B/" + kGog + " = Bottles (B): " + kGogLabel},
     {},
     "$HOME/data"},
    {"PlayOnLinuxAndCrossOver",
     {Save(".PlayOnLinux/wineprefix/DarkOmen/drive_c/Program Files/Dark Omen/SAVEGAME/DARKOMEN.SAV", 3),
      Save(".cxoffice/Games/" + kGog + "/DARKOMEN.SAV", 2)},
     {".PlayOnLinux/wineprefix/DarkOmen/drive_c/Program Files/Dark Omen/SAVEGAME"
      " = PlayOnLinux (DarkOmen): Program Files/Dark Omen/SAVEGAME",
      ".cxoffice/Games/" + kGog + " = CrossOver (Games): " + kGogLabel}},
    {"LutrisGamesFolderAndItsGameFiles",
     {Save("Games/dark-omen/" + kGog + "/DARKOMEN.SAV", 2),
      Text(".config/lutris/games/dark-omen-1700000000.yml",
           "game:\n  exe: $HOME/lutris-prefixes/omen/drive_c/x.exe\n  prefix: $HOME/lutris-prefixes/omen\n"
           "system:\n  prefix_command: ''\nwine:\n  version: lutris-7.2\n"),
      Save("lutris-prefixes/omen/drive_c/users/me/AppData/Local/Dark Omen/darkomen.sav", 4),
      Text("cfg/lutris/games/other-1.yml", "game:\n  prefix: '$HOME/moved-config/omen'\n"),
      Save("moved-config/omen/" + kGog + "/DARKOMEN.SAV", 1)},
     {"lutris-prefixes/omen/drive_c/users/me/AppData/Local/Dark Omen = Lutris (omen): users/.../Local/Dark Omen",
      "Games/dark-omen/" + kGog + " = Lutris (dark-omen): " + kGogLabel}},
    {"LutrisGameFilesUnderConfigHome",
     {Text("cfg/lutris/games/other-1.yml", "game:\n  prefix: '$HOME/moved-config/omen'\n"),
      Save("moved-config/omen/" + kGog + "/DARKOMEN.SAV", 1)},
     {"moved-config/omen/" + kGog + " = Lutris (omen): " + kGogLabel},
     {},
     {},
     "$HOME/cfg"},
    // PyYAML writes what is not ASCII as \x escapes in double quotes.
    {"LutrisFileWithEscapes",
     {Text(".config/lutris/games/dark-omen-1.yml",
           "game:\n  exe: \"$HOME/Jeux/Caf\\xE9/drive_c/x.exe\"\n  prefix: \"$HOME/Jeux/Caf\\xE9\"\n"),
      Save("Jeux/Caf\xc3\xa9/" + kGog + "/DARKOMEN.SAV", 1)},
     {"Jeux/Caf\xc3\xa9/" + kGog + " = Lutris (Caf\xc3\xa9): " + kGogLabel}},
    {"HeroicPrefixesGamesAndConfig",
     {Save("Games/Heroic/Prefixes/default/Dark Omen/" + kGog + "/DARKOMEN.SAV", 3),
      Save("Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV", 5),
      Text(".config/heroic/GamesConfig/abc.json",
           "{\n  \"abc\": {\n    \"winePrefix\": \"$HOME/heroic-elsewhere/Omen\",\n    \"wineVersion\": {}\n  }\n}\n"),
      Save("heroic-elsewhere/Omen/drive_c/Games/Dark Omen/darkomen.sav", 1),
      Text(".config/heroic/config.json", "{\"defaultSettings\": {\"defaultInstallPath\": \"$HOME/HeroicGames\"}}"),
      Save("HeroicGames/Dark Omen/darkomen.sav", 0)},
     {"Games/Heroic/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME",
      "Games/Heroic/Prefixes/default/Dark Omen/" + kGog + " = Heroic (Dark Omen): " + kGogLabel,
      "heroic-elsewhere/Omen/drive_c/Games/Dark Omen = Heroic (Omen): Games/Dark Omen",
      "HeroicGames/Dark Omen = Heroic: Dark Omen"}},
    // A game installed where the player chose, known from Heroic's list of
    // installed GOG games (native and Flatpak).
    {"HeroicGameAtACustomPath",
     {Text(".config/heroic/gog_store/installed.json",
           "{\"installed\": [{\"platform\": \"windows\", \"executable\": \"\", \"install_path\": "
           "\"$HOME/Spiele/Dark Omen\", \"install_size\": \"1 GiB\", \"appName\": \"1207658990\"}]}"),
      Save("Spiele/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2),
      Text(".var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json",
           "{\"installed\": [{\"install_path\": \"$HOME/Other/Warhammer Dark Omen\"}]}"),
      Save("Other/Warhammer Dark Omen/SAVEGAME/DARKOMEN.SAV", 1)},
     {"Spiele/Dark Omen/SAVEGAME = Heroic: Dark Omen/SAVEGAME",
      "Other/Warhammer Dark Omen/SAVEGAME = Heroic: Warhammer Dark Omen/SAVEGAME"}},
    // Unpacked by hand from GOG's offline installer, outside any prefix.
    {"GamesUnpackedOutsideAPrefix",
     {Save("Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 3), Save("GOG Games/Warhammer Dark Omen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"Games/Dark Omen/SAVEGAME = Games: Dark Omen/SAVEGAME",
      "GOG Games/Warhammer Dark Omen/SAVEGAME = GOG Games: Warhammer Dark Omen/SAVEGAME"}},
    {"NamesOfEitherCase",
     {Save(".wine/drive_c/GOG Games/A/DARKOMEN.SAV", 3), Save(".wine/drive_c/GOG Games/B/DarkOmen.001", 2),
      Save(".wine/drive_c/GOG Games/C/darkomen", 9), Save(".wine/drive_c/GOG Games/C/notdarkomen.sav", 9),
      Save(".wine/drive_c/GOG Games/C/darkomen_sav", 9), Save(".wine/drive_c/GOG Games/C/DARKOMEN", 9),
      Folder(".wine/drive_c/GOG Games/D/darkomen.dir")},
     {".wine/drive_c/GOG Games/A = Wine: GOG Games/A", ".wine/drive_c/GOG Games/B = Wine: GOG Games/B"}},
    // The game's program and the files it ships carry its name too, and a
    // newer program must not win the start folder.
    {"TheGamesOwnFilesAreNoSaves",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 1), File(".wine/drive_c/GOG Games/Dark Omen/DARKOMEN.EXE", 9, 900000),
      File(".wine/drive_c/GOG Games/Dark Omen/DarkOmen.dll", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/darkomen.ico", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/Darkomen.lnk", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/DARKOMEN.TXT", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/darkomen.pdf", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/DarkOmen.HTML", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/darkomen.ini", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/darkomen.url", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/darkomen.bat", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/darkomen.cfg", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/darkomen.log", 9, 9000),
      File(".wine/drive_c/GOG Games/Dark Omen/darkomen.com", 9, 9000),
      // Too short to hold the gold field.
      File(".wine/drive_c/GOG Games/Short/DARKOMEN.SAV", 9, 651),
      File(".wine/drive_c/GOG Games/Just Long Enough/DARKOMEN.SAV", 2, 652)},
     {".wine/drive_c/GOG Games/Just Long Enough = Wine: GOG Games/Just Long Enough",
      ".wine/" + kGog + " = Wine: " + kGogLabel}},
    {"LinkedFoldersAreNotFollowed",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 1), Link(".wine/dosdevices/z:", "/"),
      Link(".wine/dosdevices/c:", "../drive_c"),
      // Were these followed, the saves below would be found through them.
      Link(".wine/drive_c/Games/z:", "/"), Link(".wine/drive_c/Games/home", "$HOME"),
      // Hidden, as the home's visible folders are looked into for game
      // folders.
      Link(".wine/drive_c/GOG Games/Elsewhere", "$HOME/.outside"), Save(".outside/SAVEGAME/DARKOMEN.SAV", 9),
      Link(".wine/drive_c/users/player/Documents", "$HOME/Documents"), Save("Documents/Dark Omen/DARKOMEN.SAV", 8),
      Link(".local/share/Steam/steamapps/common/Linked Game", "$HOME/.outside"),
      Link(".local/share/bottles/bottles/Linked", "$HOME/.wine"),
      Link(".wine/drive_c/GOG Games/Save link", "$HOME/.outside/SAVEGAME/DARKOMEN.SAV"),
      Link(".wine/drive_c/GOG Games/darkomen.lnk.sav", "$HOME/.outside/SAVEGAME/DARKOMEN.SAV")},
     {".wine/" + kGog + " = Wine: " + kGogLabel}},
    {"PrefixInsideAGameFolderIsNotWalkedThrough",
     {Text(".config/heroic/config.json", "{\"defaultInstallPath\": \"$HOME/Games\"}"),
      Save("Games/omen/" + kGog + "/DARKOMEN.SAV", 1), Save("Games/omen/drive_c/windows/DARKOMEN.SAV", 9),
      Save("Games/Native Game/saves/DARKOMEN.SAV", 2)},
     {"Games/Native Game/saves = Heroic: Native Game/saves", "Games/omen/" + kGog + " = Lutris (omen): " + kGogLabel}},
    {"PrefixWithNoSave",
     {Folder(".local/share/bottles/bottles/Empty/drive_c/Program Files/Some Game/Saves"),
      Folder(".local/share/Steam/steamapps/compatdata/99/pfx/drive_c/users/steamuser"),
      Save(".local/share/bottles/bottles/Full/" + kGog + "/DARKOMEN.SAV", 1)},
     {".local/share/bottles/bottles/Full/" + kGog + " = Bottles (Full): " + kGogLabel}},
    {"DepthLimit",
     {Save(".wine/drive_c/GOG Games/1/2/3/4/5/6/DARKOMEN.SAV", 1),
      Save(".wine/drive_c/GOG Games/1/2/3/4/5/6/7/DARKOMEN.SAV", 2)},
     {".wine/drive_c/GOG Games/1/2/3/4/5/6 = Wine: GOG Games/.../5/6"}},
    {"NewestSaveDecidesTheFolder",
     {Save(".wine/drive_c/GOG Games/A/darkomen.sav", 1), Save(".wine/drive_c/GOG Games/A/darkomen.001", 9),
      Save(".wine/drive_c/GOG Games/B/darkomen.sav", 5)},
     {".wine/drive_c/GOG Games/A = Wine: GOG Games/A", ".wine/drive_c/GOG Games/B = Wine: GOG Games/B"}},
    {"MostRecentFirstAcrossPlaces",
     {Save(".wine/" + kGog + "/DARKOMEN.SAV", 2),
      Save(".local/share/Steam/steamapps/compatdata/5/pfx/" + kGog + "/DARKOMEN.SAV", 8),
      Save(".local/share/bottles/bottles/B/" + kGog + "/DARKOMEN.SAV", 5),
      Save("Games/omen/" + kGog + "/DARKOMEN.SAV", 1)},
     {".local/share/Steam/steamapps/compatdata/5/pfx/" + kGog + " = Steam (Proton): " + kGogLabel,
      ".local/share/bottles/bottles/B/" + kGog + " = Bottles (B): " + kGogLabel,
      ".wine/" + kGog + " = Wine: " + kGogLabel, "Games/omen/" + kGog + " = Lutris (omen): " + kGogLabel}},
    // Hostile and odd records and folders. A place that resolves to the
    // root would walk the whole machine (and offer the stray save, which no
    // launcher names).
    {"SteamGamesFolderLinkedToTheRoot",
     {Link(".local/share/Steam/steamapps/common", "/"), Save("stray/Dark Omen/DARKOMEN.SAV", 9),
      Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)},
     {".wine/" + kGog + " = Wine: " + kGogLabel}},
    {"HeroicGameInstalledAtTheRoot",
     {Text(".config/heroic/gog_store/installed.json", "{\"installed\": [{\"install_path\": \"/\"}]}"),
      Save("stray/Dark Omen/DARKOMEN.SAV", 9), Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)},
     {".wine/" + kGog + " = Wine: " + kGogLabel}},
    // The dialogs could not open it (its name does not convert): the next
    // save folder is offered instead.
    {"SaveFolderNameNotUtf8",
     {Save(".wine/drive_c/GOG Games/Dark Omen \xff\xfe/SAVEGAME/DARKOMEN.SAV", 9),
      Save(".wine/drive_c/GOG Games/Dark Omen \xc3\xa9/SAVEGAME/DARKOMEN.SAV", 5),
      Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)},
     {".wine/drive_c/GOG Games/Dark Omen \xc3\xa9/SAVEGAME = Wine: GOG Games/Dark Omen \xc3\xa9/SAVEGAME",
      ".wine/" + kGog + " = Wine: " + kGogLabel}},
    // Control characters in a prefix's and a folder's names: the labels
    // show them escaped, the folder to open is the real one.
    {"ControlCharactersInNames",
     {Save("prefixes/dark\tomen/drive_c/GOG Games/Dark\nOmen/SAVEGAME/DARKOMEN.SAV", 2)},
     {"prefixes/dark\tomen/drive_c/GOG Games/Dark\nOmen/SAVEGAME = Wine (dark\\x09omen): GOG "
      "Games/Dark\\x0AOmen/SAVEGAME"},
     "$HOME/prefixes/dark\tomen"},
    // Each library a group of its own, up to the file's cap: the real
    // library is read well within the bound, whatever else the file names.
    {"FortyThousandLibrariesInOneSettingsFile",
     {Text(".local/share/Steam/steamapps/libraryfolders.vdf", fortyThousandLibraries()),
      Save("SteamLibrary/steamapps/common/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2),
      Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)},
     {"SteamLibrary/steamapps/common/Dark Omen/SAVEGAME = Steam: Dark Omen/SAVEGAME",
      ".wine/" + kGog + " = Wine: " + kGogLabel},
     {},
     {},
     {},
     10},
};

void PrintTo(const HomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindsSaveFolders : public ::testing::TestWithParam<HomeCase> {};

TEST_P(FindsSaveFolders, MostRecentFirst)
{
    const HomeCase& c = GetParam();
    Home home;
    home.build(c.layout);
    Options options = unhurried();
    options.bounds.time = std::chrono::seconds(c.seconds);
    const Snapshot found = findSaveFolders(home.environment(c.winePrefix, c.dataHome, c.configHome), options);
    EXPECT_EQ(home.shown(found), c.expected);
    EXPECT_EQ(found.failures, 0u);
    EXPECT_TRUE(found.finished);
    EXPECT_FALSE(found.boundReached);
}

INSTANTIATE_TEST_SUITE_P(Homes, FindsSaveFolders, ::testing::ValuesIn(kHomes),
                         [](const ::testing::TestParamInfo<HomeCase>& info) { return std::string(info.param.name); });

TEST(SaveFinder, NewestTimeIsTheNewestSaves)
{
    Home home;
    home.build({Save(".wine/drive_c/GOG Games/A/darkomen.sav", 1), Save(".wine/drive_c/GOG Games/A/darkomen.001", 9)});
    const Snapshot found = findSaveFolders(home.environment(), unhurried());
    ASSERT_EQ(found.folders.size(), 1u);
    EXPECT_EQ(found.folders[0].newest, std::chrono::system_clock::from_time_t(1'700'000'000 + 9));
}

// Links, launcher files and places that overlap name folders again: each
// is read once and named alike on every search of the same home, however
// the threads happen to meet it.
TEST(SaveFinder, SameFoldersOnEveryPress)
{
    Home home;
    home.build({Save(".local/share/Steam/steamapps/compatdata/7/pfx/" + kGog + "/DARKOMEN.SAV", 6),
                Save(".wine/" + kGog + "/DARKOMEN.SAV", 1), Save("Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV", 3),
                Save("Games/Dark Omen Copy/SAVEGAME/DARKOMEN.SAV", 2), Save("Games/Native/saves/DARKOMEN.SAV", 4)});
    const Snapshot once = findSaveFolders(home.environment(), unhurried());
    home.build(
        {Link(".steam/steam", "$HOME/.local/share/Steam"), Link(".steam/root", "$HOME/.local/share/Steam"),
         Text(".local/share/Steam/steamapps/libraryfolders.vdf",
              "\"libraryfolders\" { \"0\" { \"path\" \"$HOME/.steam/steam\" } \"1\" { \"path\" \"$HOME/lib\" } }"),
         Link("lib", "$HOME/.local/share/Steam"), Link("wine-link", "$HOME/.wine"),
         // Heroic's games folder is ~/Games itself: Heroic names them.
         Text(".config/heroic/config.json", "{\"defaultInstallPath\": \"~/Games\"}")});
    std::vector<std::string> expected = home.shown(once);
    // Games directly in ~/Games are Heroic's now.
    for (std::string& line : expected)
        if (line.rfind("Games/", 0) == 0 && line.find("Games/Heroic/") != 0)
            line.replace(line.find(" = Games: "), 10, " = Heroic: ");
    ASSERT_EQ(expected.size(), 5u);
    for (int press = 0; press < 5; ++press) {
        SCOPED_TRACE(press);
        const Snapshot again = findSaveFolders(home.environment("$HOME/wine-link"), unhurried());
        EXPECT_EQ(home.shown(again), expected);
    }
}

// One search thread, never replaced: the turns places take are then the
// same on every run, whatever else the machine is doing. (With more threads
// a thread the system preempts holds its place's turn meanwhile.)
Options turnByTurn(std::size_t entries)
{
    Options o = unhurried();
    o.bounds.entries = entries;
    o.threads = 1;
    o.stalledAfter = std::chrono::hours(1);
    return o;
}

// A save two levels into a small place is found however large the places
// before it: places take turns instead of being read one after another,
// and the bounds (far above this tree in real use) only cut the large one.
TEST(SaveFinderFairness, SmallPlaceBehindATreeLargerThanTheBounds)
{
    struct Case {
        const char* name;
        std::string bigTree;
        std::vector<Item> small;
        std::string expected;
    };
    const Case cases[] = {
        {"Bottles behind a Steam library",
         ".local/share/Steam/steamapps/common/Big Game",
         {Save(".local/share/bottles/bottles/B/drive_c/Program Files/Publisher/Saves/DARKOMEN.SAV", 1)},
         ".local/share/bottles/bottles/B/drive_c/Program Files/Publisher/Saves = Bottles (B): Program "
         "Files/Publisher/Saves"},
        {"Lutris behind a Heroic prefix",
         "Games/Heroic/Prefixes/default/Big/drive_c/Program Files/Big Game",
         {Text(".config/lutris/games/x-1.yml", "game:\n  prefix: $HOME/lutris/x\n"),
          Save("lutris/x/drive_c/Program Files/Publisher/Saves/DARKOMEN.SAV", 1)},
         "lutris/x/drive_c/Program Files/Publisher/Saves = Lutris (x): Program Files/Publisher/Saves"},
        {"Wine behind a Steam prefix",
         ".local/share/Steam/steamapps/compatdata/1/pfx/drive_c/users/steamuser/Big",
         {Save(".wine/drive_c/Program Files/Publisher/Saves/DARKOMEN.SAV", 1)},
         ".wine/drive_c/Program Files/Publisher/Saves = Wine: Program Files/Publisher/Saves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const std::size_t big = home.bulk(c.bigTree, 60, 500);
        home.build(c.small);
        const Snapshot found = findSaveFolders(home.environment(), turnByTurn(big / 3));
        EXPECT_TRUE(found.boundReached);
        EXPECT_EQ(home.shown(found), std::vector<std::string> {c.expected});
    }
}

// In one place, a folder named like the game is read before the others,
// and so are the folders inside it.
TEST(SaveFinderFairness, FoldersNamedLikeTheGameFirst)
{
    Home home;
    const std::size_t big = home.bulk(".wine/drive_c/Program Files/Big Game", 60, 500);
    home.build({Save(".wine/drive_c/Program Files/Warhammer - Dark Omen/Data/SAVEGAME/DARKOMEN.SAV", 1)});
    const Snapshot found = findSaveFolders(home.environment(), turnByTurn(big / 3));
    EXPECT_TRUE(found.boundReached);
    EXPECT_EQ(home.shown(found),
              std::vector<std::string> {".wine/drive_c/Program Files/Warhammer - Dark Omen/Data/SAVEGAME"
                                        " = Wine: Program Files/.../Data/SAVEGAME"});
}

// The time bound, on a clock the test moves.
TEST(SaveFinderBounds, TimeBoundStopsTheSearch)
{
    Home home;
    for (int p = 0; p < 20; ++p)
        home.build({Save(".local/share/bottles/bottles/B" + std::to_string(p) + "/" + kGog + "/DARKOMEN.SAV", p)});
    // The search starts at the first look; every later look is a minute on.
    // Shared, not on this stack: search threads may look once more after
    // the test has moved on.
    struct Clock {
        SteadyClock::time_point start = SteadyClock::now();
        std::atomic<int> looks {0};
        std::atomic<bool> late {true};
    };
    const auto clock = std::make_shared<Clock>();
    std::atomic<bool>& late = clock->late;
    Options options = unhurried();
    options.bounds.time = std::chrono::seconds(30);
    options.now = [clock] {
        return clock->late && clock->looks++ > 0 ? clock->start + std::chrono::minutes(1) : clock->start;
    };
    auto search = linuxSearch(home.environment(), options);
    search->start();
    ASSERT_TRUE(search->waitUntilFinished(std::chrono::seconds(30)));
    const Snapshot found = search->snapshot();
    EXPECT_TRUE(found.boundReached);
    EXPECT_TRUE(found.folders.empty());

    late = false;
    const Snapshot all = findSaveFolders(home.environment(), options);
    EXPECT_FALSE(all.boundReached);
    EXPECT_EQ(all.folders.size(), 20u);
}

// A lister whose listing of any folder below a given one blocks until the
// test lets it go, as a hard-mounted share whose server is down.
class StallingLister : public ForwardingLister {
public:
    StallingLister(std::shared_ptr<Lister> real, std::vector<std::string> stalled)
        : ForwardingLister(std::move(real))
        , stalled_(std::move(stalled))
    {}
    ~StallingLister() override { release(); }

    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        hold(folder);
        return inner().list(folder, id, entries);
    }
    std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        hold(folder);
        return inner().facts(folder, name);
    }
    std::optional<std::string> resolve(const std::string& path) override
    {
        hold(path);
        return inner().resolve(path);
    }
    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        hold(path);
        return inner().readRecord(path, most);
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }
    int held() const { return held_; }

private:
    void hold(const std::string& path)
    {
        for (const std::string& s : stalled_) {
            if (path.rfind(s, 0) == 0) {
                std::unique_lock<std::mutex> lock(mutex_);
                ++held_;
                wake_.wait(lock, [this] { return released_; });
                return;
            }
        }
    }

    std::vector<std::string> stalled_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::atomic<int> held_ {0};
};

// Stalled places stall only themselves: every other place is searched to
// its end, results can be read at any moment, and dropping the search
// does not wait for the stuck calls, however many there are.
TEST(SaveFinderStalls, StalledPlacesStallOnlyThemselves)
{
    Home home;
    std::string vdf = "\"libraryfolders\" {";
    std::vector<std::string> stalled;
    for (int n = 0; n < 6; ++n) {
        const std::string lib = "share" + std::to_string(n) + "/SteamLibrary";
        vdf += " \"" + std::to_string(n) + "\" { \"path\" \"$HOME/" + lib + "\" }";
        home.build({Save(lib + "/steamapps/common/Dark Omen/SAVEGAME/DARKOMEN.SAV", 9)});
        stalled.push_back(home / ("share" + std::to_string(n)));
    }
    home.build({Text(".local/share/Steam/steamapps/libraryfolders.vdf", vdf + " }"),
                Save(".local/share/Steam/steamapps/compatdata/2/pfx/" + kGog + "/DARKOMEN.SAV", 3),
                Save(".wine/" + kGog + "/DARKOMEN.SAV", 1),
                Save(".local/share/bottles/bottles/B/" + kGog + "/DARKOMEN.SAV", 2)});
    auto lister = std::make_shared<StallingLister>(posixLister(), stalled);
    Options options = unhurried();
    options.threads = 2;
    options.stalledAfter = std::chrono::milliseconds(100);
    {
        Search search(lister, linuxSources(home.environment()), options);
        search.start();
        ASSERT_TRUE(search.waitUntilFinished(std::chrono::seconds(60)));
        const Snapshot found = search.snapshot();
        EXPECT_EQ(home.shown(found),
                  (std::vector<std::string> {".local/share/Steam/steamapps/compatdata/2/pfx/" + kGog
                                                 + " = Steam (Proton): " + kGogLabel,
                                             ".local/share/bottles/bottles/B/" + kGog + " = Bottles (B): " + kGogLabel,
                                             ".wine/" + kGog + " = Wine: " + kGogLabel}));
        // One call per library, and one per share by the scans of the
        // home's top folders, each in a group of its own.
        EXPECT_EQ(lister->held(), 12);
        // Leaving the scope drops the search while six calls are stuck.
    }
    lister->release();
}

// A lister that throws when it lists one folder: an error deep in a
// system's calls, or memory running out.
class ThrowingLister : public ForwardingLister {
public:
    ThrowingLister(std::shared_ptr<Lister> real, std::string folder, bool badAlloc)
        : ForwardingLister(std::move(real))
        , folder_(std::move(folder))
        , badAlloc_(badAlloc)
    {}
    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        if (folder == folder_) {
            if (badAlloc_)
                throw std::bad_alloc();
            throw std::runtime_error("cannot list");
        }
        return inner().list(folder, id, entries);
    }

private:
    std::string folder_;
    bool badAlloc_;
};

// A task that throws ends alone: the program goes on, the failure is
// counted, and every other place is still searched.
TEST(SaveFinderFailures, ATaskThatThrowsEndsAlone)
{
    struct Case {
        const char* name;
        bool sourceThrows;  // else the listing of the Bottles prefix
        bool badAlloc;
    };
    for (const Case& c :
         {Case {"a source throws", true, false}, Case {"a source runs out of memory", true, true},
          Case {"a listing throws", false, false}, Case {"a listing runs out of memory", false, true}}) {
        SCOPED_TRACE(c.name);
        Home home;
        home.build({Save(".wine/" + kGog + "/DARKOMEN.SAV", 1),
                    Save(".local/share/bottles/bottles/B/" + kGog + "/DARKOMEN.SAV", 2),
                    Save(".local/share/bottles/bottles/C/" + kGog + "/DARKOMEN.SAV", 3)});
        auto sources = linuxSources(home.environment());
        if (c.sourceThrows) {
            const bool badAlloc = c.badAlloc;
            sources.insert(sources.begin(), SourceEntry {"broken", [badAlloc](Discovery&) {
                                                             if (badAlloc)
                                                                 throw std::bad_alloc();
                                                             throw std::runtime_error("a record that cannot be read");
                                                         }});
        }
        auto lister = std::make_shared<ThrowingLister>(
            posixLister(), c.sourceThrows ? std::string() : home / ".local/share/bottles/bottles/C/drive_c",
            c.badAlloc);
        Search search(lister, std::move(sources), unhurried());
        search.start();
        ASSERT_TRUE(search.waitUntilFinished(std::chrono::seconds(60)));
        const Snapshot found = search.snapshot();
        std::vector<std::string> expected;
        if (c.sourceThrows)
            expected.push_back(".local/share/bottles/bottles/C/" + kGog + " = Bottles (C): " + kGogLabel);
        expected.push_back(".local/share/bottles/bottles/B/" + kGog + " = Bottles (B): " + kGogLabel);
        expected.push_back(".wine/" + kGog + " = Wine: " + kGogLabel);
        EXPECT_EQ(home.shown(found), expected);
        EXPECT_EQ(found.failures, 1u);
        EXPECT_FALSE(found.boundReached);
    }
}

// A call that comes back after the search was declared done, with more to
// read: the search stays done (the dialog was told so), and what the call
// brought is still read, by threads a supervisor keeps, even when the
// first of them stalls again.
TEST(SaveFinderStalls, ACallThatReturnsAfterTheSearchIsDone)
{
    Home home;
    home.build({Save("late/Dark Omen/SAVEGAME/DARKOMEN.SAV", 5), Folder("stalls/again")});
    auto lister = std::make_shared<StallingLister>(posixLister(), std::vector<std::string> {home / "stalls"});
    struct Gate {
        std::mutex mutex;
        std::condition_variable wake;
        bool open = false;
    };
    const auto gate = std::make_shared<Gate>();
    const std::string late = home / "late";
    const std::string stalls = home / "stalls/again";
    std::vector<SourceEntry> sources {
        {"slow share", [gate, late, stalls](Discovery& d) {
             {
                 std::unique_lock<std::mutex> lock(gate->mutex);
                 gate->wake.wait(lock, [&] { return gate->open; });
             }
             // Back with two more libraries: the first stalls for good.
             d.addSource({"another stalled share", [stalls](Discovery& d) { d.lister().resolve(stalls); }});
             d.addSource({"a library", [late](Discovery& d) { d.addPlace({late, late, "Steam", {}, true, 0}); }});
         }}};
    Options options = unhurried();
    options.threads = 1;
    options.stalledAfter = std::chrono::milliseconds(100);
    Search search(lister, std::move(sources), options);
    search.start();
    ASSERT_TRUE(search.waitUntilFinished(std::chrono::seconds(30)));
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->wake.notify_all();
    bool alwaysDone = true;
    std::vector<std::string> shown;
    for (int i = 0; i < 1000 && shown.empty(); ++i) {
        const Snapshot s = search.snapshot();
        alwaysDone = alwaysDone && s.finished;
        shown = home.shown(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(alwaysDone) << "the search came back from done";
    EXPECT_EQ(shown, std::vector<std::string> {"late/Dark Omen/SAVEGAME = Steam: Dark Omen/SAVEGAME"});
    lister->release();
}

// A folder read in many chunks, each slow (a big folder on a cold disk
// or a slow share): the call takes many times the stall time. One whose
// chunks keep coming is working, and the search is not done without it;
// one that brings nothing back is a stall, and the search is done without
// waiting for it.
class ChunkedLister : public ForwardingLister {
public:
    ChunkedLister(std::shared_ptr<Lister> real, std::string slow, bool chunksArrive)
        : ForwardingLister(std::move(real))
        , slow_(std::move(slow))
        , chunksArrive_(chunksArrive)
    {}
    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        if (folder == slow_) {
            for (int chunk = 0; chunk < 40; ++chunk) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                if (chunksArrive_)
                    progress::step();
            }
        }
        return inner().list(folder, id, entries);
    }

private:
    std::string slow_;
    bool chunksArrive_;
};

TEST(SaveFinderStalls, ALongListingThatMovesIsNoStall)
{
    const struct {
        const char* name;
        bool chunksArrive;
        bool foundWhenDone;
    } rows[] = {{"chunks keep coming", true, true}, {"nothing comes back", false, false}};
    for (const auto& row : rows) {
        Home home;
        home.build({Save("big/Dark Omen/SAVEGAME/DARKOMEN.SAV", 5)});
        const std::string big = home / "big";
        auto lister = std::make_shared<ChunkedLister>(posixLister(), big, row.chunksArrive);
        std::vector<SourceEntry> sources {{"a library", [big](Discovery& d) {
                                               d.addPlace({big, big, "Steam", {}, true, 0});
                                           }}};
        Options options = unhurried();
        options.threads = 1;
        options.stalledAfter = std::chrono::milliseconds(400);
        Search search(lister, std::move(sources), options);
        search.start();
        ASSERT_TRUE(search.waitUntilFinished(std::chrono::seconds(30))) << row.name;
        EXPECT_EQ(home.shown(search.snapshot()).size(), row.foundWhenDone ? 1u : 0u) << row.name;
        // What the slow call brings is read in the end either way.
        std::vector<std::string> shown;
        for (int i = 0; i < 500 && shown.empty(); ++i) {
            shown = home.shown(search.snapshot());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(shown, std::vector<std::string> {"big/Dark Omen/SAVEGAME = Steam: Dark Omen/SAVEGAME"}) << row.name;
    }
}

// The Linux lister says each chunk of a big folder it got back, so that a
// search's task reading it is seen moving (above).
TEST(SaveFinderStalls, TheListerSaysEachChunk)
{
    Home home;
    home.bulk("photos", 1, 3000);
    std::atomic<std::uint64_t> chunks {0};
    FolderId id;
    std::vector<Entry> entries;
    {
        progress::Binding counting(chunks);
        ASSERT_TRUE(posixLister()->list(home / "photos/data0", id, entries));
    }
    EXPECT_EQ(entries.size(), 3000u);
    // About 30 bytes an entry, read 32 KiB at a time.
    EXPECT_GE(chunks.load(), 2u);
    const std::uint64_t counted = chunks.load();
    posixLister()->list(home / "photos/data0", id, entries);
    EXPECT_EQ(chunks.load(), counted) << "counted outside its binding";
}

// A clock the test moves by hand, and the looks the search takes at it.
class HandClock {
public:
    SteadyClock::time_point now()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++looks_;
        looked_.notify_all();
        return at_;
    }
    void advance(SteadyClock::duration by)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        at_ += by;
    }
    // Waits for the search's next look, so that it judges what came before.
    bool waitForALook()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const int seen = looks_;
        return looked_.wait_for(lock, std::chrono::seconds(10), [&] { return looks_ > seen; });
    }

private:
    std::mutex mutex_;
    std::condition_variable looked_;
    SteadyClock::time_point at_ = SteadyClock::time_point {} + std::chrono::hours(1);
    int looks_ = 0;
};

// The Discovery a source is handed, whose every look at the stop is also
// seen by the test, which lets time pass there.
class WatchedDiscovery final : public Discovery {
public:
    WatchedDiscovery(Discovery& search, std::function<void()> looked)
        : search_(search)
        , looked_(std::move(looked))
    {}
    Lister& lister() override { return search_.lister(); }
    void addPlace(Place place) override { search_.addPlace(std::move(place)); }
    void addSource(SourceEntry source) override { search_.addSource(std::move(source)); }
    bool claim(const std::string& key) override { return search_.claim(key); }
    bool stopping() const override
    {
        const bool over = search_.stopping();
        looked_();
        return over;
    }
    bool spend(std::size_t entries) override { return search_.spend(entries); }

private:
    Discovery& search_;
    std::function<void()> looked_;
};

// A task that keeps working past the stall time is no stalled call: the
// search is not finished until it ends (a launcher's record parsed for many
// times the stall time, or many quick reads one after another), while a
// call blocked on a stalled share still lets the search finish without it.
// The parse is a real one, under the budget every record is read with: its
// looks at the stop (every few hundred nodes) are what tells the search it
// works. At each of the first of them the clock runs on by a quarter of
// the stall time and the search is let look at it (its looks take turns
// under its lock): six stall times pass while the parse runs.
TEST(SaveFinderStalls, AWorkingTaskIsNoStall)
{
    struct Case {
        const char* name;
        bool parse;  // else many quick reads, resting between them
    };
    for (const Case& c : {Case {"a record parsed past the stall time", true},
                          Case {"many small records read one after another", false}}) {
        SCOPED_TRACE(c.name);
        Home home;
        home.build({Save("late/Dark Omen/SAVEGAME/DARKOMEN.SAV", 5), Folder("stalls/again"),
                    Text("records/one.yml", "game: {}\n")});
        auto lister = std::make_shared<StallingLister>(posixLister(), std::vector<std::string> {home / "stalls"});
        const std::string late = home / "late";
        const std::string stalls = home / "stalls/again";
        const std::string record = home / "records/one.yml";
        Options options = unhurried();
        options.stalledAfter = std::chrono::milliseconds(100);
        const auto clock = std::make_shared<HandClock>();
        // The parse's looks at the stop, and those after which the clock ran
        // on and the search looked at it.
        constexpr int kSteps = 24;
        const auto looks = std::make_shared<std::atomic<int>>(0);
        const auto judged = std::make_shared<std::atomic<int>>(0);
        Source work;
        if (c.parse) {
            options.now = [clock] { return clock->now(); };
            const auto stalledAfter = options.stalledAfter;
            work = [late, clock, stalledAfter, looks, judged](Discovery& d) {
                WatchedDiscovery watched(d, [&] {
                    ++*looks;
                    if (*judged == kSteps)
                        return;
                    clock->advance(stalledAfter / 4);
                    if (clock->waitForALook())
                        ++*judged;
                });
                // Names nothing: its 100,000 nodes are spent on aliases.
                EXPECT_TRUE(parseRecords(watched, hoardwright::testing::aliasBomb(9, "lol"), lutrisGameFile).empty());
                d.addPlace({late, late, "Lutris", {}, true, 0});
            };
        } else {
            work = [late, record](Discovery& d) {
                // Ten times the stall time.
                const auto until = SteadyClock::now() + std::chrono::seconds(1);
                while (SteadyClock::now() < until) {
                    d.lister().readRecord(record, kSettingsBytes);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                d.addPlace({late, late, "Lutris", {}, true, 0});
            };
        }
        std::vector<SourceEntry> sources {{"stalled share", [stalls](Discovery& d) { d.lister().resolve(stalls); }},
                                          {"long records", work}};
        Search search(lister, std::move(sources), options);
        search.start();
        ASSERT_TRUE(search.waitUntilFinished(std::chrono::seconds(60)));
        EXPECT_EQ(home.shown(search.snapshot()),
                  std::vector<std::string> {"late/Dark Omen/SAVEGAME = Lutris: Dark Omen/SAVEGAME"})
            << "finished while a task was still working";
        EXPECT_EQ(lister->held(), 1) << "the stalled share was not left behind";
        if (c.parse) {
            EXPECT_GE(*looks, 100) << "the parse did not look at the stop as it went";
            EXPECT_EQ(*judged, kSteps) << "the search did not look at the clock while the parse ran";
        }
        search.stop();
        lister->release();
    }
}

// Once stop() has returned, nothing of the caller's is called again: not
// the clock, not the lister, not a source, even by a call that was under
// way and comes back with a save folder.
TEST(SaveFinderStop, NothingOfTheCallersIsCalledAfterStop)
{
    Home home;
    home.build({Save("gate/DARKOMEN.SAV", 5), Save("other/Dark Omen/DARKOMEN.SAV", 6)});
    // What the test's clock, lister and sources share: a gate that holds
    // the listing of one folder, and the calls counted after the stop.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool held = false;
        bool open = false;
        std::atomic<bool> stopped {false};
        std::atomic<int> callsAfterStop {0};
        void call()
        {
            if (stopped)
                ++callsAfterStop;
        }
    };
    const auto shared = std::make_shared<Shared>();
    class GateLister : public ForwardingLister {
    public:
        GateLister(std::shared_ptr<Shared> shared, std::string gate)
            : ForwardingLister(posixLister())
            , shared_(std::move(shared))
            , gate_(std::move(gate))
        {}
        bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
        {
            shared_->call();
            if (folder == gate_) {
                std::unique_lock<std::mutex> lock(shared_->mutex);
                shared_->held = true;
                shared_->wake.notify_all();
                shared_->wake.wait(lock, [&] { return shared_->open; });
            }
            return inner().list(folder, id, entries);
        }
        std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
        {
            shared_->call();
            return inner().facts(folder, name);
        }
        std::optional<std::string> resolve(const std::string& path) override
        {
            shared_->call();
            return inner().resolve(path);
        }
        std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
        {
            shared_->call();
            return inner().readRecord(path, most);
        }

    private:
        std::shared_ptr<Shared> shared_;
        std::string gate_;
    };
    const std::string gate = home / "gate";
    const std::string other = home / "other";
    std::vector<SourceEntry> sources {{"gated share",
                                       [shared, gate](Discovery& d) {
                                           shared->call();
                                           d.addPlace({gate, gate, "Wine", {}, true, 0});
                                       }},
                                      {"another", [shared, other](Discovery& d) {
                                           shared->call();
                                           d.addPlace({other, other, "Wine", {}, true, 0});
                                       }}};
    Options options = unhurried();
    options.threads = 1;
    options.stalledAfter = std::chrono::hours(1);
    options.now = [shared] {
        shared->call();
        return SteadyClock::now();
    };
    Search search(std::make_shared<GateLister>(shared, gate), std::move(sources), options);
    search.start();
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        ASSERT_TRUE(shared->wake.wait_for(lock, std::chrono::seconds(60), [&] { return shared->held; }));
    }
    search.stop();
    shared->stopped = true;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->open = true;
    }
    shared->wake.notify_all();
    // The listing under way comes back with a save; the thread then ends.
    ASSERT_TRUE(threads::waitUntilAllEnded(std::chrono::seconds(60)));
    EXPECT_EQ(shared->callsAfterStop, 0);
    EXPECT_TRUE(search.snapshot().finished);
}

// A real stalled folder: a FUSE mirror that sleeps in every call, holding
// a Steam library, as a network share whose server is slow.
TEST(SaveFinderStalls, SleepingFuseLibrary)
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "/dev/fuse is not usable here: no FUSE test";
    if (::access("/usr/bin/python3", X_OK) != 0 || std::system("/usr/bin/python3 -c 'import fusepy' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-fusepy is not installed: no FUSE test";
    Home home;
    home.build({Save("share-source/SteamLibrary/steamapps/common/Dark Omen/SAVEGAME/DARKOMEN.SAV", 9), Folder("share"),
                Text(".local/share/Steam/steamapps/libraryfolders.vdf",
                     "\"libraryfolders\" { \"0\" { \"path\" \"$HOME/share/SteamLibrary\" } }"),
                Save(".wine/" + kGog + "/DARKOMEN.SAV", 1)});
    const std::string mount = home / "share";
    const pid_t daemon = ::fork();
    ASSERT_GE(daemon, 0);
    if (daemon == 0) {
        const std::string script = std::string(HOARDWRIGHT_TESTS_DIR) + "/support/slowfs.py";
        const std::string source = home / "share-source";
        ::execl("/usr/bin/python3", "python3", script.c_str(), source.c_str(), mount.c_str(), "30", nullptr);
        ::_exit(127);
    }
    // Mounted once the mount table says so (the mount itself answers late).
    bool mounted = false;
    for (int i = 0; i < 200 && !mounted; ++i) {
        std::ifstream mounts("/proc/self/mounts");
        std::string line;
        while (std::getline(mounts, line))
            mounted = mounted || line.find(" " + mount + " fuse") != std::string::npos;
        if (!mounted)
            ::usleep(50'000);
    }
    struct Unmount {
        std::string mount;
        pid_t daemon;
        ~Unmount()
        {
            // Lazily, as the daemon may still be asleep in a call.
            const int rc = std::system(
                ("fusermount3 -u -z '" + mount + "' 2>/dev/null || umount -l '" + mount + "' 2>/dev/null").c_str());
            (void)rc;
            ::kill(daemon, SIGKILL);
            ::waitpid(daemon, nullptr, 0);
        }
    } unmount {mount, daemon};
    if (!mounted)
        GTEST_SKIP() << "the FUSE mirror could not be mounted here";

    Options options = unhurried();
    options.stalledAfter = std::chrono::milliseconds(500);
    auto search = linuxSearch(home.environment(), options);
    search->start();
    // Each call into the share sleeps 30 s: finishing well before that
    // shows that nothing waited for it.
    ASSERT_TRUE(search->waitUntilFinished(std::chrono::seconds(20)));
    EXPECT_EQ(home.shown(search->snapshot()), std::vector<std::string> {".wine/" + kGog + " = Wine: " + kGogLabel});
    search.reset();
}

// Records the CPU and I/O priority of the threads that list folders.
class PriorityProbe : public ForwardingLister {
public:
    explicit PriorityProbe(std::shared_ptr<Lister> real)
        : ForwardingLister(std::move(real))
    {}
    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, tid);
        constexpr int kWhoProcess = 1;
        const long io = ::syscall(SYS_ioprio_get, kWhoProcess, static_cast<int>(tid));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.insert({nice, static_cast<int>(io >> 13)});
            callers_.insert(tid);
        }
        return inner().list(folder, id, entries);
    }

    std::set<std::pair<int, int>> seen() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    bool calledFrom(id_t tid) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return callers_.count(tid) > 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::pair<int, int>> seen_;
    std::set<id_t> callers_;
};

// Nothing else on the machine should feel the search: its threads list
// folders at nice 19 and in the idle I/O class, and never on the caller's
// thread, whose own priority stays as it was.
TEST(SaveFinder, SearchesAtTheLowestPriorityOffTheCallersThread)
{
    Home home;
    home.build({Save(".wine/" + kGog + "/DARKOMEN.SAV", 1),
                Save(".local/share/bottles/bottles/B/" + kGog + "/DARKOMEN.SAV", 2)});
    auto probe = std::make_shared<PriorityProbe>(posixLister());
    Options options = unhurried();
    options.background = true;
    const int niceBefore = ::getpriority(PRIO_PROCESS, 0);
    Search search(probe, linuxSources(home.environment()), options);
    search.start();
    ASSERT_TRUE(search.waitUntilFinished(std::chrono::seconds(60)));
    EXPECT_EQ(search.snapshot().folders.size(), 2u);
    constexpr int kIdleClass = 3;
    EXPECT_EQ(probe->seen(), (std::set<std::pair<int, int>> {{19, kIdleClass}}));
    EXPECT_FALSE(probe->calledFrom(static_cast<id_t>(::syscall(SYS_gettid))));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), niceBefore);
}

std::string describe(const Snapshot& found)
{
    std::string out;
    for (const SaveFolder& f : found.folders)
        out += f.folder + '\n';
    return out;
}

// Folders another user's program cannot read are passed over in silence.
// Root reads everything, so as root the search runs in a child process under
// the unprivileged "nobody" ids.
// The threads this process runs now, as the kernel counts them.
int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}
const int kThreadsAtStart = threadCount();

TEST(SaveFinder, UnreadableFoldersAreSkipped)
{
    Home home;
    home.build({Save(".wine/" + kGog + "/DARKOMEN.SAV", 1),
                Save(".wine/drive_c/GOG Games/Locked/SAVEGAME/DARKOMEN.SAV", 5),
                Save(".local/share/Steam/steamapps/compatdata/7/pfx/" + kGog + "/DARKOMEN.SAV", 6),
                Save(".local/share/bottles/bottles/Shut/" + kGog + "/DARKOMEN.SAV", 7),
                Text(".config/heroic/config.json", "{\"winePrefix\": \"$HOME/.local/share/bottles/bottles/Shut\"}")});
    const std::string locked[] = {home / ".wine/drive_c/GOG Games/Locked",
                                  home / ".local/share/Steam/steamapps/compatdata/7",
                                  home / ".local/share/bottles/bottles/Shut", home / ".config/heroic/config.json"};
    for (const std::string& path : locked)
        fs::permissions(path, fs::perms::none);
    // Opened up again before the home is removed, whatever happens.
    struct Reopen {
        const std::string (&paths)[4];
        ~Reopen()
        {
            for (const std::string& path : paths)
                fs::permissions(path, fs::perms(0755));
        }
    } reopen {locked};
    const std::string expected = home / (".wine/" + kGog) + '\n';

    if (::geteuid() != 0) {
        EXPECT_EQ(describe(findSaveFolders(home.environment(), unhurried())), expected);
        return;
    }
    // The searches of the tests before have let go of their callers, but
    // their threads may still be ending (slowly on a loaded machine): a
    // child forked beside them could not start threads of its own under
    // ThreadSanitizer.
    for (int i = 0; i < 600 && threadCount() > kThreadsAtStart; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        const gid_t nogroup = 65534;
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // Make sure the folders really are closed to this process.
        if (::access(locked[0].c_str(), R_OK) == 0)
            ::_exit(3);
        const std::string text = describe(findSaveFolders(home.environment(), unhurried()));
        const bool written = ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot take root's rights away here (exit " << WEXITSTATUS(status) << ")";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, expected);
}

// Every path and modification time below the home, folders included.
std::map<std::string, fs::file_time_type> snapshot(const std::string& home)
{
    std::map<std::string, fs::file_time_type> out;
    for (const auto& e : fs::recursive_directory_iterator(home)) {
        std::error_code ec;
        out[e.path().string()] = e.is_symlink() ? fs::file_time_type {} : fs::last_write_time(e.path(), ec);
    }
    return out;
}

TEST(SaveFinder, CreatesAndChangesNothing)
{
    Home home;
    home.build({Save(".wine/" + kGog + "/DARKOMEN.SAV", 1), Link(".wine/dosdevices/z:", "/"),
                Save(".local/share/Steam/steamapps/compatdata/7/pfx/" + kGog + "/DARKOMEN.SAV", 6),
                Text(".local/share/Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\" { }"),
                Text(".config/heroic/config.json", "{}")});
    const auto before = snapshot(home.path());
    const Snapshot found = findSaveFolders(home.environment(), unhurried());
    EXPECT_EQ(found.folders.size(), 2u);
    EXPECT_EQ(snapshot(home.path()), before);
}

TEST(SaveFinder, NoHomeFindsNothing)
{
    EXPECT_TRUE(findSaveFolders(Environment {}, unhurried()).folders.empty());
    EXPECT_TRUE(findSaveFolders(Environment {"relative/home", {}, {}, {}}, unhurried()).folders.empty());
}

TEST(SaveFinderNames, PatternsMatchEitherCase)
{
    struct Case {
        const char* name;
        bool matches;
    };
    for (const Case& c : {Case {"darkomen.sav", true}, Case {"DARKOMEN.SAV", true}, Case {"DarkOmen.001", true},
                          Case {"darkomen.", true}, Case {"darkomen", false}, Case {"notdarkomen.sav", false},
                          Case {"darkomen_sav", false}, Case {"darkomen.sav.bak", true}, Case {"", false}}) {
        EXPECT_EQ(matchesAny(c.name, kPatterns), c.matches) << '"' << c.name << '"';
    }
    EXPECT_FALSE(matchesAny("darkomen.sav", {}));
    EXPECT_TRUE(matchesAny("GAME.SAV", {"darkomen.*", "*.sav"}));
    EXPECT_TRUE(matchesAny("save7.dat", {"save[0-9].dat"}));
    EXPECT_TRUE(matchesAny("a.b", {"?.?"}));
}

TEST(SaveFinderNames, WhatCountsAsASave)
{
    struct Case {
        const char* name;
        FileFacts facts;
        bool save;
    };
    const FileFacts plain {true, 700, {}};
    for (const Case& c : {Case {"DARKOMEN.SAV", plain, true},
                          Case {"darkomen.001", plain, true},
                          Case {"DarkOmen.sav", {true, 652, {}}, true},
                          Case {"DarkOmen.sav", {true, 651, {}}, false},
                          Case {"DARKOMEN.SAV", {false, 700, {}}, false},
                          Case {"DARKOMEN.EXE", plain, false},
                          Case {"darkomen.Exe", plain, false},
                          Case {"DARKOMEN.DLL", plain, false},
                          Case {"darkomen.com", plain, false},
                          Case {"darkomen.bat", plain, false},
                          Case {"darkomen.ico", plain, false},
                          Case {"darkomen.lnk", plain, false},
                          Case {"darkomen.url", plain, false},
                          Case {"darkomen.txt", plain, false},
                          Case {"darkomen.pdf", plain, false},
                          Case {"darkomen.htm", plain, false},
                          Case {"darkomen.HTML", plain, false},
                          Case {"darkomen.ini", plain, false},
                          Case {"darkomen.cfg", plain, false},
                          Case {"darkomen.log", plain, false},
                          Case {"darkomen.exe.sav", plain, true},
                          Case {"other.sav", plain, false}}) {
        EXPECT_EQ(isSave(c.name, c.facts, kPatterns), c.save) << c.name << " of " << c.facts.size;
    }
}

TEST(SaveFinderNames, NamedLikeTheGame)
{
    struct Case {
        const char* name;
        bool like;
    };
    for (const Case& c : {Case {"Dark Omen", true}, Case {"DarkOmen", true}, Case {"DARKOMEN", true},
                          Case {"Warhammer Dark Omen", true}, Case {"Warhammer - Dark_Omen (GOG)", true},
                          Case {"SAVEGAME", true}, Case {"SaveGames", true}, Case {"Dark", false}, Case {"Omen", false},
                          Case {"Saved Games", false}, Case {"", false}}) {
        EXPECT_EQ(looksLikeTheGame(c.name), c.like) << c.name;
    }
}

TEST(SaveFinderNames, ShortPaths)
{
    struct Case {
        const char* relative;
        const char* shown;
    };
    for (const Case& c :
         {Case {"SAVEGAME", "SAVEGAME"}, Case {"Dark Omen/SAVEGAME", "Dark Omen/SAVEGAME"},
          Case {"GOG Games/Dark Omen/SAVEGAME", "GOG Games/Dark Omen/SAVEGAME"},
          Case {"users/steamuser/AppData/Local/Dark Omen", "users/.../Local/Dark Omen"}, Case {"", ""}}) {
        EXPECT_EQ(shortPath(c.relative), c.shown) << c.relative;
    }
    EXPECT_EQ(shortPath("GOG Games\\Dark Omen\\SAVEGAME", '\\'), "GOG Games/Dark Omen/SAVEGAME");
}

// A label is the launcher and the folder below the place's base; a base
// that is a root ends in its separator, which is not a letter to drop. A
// label is one line of text whatever the folder's name holds: control
// characters show as "\x" and their code; every other letter stays.
TEST(SaveFinderNames, Labels)
{
    struct Case {
        const char* name;
        std::string launcher;
        std::string base;
        std::string folder;
        char separator;
        std::string label;
    };
    const std::string steam = "/home/p/lib/common";
    for (const Case& c : {
             Case {"BelowTheRoot", "Heroic", "/", "/DarkOmen", '/', "Heroic: DarkOmen"},
             Case {"TwoBelowTheRoot", "Heroic", "/", "/DarkOmen/SAVEGAME", '/', "Heroic: DarkOmen/SAVEGAME"},
             Case {"BelowADriveRoot", "C:", "C:\\", "C:\\Games\\SAVEGAME", '\\', "C:: Games/SAVEGAME"},
             Case {"BelowALibrary", "Steam", steam, steam + "/Dark Omen/SAVEGAME", '/', "Steam: Dark Omen/SAVEGAME"},
             Case {"BelowAWindowsFolder", "GOG", "C:\\GOG Games", "C:\\GOG Games\\Dark Omen", '\\', "GOG: Dark Omen"},
             Case {"TheBaseItself", "Wine", "/home/p/.wine/drive_c", "/home/p/.wine/drive_c", '/', "Wine: drive_c"},
             Case {"NewlineInAFoldersName", "Steam", steam, steam + "/Dark\nOmen/SAVEGAME", '/',
                   "Steam: Dark\\x0AOmen/SAVEGAME"},
             Case {"TabAndCarriageReturn", "Steam", steam, steam + "/Dark\tOmen\r/SAVEGAME", '/',
                   "Steam: Dark\\x09Omen\\x0D/SAVEGAME"},
             Case {"TerminalEscapeSequence", "Steam", steam, steam + "/\x1b[2JDark Omen", '/',
                   "Steam: \\x1B[2JDark Omen"},
             Case {"FirstAndLastOfTheLowControls", "Steam", steam,
                   steam
                       + "/\x01"
                         "Dark Omen\x1f",
                   '/', "Steam: \\x01Dark Omen\\x1F"},
             Case {"Delete", "Steam", steam, steam + "/Dark Omen\x7f", '/', "Steam: Dark Omen\\x7F"},
             // U+0085 (next line) and U+009F, the first and last of the
             // high controls, are two bytes each in UTF-8.
             Case {"HighControls", "Steam", steam, steam + "/Dark\xc2\x85Omen\xc2\x9f", '/',
                   "Steam: Dark\\x85Omen\\x9F"},
             // Letters whose UTF-8 shares bytes with the controls: U+00A0
             // (after U+009F), U+00C5 (0xC3 0x85), U+2005 (0xE2 0x80 0x85).
             Case {"LettersNextToTheControls", "Steam", steam, steam + "/Dark\xc2\xa0Omen \xc3\x85 \xe2\x80\x85", '/',
                   "Steam: Dark\xc2\xa0Omen \xc3\x85 \xe2\x80\x85"},
             Case {"TruncatedLetterAtTheEnd", "Steam", steam, steam + "/Dark Omen\xc2", '/', "Steam: Dark Omen\xc2"},
             // The label is shown as it is, so a backslash is no escape.
             Case {"BackslashInALinuxName", "Steam", steam, steam + "/Dark\\x0AOmen", '/', "Steam: Dark\\x0AOmen"},
             // A prefix found by its shape is labelled with its folder.
             Case {"NewlineInTheLauncherPart", "Wine (~/dark\nomen)", steam, steam + "/Dark Omen", '/',
                   "Wine (~/dark\\x0Aomen): Dark Omen"},
         }) {
        EXPECT_EQ(folderLabel(c.launcher, c.base, c.folder, c.separator), c.label) << c.name;
    }
}

// The search looks for what both dialogs' filters offer.
TEST(SaveFinderNames, TheSearchsPatternsAreTheFilters)
{
    EXPECT_EQ(savePatterns(), std::vector<std::string> {std::string(fixcommand::kSavePattern)});
}

TEST(SaveFinderNames, Utf8AsTheDialogsTakeIt)
{
    struct Case {
        std::string text;
        bool valid;
    };
    for (const Case& c : {Case {"Dark Omen", true}, Case {"Caf\xc3\xa9", true}, Case {"\xe2\x82\xac", true},
                          Case {"\xf0\x9f\x8e\xae", true}, Case {"\xff", false}, Case {"\xc3", false},
                          Case {"\xc0\xaf", false} /* overlong "/" */, Case {"\xed\xa0\x80", false} /* surrogate */,
                          Case {"\xf4\x90\x80\x80", false} /* past U+10FFFF */, Case {"\xe2\x82", false}}) {
        EXPECT_EQ(isUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
    }
}

struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::string> values;
};

// Each case's text read by read(text, budget), with a budget of its own:
// the paths of the records of one kind.
template <std::size_t N, class Read>
void expectEachRead(const TextCase (&cases)[N], Read read, Record::Kind kind)
{
    for (const TextCase& c : cases) {
        RecordBudget budget;
        std::vector<std::string> values;
        for (const Record& r : read(c.text, budget))
            if (r.kind == kind)
                values.push_back(r.path);
        EXPECT_EQ(values, c.values) << c.name;
    }
}

TEST(LauncherFiles, SteamLibraryFolders)
{
    const TextCase cases[] = {
        {"libraries as blocks with a path",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n\t\t\"label\"\t\t\"\"\n"
         "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"404262992\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/"
         "games/"
         "SteamLibrary\"\n\t}\n}\n",
         {"/home/p/.local/share/Steam", "/mnt/games/SteamLibrary"}},
        {"older numbered values",
         "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n\t\"ContentStatsID\"\t\t\"-1\"\n"
         "\t\"1\"\t\t\"/mnt/games/SteamLibrary\"\n}\n",
         {"/mnt/games/SteamLibrary"}},
        {"escaped quote and backslash",
         "\"libraryfolders\" { \"0\" { \"path\" \"/mnt/a \\\"b\\\" \\\\c\" } }",
         {"/mnt/a \"b\" \\c"}},
        {"comments and a path cut short",
         "// written by Steam\n\"libraryfolders\" { \"0\" { \"path\" \"/ok\" } \"1\" { \"path\" \"/cut",
         {"/ok"}},
        {"app sizes are not paths", "\"libraryfolders\" { \"0\" { \"apps\" { \"10\" \"20\" } } }", {}},
        {"empty", "", {}},
        {"not a vdf at all",
         "\x7f"
         "ELF\x02\x01\x01{{{}}}\"",
         {}},
    };
    expectEachRead(cases, steamLibraryPaths, Record::library);
}

TEST(LauncherFiles, LutrisGamePrefixes)
{
    const TextCase cases[] = {
        {"plain",
         "game:\n  exe: /g/x.exe\n  prefix: /home/p/Games/dark-omen\nwine:\n  version: x\n",
         {"/home/p/Games/dark-omen"}},
        {"single quotes", "game:\n  prefix: '/home/p/It''s here'\n", {"/home/p/It's here"}},
        {"double quotes", "game:\n  prefix: \"/home/p/a b\"\n", {"/home/p/a b"}},
        {"comment after a plain value", "game:\n  prefix: /home/p/x # the prefix\n", {"/home/p/x"}},
        {"other keys that start alike", "system:\n  prefix_command: firejail\n  prefixes: /x\n", {}},
        {"empty value", "game:\n  prefix:\n", {}},
        {"windows line ends", "game:\r\n  prefix: /home/p/y\r\n", {"/home/p/y"}},
        // PyYAML's escapes for what is not ASCII.
        {"x escape", "game:\n  prefix: \"/home/p/Caf\\xE9\"\n", {"/home/p/Caf\xc3\xa9"}},
        {"u escape", "game:\n  prefix: \"/home/p/\\u00C9t\\xE9\"\n", {"/home/p/\xc3\x89t\xc3\xa9"}},
        {"flow style", "game: {exe: /g/x.exe, prefix: /home/p/flow}\n", {"/home/p/flow"}},
        {"folded over two lines", "game:\n  prefix: \"/home/p/long\n    name\"\n", {"/home/p/long name"}},
        {"not YAML at all", "game: [unclosed\n  prefix: \"/x\n", {}},
    };
    expectEachRead(cases, lutrisGameFile, Record::prefix);
}

TEST(LauncherFiles, HeroicJsonStrings)
{
    const TextCase cases[] = {
        {"nested game settings",
         "{\"abc\": {\"winePrefix\": \"/home/p/Games/Heroic/Prefixes/default/Omen\"}}",
         {"/home/p/Games/Heroic/Prefixes/default/Omen"}},
        {"escapes",
         "{\"winePrefix\" : \"\\/home\\/p\\/\\\"q\\\"\\\\ \\u00e9\\ud83d\\ude00\"}",
         {"/home/p/\"q\"\\ \xc3\xa9\xf0\x9f\x98\x80"}},
        {"a longer key that ends alike", "{\"defaultWinePrefix\": \"/a\", \"winePrefix\": \"/b\"}", {"/b"}},
        {"the name as a value", "{\"note\": \"winePrefix\", \"x\": 1}", {}},
        {"not a string", "{\"winePrefix\": null}", {}},
        {"cut short", "{\"winePrefix\": \"/home/p/unfinished", {}},
        {"several", "{\"a\": {\"winePrefix\": \"/1\"}, \"b\": {\"winePrefix\": \"/2\"}}", {"/1", "/2"}},
        {"inside a list", "{\"installed\": [{\"winePrefix\": \"/1\"}, {\"winePrefix\": \"/2\"}]}", {"/1", "/2"}},
        {"a lone surrogate costs only its own value",
         "{\"a\": {\"winePrefix\": \"/Caf\\udce9\"}, \"b\": {\"winePrefix\": \"/ok\"}}",
         {"/Caf\xef\xbf\xbd", "/ok"}},
        {"a high surrogate alone before a quote",
         "{\"winePrefix\": \"/a\\ud83d\", \"x\": \"\\ude00\"}",
         {"/a\xef\xbf\xbd"}},
        {"an escaped backslash before u", "{\"winePrefix\": \"/a\\\\udce9\"}", {"/a\\udce9"}},
        {"nested deeper than any settings file",
         std::string(5000, '[') + "{\"winePrefix\": \"/deep\"}" + std::string(5000, ']'),
         {}},
    };
    expectEachRead(cases, heroicGameConfig, Record::prefix);
}

// This system's search, as both faces start it: its home and the launchers'
// variables come from the process's environment.
class ProcessEnvironment {
public:
    void set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    ~ProcessEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second)
                ::setenv(it->first, it->second->c_str(), 1);
            else
                ::unsetenv(it->first);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct SystemSearchCase {
    const char* name;
    bool variablesSet;
    std::vector<std::string> expected;
};

class SystemSearchEnvironment : public ::testing::TestWithParam<SystemSearchCase> {};

TEST_P(SystemSearchEnvironment, ReadsTheHomeAndTheLaunchersVariables)
{
    const SystemSearchCase& c = GetParam();
    Home home;
    // One save in the home's own prefix, one reachable only through
    // $WINEPREFIX, one only through $XDG_DATA_HOME (winetricks' prefixes).
    home.build({Save(".wine/drive_c/GOG Games/Home/SAVEGAME/DARKOMEN.SAV", 1),
                Save("elsewhere/prefix/drive_c/GOG Games/Prefix/SAVEGAME/DARKOMEN.SAV", 2),
                Save("elsewhere/data/wineprefixes/dark/drive_c/GOG Games/Data/SAVEGAME/DARKOMEN.SAV", 3)});
    ProcessEnvironment env;
    env.set("HOME", home.path());
    env.set("WINEPREFIX", c.variablesSet ? home / "elsewhere/prefix" : "");
    env.set("XDG_DATA_HOME", c.variablesSet ? home / "elsewhere/data" : "");
    env.set("XDG_CONFIG_HOME", "");
    const auto search = systemSearch();
    ASSERT_TRUE(search);
    search->start();
    ASSERT_TRUE(search->waitUntilFinished(std::chrono::seconds(60)));
    std::vector<std::string> found;
    for (const SaveFolder& f : search->snapshot().folders)
        found.push_back(f.folder.substr(home.path().size() + 1));
    EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, SystemSearchEnvironment,
    ::testing::Values(SystemSearchCase {"home_alone", false, {".wine/drive_c/GOG Games/Home/SAVEGAME"}},
                      SystemSearchCase {"wine_prefix_and_data_home",
                                        true,
                                        {"elsewhere/data/wineprefixes/dark/drive_c/GOG Games/Data/SAVEGAME",
                                         "elsewhere/prefix/drive_c/GOG Games/Prefix/SAVEGAME",
                                         ".wine/drive_c/GOG Games/Home/SAVEGAME"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The Windows program under Wine offers its own search's folders and the
// Linux home's (named through Z:) as one search.
TEST(SystemSearch, MergesTheLinuxHomeSeenFromWine)
{
    Home windows;
    Home linux;
    windows.build({Save(".wine/drive_c/GOG Games/Windows/SAVEGAME/DARKOMEN.SAV", 1)});
    linux.build({Save(".wine/drive_c/GOG Games/Linux/SAVEGAME/DARKOMEN.SAV", 2),
                 Save(".wine/drive_c/GOG Games/Older/SAVEGAME/DARKOMEN.SAV", 0)});
    SystemSearch both(std::make_unique<Search>(posixLister(), linuxSources(windows.environment()), unhurried()),
                      std::make_unique<Search>(posixLister(), linuxSources(linux.environment()), unhurried()));
    EXPECT_FALSE(both.snapshot().finished) << "not started";
    both.start();
    ASSERT_TRUE(both.waitUntilFinished(std::chrono::seconds(60)));
    const Snapshot found = both.snapshot();
    EXPECT_TRUE(found.finished);
    EXPECT_EQ(found.foldersFound, 3u);
    std::vector<std::string> folders;
    for (const SaveFolder& f : found.folders)
        folders.push_back(f.folder);
    EXPECT_EQ(folders, (std::vector<std::string> {zDrivePath(linux / ".wine/drive_c/GOG Games/Linux/SAVEGAME"),
                                                  windows / ".wine/drive_c/GOG Games/Windows/SAVEGAME",
                                                  zDrivePath(linux / ".wine/drive_c/GOG Games/Older/SAVEGAME")}));
    EXPECT_EQ(both.snapshot(2).folders.size(), 2u) << "at most the number asked for";
}

}  // namespace
}  // namespace hoardwright::savefinder
