/*
 * Packs a lister's requests and replies into bytes and unpacks them again. A call passes through
 * encodeRequest, decodeRequest, answer, encodeReply and decodeReply in that order. A reply does
 * not say which call it answers, so both of its functions must be given the request's call. Fields
 * have no tags: each encoder and its decoder must name them in the same order. Decoders give a
 * whole message or nothing, and the length prefix is made and read apart from them.
 */
#include "core/savefinder/places/listerwire.h"

namespace hoardwright::savefinder::wire {

namespace {

class Writer {
public:
    void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
    void number(std::uint64_t n)
    {
        // Shifts fix the order whatever the processor's own: 258 goes out as 2, 1 and six zeros.
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    void text(std::string_view s)
    {
        number(s.size());
        out_.append(s);
    }
    // Moves the buffer out, so a Writer makes one message and is then spent.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Reads what a Writer wrote; once anything is missing, every later read
// fails too, and the message is refused whole.
class Reader {
public:
    // Only a view is kept: the message's bytes must outlive the Reader.
    explicit Reader(std::string_view in)
        : in_(in)
    {}
    bool byte(std::uint8_t& b)
    {
        if (in_.empty())
            return fail();
        b = static_cast<std::uint8_t>(in_.front());
        in_.remove_prefix(1);
        return true;
    }
    bool number(std::uint64_t& n)
    {
        if (in_.size() < 8)
            return fail();
        n = 0;
        // Each char goes through uint8_t first. Where char is signed, a byte of 0xff would
        // otherwise widen to all ones and spoil the higher bytes.
        for (int i = 0; i < 8; ++i)
            n |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in_[i])) << (8 * i);
        in_.remove_prefix(8);
        return true;
    }
    bool text(std::string& s)
    {
        std::uint64_t n = 0;
        // The length is compared in 64 bits, before any cast, with what is left after its own
        // eight bytes. A huge one fails here, with no memory asked for.
        if (!number(n) || n > in_.size())
            return fail();
        s.assign(in_.substr(0, static_cast<std::size_t>(n)));
        in_.remove_prefix(static_cast<std::size_t>(n));
        return true;
    }
    bool flag(bool& f)
    {
        std::uint8_t b = 0;
        // Any value but 0 and 1 is refused, not read as true.
        if (!byte(b) || b > 1)
            return fail();
        f = b == 1;
        return true;
    }
    // Every byte used, none left over.
    bool done() const { return ok_ && in_.empty(); }
    std::size_t left() const { return in_.size(); }

private:
    bool fail()
    {
        // Emptying the view is what makes later reads fail. As an empty view also looks like a
        // message fully read, ok_ is needed for done() to tell the two apart.
        ok_ = false;
        in_ = {};
        return false;
    }
    std::string_view in_;
    bool ok_ = true;
};

bool knownCall(std::uint8_t c)
{
    // Holds while the values of Call run without a gap from list to readRecord; a call added after
    // readRecord must become the upper bound here.
    return c >= static_cast<std::uint8_t>(Call::list) && c <= static_cast<std::uint8_t>(Call::readRecord);
}

// The smallest an entry can be on the wire: its kind and its name's length.
constexpr std::size_t kSmallestEntry = 1 + 8;

}  // namespace

std::string encodeRequest(const Request& request)
{
    // All four fields are written whatever the call, so decodeRequest needs no cases. A resolve of
    // "/a" with no name takes 1 + 10 + 8 + 8 = 27 bytes.
    Writer w;
    w.byte(static_cast<std::uint8_t>(request.call));
    w.text(request.path);
    w.text(request.name);
    w.number(request.most);
    return w.take();
}

std::optional<Request> decodeRequest(std::string_view bytes)
{
    Reader r(bytes);
    Request request;
    std::uint8_t call = 0;
    if (!r.byte(call) || !knownCall(call))
        return std::nullopt;
    request.call = static_cast<Call>(call);
    if (!r.text(request.path) || !r.text(request.name) || !r.number(request.most) || !r.done())
        return std::nullopt;
    return request;
}

std::string encodeReply(Call call, const Reply& reply)
{
    Writer w;
    // A failed reply is this one zero byte, and decodeReply refuses a failed one with anything
    // after it.
    w.byte(reply.ok ? 1 : 0);
    if (!reply.ok)
        return w.take();
    switch (call) {
    case Call::list:
        w.number(reply.id.device);
        w.number(reply.id.inode);
        w.number(reply.entries.size());
        for (const Entry& e : reply.entries) {
            w.byte(static_cast<std::uint8_t>(e.kind));
            w.text(e.name);
        }
        break;
    case Call::facts:
        w.byte(reply.facts.regular ? 1 : 0);
        w.number(reply.facts.size);
        // The signed tick count travels as its bit pattern: -1 goes as eight bytes of 0xff, and
        // decodeReply's cast makes it -1 again. Both ends must use the same FileTime tick.
        w.number(static_cast<std::uint64_t>(reply.facts.modified.time_since_epoch().count()));
        w.number(reply.facts.volume);
        w.number(reply.facts.index);
        break;
    case Call::resolve:
        w.text(reply.text);
        break;
    case Call::readRecord:
        w.text(reply.text);
        w.number(reply.volume);
        w.number(reply.index);
        break;
    }
    return w.take();
}

std::optional<Reply> decodeReply(Call call, std::string_view bytes)
{
    Reader r(bytes);
    Reply reply;
    if (!r.flag(reply.ok))
        return std::nullopt;
    if (!reply.ok)
        return r.done() ? std::optional<Reply>(std::move(reply)) : std::nullopt;
    switch (call) {
    case Call::list: {
        std::uint64_t count = 0;
        // The count is held against the bytes that are there before reserve uses it: with 90 bytes
        // left, at most 10 entries of nine bytes or more can follow, so 11 is refused.
        if (!r.number(reply.id.device) || !r.number(reply.id.inode) || !r.number(count)
            || count > r.left() / kSmallestEntry)
            return std::nullopt;
        reply.entries.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint8_t kind = 0;
            Entry e;
            // The kind is checked before the cast, with other taken as the highest EntryKind.
            if (!r.byte(kind) || kind > static_cast<std::uint8_t>(EntryKind::other) || !r.text(e.name))
                return std::nullopt;
            e.kind = static_cast<EntryKind>(kind);
            reply.entries.push_back(std::move(e));
        }
        break;
    }
    case Call::facts: {
        std::uint64_t ticks = 0;
        if (!r.flag(reply.facts.regular) || !r.number(reply.facts.size) || !r.number(ticks)
            || !r.number(reply.facts.volume) || !r.number(reply.facts.index))
            return std::nullopt;
        reply.facts.modified = FileTime(FileTime::duration(static_cast<FileTime::rep>(ticks)));
        break;
    }
    case Call::resolve:
        if (!r.text(reply.text))
            return std::nullopt;
        break;
    case Call::readRecord:
        if (!r.text(reply.text) || !r.number(reply.volume) || !r.number(reply.index))
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    // Bytes left over mean that the two sides disagree on the layout, so the reply is refused
    // though each field was read.
    if (!r.done())
        return std::nullopt;
    return reply;
}

std::string lengthPrefix(std::size_t length)
{
    std::string out(kLengthBytes, '\0');
    // A length of 300 becomes 44, 1, 0, 0. Bits above the fourth byte are dropped, so the caller
    // must keep the length within what lengthOf accepts.
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        out[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    return out;
}

std::optional<std::size_t> lengthOf(std::string_view prefix)
{
    if (prefix.size() != kLengthBytes)
        return std::nullopt;
    std::size_t length = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        length |= static_cast<std::size_t>(static_cast<std::uint8_t>(prefix[i])) << (8 * i);
    // kMessageBytes itself, 67,108,864, still passes, and so does 0.
    if (length > kMessageBytes)
        return std::nullopt;
    return length;
}

Reply answer(Lister& lister, const Request& request)
{
    Reply reply;
    switch (request.call) {
    case Call::list:
        reply.ok = lister.list(request.path, reply.id, reply.entries);
        break;
    case Call::facts:
        if (const auto facts = lister.facts(request.path, request.name)) {
            reply.ok = true;
            reply.facts = *facts;
        }
        break;
    case Call::resolve:
        if (auto resolved = lister.resolve(request.path)) {
            reply.ok = true;
            reply.text = std::move(*resolved);
        }
        break;
    case Call::readRecord:
        if (auto file = lister.readRecord(request.path, request.most)) {
            reply.ok = true;
            reply.text = std::move(file->bytes);
            reply.volume = file->volume;
            reply.index = file->index;
        }
        break;
    }
    // A listing can fail after it has set the id or added entries; the fresh Reply drops them, so
    // that a failed answer carries no data.
    if (!reply.ok)
        reply = Reply {};
    return reply;
}

}  // namespace hoardwright::savefinder::wire
