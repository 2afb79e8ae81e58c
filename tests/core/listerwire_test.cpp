// The lister's calls as bytes between the Windows program and the child
// processes that list folders for it under Wine: every answer comes back as
// it went, and bytes that are not a whole message are refused, never read
// past. Run by both builds.

#include "core/savefinder/places/listerwire.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace hoardwright::savefinder::wire {
namespace {

// One reply to send through the coder and back. The call travels beside the reply because both
// encodeReply and decodeReply are told which call they serve.
struct ReplyCase {
    const char* name;
    Call call;
    Reply reply;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReplyCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

Reply listed(std::vector<Entry> entries)
{
    Reply r;
    r.ok = true;
    // Each byte of the first number differs, so a swapped or dropped byte would show up in the
    // comparison.
    r.id = {0x1122334455667788ULL, 42};
    r.entries = std::move(entries);
    return r;
}

Reply text(std::string s)
{
    Reply r;
    r.ok = true;
    r.text = std::move(s);
    return r;
}

Reply looked()
{
    Reply r;
    r.ok = true;
    // The negative tick count checks that the sign of a time survives the trip.
    r.facts = {true, 654, FileTime(FileTime::duration(-1234567)), 7, 9};
    return r;
}

Reply record()
{
    // The length is given because the text holds a NUL, where a plain literal would end: 16 bytes
    // of quoted word, the NUL and two braces make 19.
    Reply r = text(std::string("\"libraryfolders\"\0{}", 19));
    r.volume = 3;
    r.index = 0xffffffffffffffffULL;
    return r;
}

// Every call appears with a filled reply and with a default one. EmptyFolder and FolderNotRead
// both carry no entries, so only ok tells them apart.
const std::vector<ReplyCase> kReplies {
    {"FolderWithEveryKind", Call::list,
     listed({{"SAVEGAME", EntryKind::folder}, {"DARKOMEN.SAV", EntryKind::file}, {"z:", EntryKind::other}})},
    {"EmptyFolder", Call::list, listed({})},
    {"NamesWithNewlineAndUtf8", Call::list, listed({{"a\nb", EntryKind::folder}, {"Sauvegardé", EntryKind::file}})},
    {"FolderNotRead", Call::list, Reply {}},
    {"FactsBeforeNineteenSeventy", Call::facts, looked()},
    {"NoFacts", Call::facts, Reply {}},
    {"Resolved", Call::resolve, text("/home/deck/.local/share/Steam")},
    {"NotResolved", Call::resolve, Reply {}},
    {"RecordWithNulByte", Call::readRecord, record()},
    {"NoRecord", Call::readRecord, Reply {}},
};

class Replies : public ::testing::TestWithParam<ReplyCase> {};

// Compares every field whatever the call was, so fields a call doesn't carry must come back at
// their defaults.
void expectSame(const Reply& got, const Reply& want)
{
    EXPECT_EQ(got.ok, want.ok);
    EXPECT_EQ(got.id, want.id);
    // Asserted rather than expected, since the loop below indexes both lists by the size of one.
    ASSERT_EQ(got.entries.size(), want.entries.size());
    for (std::size_t i = 0; i < got.entries.size(); ++i) {
        EXPECT_EQ(got.entries[i].name, want.entries[i].name);
        EXPECT_EQ(got.entries[i].kind, want.entries[i].kind);
    }
    EXPECT_EQ(got.facts.regular, want.facts.regular);
    EXPECT_EQ(got.facts.size, want.facts.size);
    EXPECT_EQ(got.facts.modified, want.facts.modified);
    EXPECT_EQ(got.facts.volume, want.facts.volume);
    EXPECT_EQ(got.facts.index, want.facts.index);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.volume, want.volume);
    EXPECT_EQ(got.index, want.index);
}

TEST_P(Replies, ComeBackAsTheyWent)
{
    const auto& c = GetParam();
    const auto back = decodeReply(c.call, encodeReply(c.call, c.reply));
    // Stops here on a refused reply, because the next line dereferences the optional.
    ASSERT_TRUE(back);
    expectSame(*back, c.reply);
}

// Cut anywhere, or with a byte more, a reply is refused whole: a child that
// died mid-answer gives a failed call, never half a folder.
TEST_P(Replies, CutOrLongerIsRefused)
{
    const auto& c = GetParam();
    const std::string bytes = encodeReply(c.call, c.reply);
    // Starts at 0, so the empty message is tried too, and ends one byte short of the whole.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(decodeReply(c.call, std::string_view(bytes).substr(0, size))) << "cut at " << size;
    EXPECT_FALSE(decodeReply(c.call, bytes + '\0'));
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, Replies, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

struct HostileCase {
    const char* name;
    Call call;
    std::string bytes;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Writes n as eight bytes, lowest first, to build messages by hand without the encoder:
// number(258) gives 02 01 and six zero bytes.
std::string number(std::uint64_t n)
{
    std::string out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(n >> (8 * i)));
    return out;
}

class HostileReplies : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileReplies, AreRefused)
{
    EXPECT_FALSE(decodeReply(GetParam().call, GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileReplies,
    ::testing::Values(
        HostileCase {"Empty", Call::list, ""}, HostileCase {"OkFlagNeitherZeroNorOne", Call::resolve, "\x02"},
        // A count of entries no message could hold: refused before any is
        // made room for.
        HostileCase {"BillionsOfEntries", Call::list, "\x01" + number(1) + number(2) + number(1ULL << 40)},
        HostileCase {"EntryKindUnknown", Call::list, "\x01" + number(1) + number(2) + number(1) + "\x07" + number(0)},
        HostileCase {"NameLongerThanTheMessage", Call::list,
                     "\x01" + number(1) + number(2) + number(1) + std::string(1, '\0') + number(1ULL << 62) + "abc"},
        HostileCase {"TextLengthPastTheEnd", Call::readRecord, "\x01" + number(~0ULL)},
        HostileCase {"FailureWithBytesAfter", Call::facts, std::string("\x00\x00", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Requests, ComeBackAsTheyWentAndCutOnesAreRefused)
{
    for (const Request& request :
         {Request {Call::list, "Z:\\home\\deck\\nas", {}, 0}, Request {Call::facts, "/home/deck/omen32", "drive_c", 0},
          Request {Call::resolve, "", {}, 0},
          Request {Call::readRecord, "/home/deck/.config/lutris/pga.db", {}, 16u << 20}}) {
        const std::string bytes = encodeRequest(request);
        EXPECT_EQ(decodeRequest(bytes), request);
        for (std::size_t size = 0; size < bytes.size(); ++size)
            EXPECT_FALSE(decodeRequest(std::string_view(bytes).substr(0, size)));
    }
    EXPECT_FALSE(decodeRequest("\x09" + number(0) + number(0) + number(0))) << "an unknown call";
}

TEST(Lengths, ComeBackAndNoneOverTheCapIsTaken)
{
    // The cap itself is still accepted and one more is refused below. 70000 doesn't fit in two
    // bytes, so it exercises the higher ones.
    for (const std::size_t length : {std::size_t {0}, std::size_t {1}, std::size_t {70000}, kMessageBytes})
        EXPECT_EQ(lengthOf(lengthPrefix(length)), length);
    EXPECT_FALSE(lengthOf(lengthPrefix(kMessageBytes + 1)));
    EXPECT_FALSE(lengthOf("\xff\xff\xff\xff"));
    EXPECT_FALSE(lengthOf("\x01\x00"));
}

// A lister that fills some entries and then fails, as a folder that goes
// away in the middle of its listing does.
class HalfLister : public Lister {
public:
    bool list(const std::string&, FolderId& id, std::vector<Entry>& entries) override
    {
        // Fills both outputs before failing, so the test can tell whether answer drops them.
        id = {5, 6};
        entries.push_back({"half", EntryKind::folder});
        return false;
    }
    std::optional<FileFacts> facts(const std::string&, const std::string&) override { return std::nullopt; }
    // The suffix makes the result differ from the path asked for, which shows that the path
    // reached the lister and its answer came back in text.
    std::optional<std::string> resolve(const std::string& path) override { return path + "/real"; }
    std::optional<RecordFile> readRecord(const std::string&, std::uint64_t) override { return std::nullopt; }
};

TEST(Answers, AFailedListingSendsNothingOfWhatItRead)
{
    HalfLister lister;
    const Reply failed = answer(lister, {Call::list, "/somewhere", {}, 0});
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.entries.empty());
    // Checks the bytes as well as the struct: neither the id {5, 6} nor the name "half" may reach
    // the other side.
    EXPECT_EQ(encodeReply(Call::list, failed), std::string(1, '\0'));
    EXPECT_EQ(answer(lister, {Call::resolve, "/a", {}, 0}).text, "/a/real");
}

}  // namespace
}  // namespace hoardwright::savefinder::wire
