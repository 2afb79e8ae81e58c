#pragma once

#include "core/savefinder/engine/search.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A Lister's calls and their answers as bytes, for a lister that runs in
// another process (lister_child_windows.h): under Wine, a thread that lists
// a folder holds a lock of Wine's that every listing of the process needs,
// the Open dialog's included, and keeps it while a stalled network mount
// keeps it waiting; in a process of its own it holds that process alone.
// Plain C++, built and tested on both systems; the other side is trusted no
// more than a file is: every length is checked before it is used.
namespace hoardwright::savefinder::wire {

enum class Call : std::uint8_t { list = 1, facts = 2, resolve = 3, readRecord = 4 };

struct Request {
    Call call = Call::list;
    std::string path;        // the folder (list, facts), the path (resolve, readRecord)
    std::string name;        // facts: the entry's name; list: a pattern ("a*"), or none for all
    std::uint64_t most = 0;  // readRecord: the largest file read
    friend bool operator==(const Request&, const Request&) = default;
};

struct Reply {
    bool ok = false;             // list: read; the others: something to give
    FolderId id;                 // list
    std::vector<Entry> entries;  // list
    FileFacts facts;             // facts
    std::string text;            // resolve: the path; readRecord: the bytes
    std::uint64_t volume = 0;    // readRecord
    std::uint64_t index = 0;     // readRecord
};

// One message's bytes, at most: a record file is read within 16 MiB, and a
// folder's names this large would be a folder of a million entries.
inline constexpr std::size_t kMessageBytes = 64u << 20;
// A message goes as its length in four bytes (least significant first),
// then its bytes.
inline constexpr std::size_t kLengthBytes = 4;

std::string encodeRequest(const Request& request);
std::optional<Request> decodeRequest(std::string_view bytes);
std::string encodeReply(Call call, const Reply& reply);
// Nothing when the bytes are not a whole answer to that call.
std::optional<Reply> decodeReply(Call call, std::string_view bytes);

// The four length bytes before a message.
std::string lengthPrefix(std::size_t length);
// A message's length from its four bytes; nothing over kMessageBytes.
std::optional<std::size_t> lengthOf(std::string_view prefix);

// Answers a request with a lister, as the serving process does.
Reply answer(Lister& lister, const Request& request);

}  // namespace hoardwright::savefinder::wire
