#include "core/savefinder/places/lister_child_windows.h"

#include "core/savefinder/engine/forwardinglister.h"
#include "core/savefinder/engine/threads.h"
#include "core/savefinder/places/lister_windows.h"
#include "core/savefinder/places/listerwire.h"
#include "core/savefinder/places/winehome_windows.h"
#include "core/savefinder/places/winepaths.h"
#include "core/savefinder/searchchild_windows.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hoardwright::savefinder {

namespace {

using Clock = std::chrono::steady_clock;

const wchar_t* switchValue(ChildListing listing)
{
    return listing == ChildListing::zDrive ? L"z" : L"windows";
}

// The lister a child serves with, and the one its parent answers the calls
// that touch no disk with: the same kind.
std::shared_ptr<Lister> listingLister(ChildListing listing)
{
    return listing == ChildListing::zDrive ? zDriveLister(windowsLister()) : windowsLister();
}

std::wstring programPath()
{
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size())
        return {};
    path.resize(n);
    return path;
}

// A handle inherited by a child is inherited by every child started while
// it is open: each child is started under this lock, so that it gets its
// own pipe's end and no other's.
SRWLOCK startLock = SRWLOCK_INIT;
LONG pipesMade = 0;

struct Child {
    HANDLE process = nullptr;
    HANDLE pipe = INVALID_HANDLE_VALUE;  // the parent's end, overlapped
    HANDLE done = nullptr;               // signalled when a transfer ends

    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (pipe != INVALID_HANDLE_VALUE)
            CloseHandle(pipe);
        if (done)
            CloseHandle(done);
        if (process)
            CloseHandle(process);
    }

    // Ends the child: one that does not answer in time is caught in a call
    // that may never return.
    void end()
    {
        if (process)
            TerminateProcess(process, 1);
    }

    // Moves all of `size` bytes one way by the deadline; false when the
    // pipe broke or time ran out (the transfer then cancelled and over).
    bool transfer(bool write, char* data, std::size_t size, Clock::time_point deadline)
    {
        while (size > 0) {
            OVERLAPPED overlapped {};
            overlapped.hEvent = done;
            ResetEvent(done);
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
            const BOOL now = write ? WriteFile(pipe, data, chunk, nullptr, &overlapped)
                                   : ReadFile(pipe, data, chunk, nullptr, &overlapped);
            if (!now && GetLastError() != ERROR_IO_PENDING)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            DWORD moved = 0;
            if (WaitForSingleObject(done, static_cast<DWORD>(std::max<std::int64_t>(left.count(), 0)))
                != WAIT_OBJECT_0) {
                // The buffer and the OVERLAPPED are the transfer's until it
                // has ended: cancelled, it ends at once.
                CancelIoEx(pipe, &overlapped);
                GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
                return false;
            }
            if (!GetOverlappedResult(pipe, &overlapped, &moved, FALSE) || moved == 0)
                return false;
            data += moved;
            size -= moved;
        }
        return true;
    }
};

std::unique_ptr<Child> startChild(const std::wstring& program, ChildListing listing, HANDLE job)
{
    auto child = std::make_unique<Child>();
    const std::wstring name = L"\\\\.\\pipe\\hoardwright-search-" + std::to_wstring(GetCurrentProcessId()) + L"-"
                              + std::to_wstring(InterlockedIncrement(&pipesMade));
    child->pipe = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 1 << 16, 1 << 16, 0, nullptr);
    child->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (child->pipe == INVALID_HANDLE_VALUE || !child->done)
        return nullptr;

    std::wstring commandLine = L"\"" + program + L"\" " + kChildSwitch + switchValue(listing);
    PROCESS_INFORMATION info {};
    BOOL started = FALSE;
    AcquireSRWLockExclusive(&startLock);
    SECURITY_ATTRIBUTES inherited {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE theirs =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    if (theirs != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = theirs;
        startup.hStdOutput = theirs;
        startup.hStdError = nullptr;
        started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &startup, &info);
        CloseHandle(theirs);
    }
    ReleaseSRWLockExclusive(&startLock);
    if (!started)
        return nullptr;
    child->process = info.hProcess;
    CloseHandle(info.hThread);
    // In the job, the child ends when the program does, however it ends;
    // one that runs a moment before it is put there ends by itself once its
    // pipe is gone.
    if (job)
        AssignProcessToJobObject(job, info.hProcess);
    return child;
}

// The children of one lister and the calls' traffic through them.
class Children {
public:
    Children(ChildListing listing, std::chrono::milliseconds answerWithin)
        : listing_(listing)
        , answerWithin_(answerWithin)
        , program_(programPath())
        , job_(CreateJobObjectW(nullptr, nullptr))
    {
        if (job_) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
        }
    }
    ~Children()
    {
        // Closing the job ends the children still in it.
        if (job_)
            CloseHandle(job_);
    }
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    std::optional<wire::Reply> call(const wire::Request& request)
    {
        const auto deadline = Clock::now() + answerWithin_;
        std::unique_ptr<Child> child = take(deadline);
        if (!child)
            return std::nullopt;
        std::optional<wire::Reply> reply = exchange(*child, request, deadline);
        if (reply)
            giveBack(std::move(child));
        else
            lose(*child);
        return reply;
    }

private:
    std::optional<wire::Reply> exchange(Child& child, const wire::Request& request, Clock::time_point deadline)
    {
        const std::string body = wire::encodeRequest(request);
        if (body.size() > wire::kMessageBytes)
            return std::nullopt;
        std::string message = wire::lengthPrefix(body.size()) + body;
        std::string prefix(wire::kLengthBytes, '\0');
        if (!child.transfer(true, message.data(), message.size(), deadline)
            || !child.transfer(false, prefix.data(), prefix.size(), deadline))
            return std::nullopt;
        const auto length = wire::lengthOf(prefix);
        if (!length)
            return std::nullopt;
        std::string answer(*length, '\0');
        if (!child.transfer(false, answer.data(), answer.size(), deadline))
            return std::nullopt;
        return wire::decodeReply(request.call, answer);
    }

    // An idle child, or a new one while fewer than kChildrenAtOnce work and
    // kChildrenInAll have been started; nothing when none is free by the
    // deadline or none can be started.
    std::unique_ptr<Child> take(Clock::time_point deadline)
    {
        {
            threads::Locked locked(monitor_);
            for (;;) {
                if (!idle_.empty()) {
                    std::unique_ptr<Child> child = std::move(idle_.back());
                    idle_.pop_back();
                    ++working_;
                    return child;
                }
                if (working_ < kChildrenAtOnce && started_ < kChildrenInAll && !program_.empty()) {
                    ++working_;
                    ++started_;
                    break;
                }
                const auto now = Clock::now();
                if (started_ >= kChildrenInAll && working_ == 0)
                    return nullptr;
                if (now >= deadline)
                    return nullptr;
                monitor_.waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                                 + std::chrono::milliseconds(1));
            }
        }
        std::unique_ptr<Child> child = startChild(program_, listing_, job_);
        if (!child) {
            threads::Locked locked(monitor_);
            --working_;
            monitor_.notifyAll();
        }
        return child;
    }

    void giveBack(std::unique_ptr<Child> child)
    {
        threads::Locked locked(monitor_);
        idle_.push_back(std::move(child));
        --working_;
        monitor_.notifyAll();
    }

    void lose(Child& child)
    {
        child.end();
        threads::Locked locked(monitor_);
        --working_;
        monitor_.notifyAll();
    }

    ChildListing listing_;
    std::chrono::milliseconds answerWithin_;
    std::wstring program_;
    HANDLE job_;
    threads::Monitor monitor_;
    std::vector<std::unique_ptr<Child>> idle_;
    std::size_t working_ = 0;
    std::size_t started_ = 0;
};

// The four calls go to the children; which folders are off limits, how a
// name is joined and the separator are the listing's own lister's.
class ChildLister final : public ForwardingLister {
public:
    ChildLister(ChildListing listing, std::chrono::milliseconds answerWithin)
        : ForwardingLister(listingLister(listing))
        , children_(std::make_shared<Children>(listing, answerWithin))
    {}

    bool list(const std::string& folder, FolderId& id, std::vector<Entry>& entries) override
    {
        auto reply = children_->call({wire::Call::list, folder, {}, 0});
        if (!reply)
            return listByInitials(folder, id, entries);
        if (!reply->ok)
            return false;
        id = reply->id;
        entries.insert(entries.end(), std::make_move_iterator(reply->entries.begin()),
                       std::make_move_iterator(reply->entries.end()));
        return true;
    }

    std::optional<FileFacts> facts(const std::string& folder, const std::string& name) override
    {
        auto reply = children_->call({wire::Call::facts, folder, name, 0});
        if (!reply || !reply->ok)
            return std::nullopt;
        return reply->facts;
    }

    std::optional<std::string> resolve(const std::string& path) override
    {
        auto reply = children_->call({wire::Call::resolve, path, {}, 0});
        if (!reply || !reply->ok)
            return std::nullopt;
        return std::move(reply->text);
    }

    std::optional<RecordFile> readRecord(const std::string& path, std::uint64_t most) override
    {
        auto reply = children_->call({wire::Call::readRecord, path, {}, most});
        if (!reply || !reply->ok || reply->text.size() > most)
            return std::nullopt;
        return RecordFile {std::move(reply->text), reply->volume, reply->index};
    }

private:
    // A folder whose listing got no answer: Wine looks at each entry as it
    // lists, and one entry (a mount that never answers) holds the whole
    // listing. Listed again a first letter at a time, each pattern in a
    // child of its own if need be, the folder gives every name but those
    // that share the hung one's first letter (and names that start with a
    // letter outside these patterns). A folder that does not answer to the
    // first pattern either is given up.
    bool listByInitials(const std::string& folder, FolderId& id, std::vector<Entry>& entries)
    {
        std::set<std::string> names;
        bool answered = false;
        for (const std::string& pattern : initials_) {
            auto reply = children_->call({wire::Call::list, folder, pattern, 0});
            if (!reply) {
                if (!answered)
                    return false;
                continue;
            }
            if (!reply->ok)
                return false;
            answered = true;
            id = reply->id;
            // A name Wine also matches by its short form ("WINE~1" for
            // ".wine") comes under two patterns: taken once.
            for (Entry& e : reply->entries)
                if (names.insert(e.name).second)
                    entries.push_back(std::move(e));
        }
        return answered;
    }

    static std::vector<std::string> initialPatterns()
    {
        std::vector<std::string> out {".*"};
        for (char c = 'a'; c <= 'z'; ++c)
            out.push_back(std::string(1, c) + '*');
        for (char c = '0'; c <= '9'; ++c)
            out.push_back(std::string(1, c) + '*');
        for (const char c : std::string("_-~@#$!+([{'&%=,;^`"))
            out.push_back(std::string(1, c) + '*');
        return out;
    }

    const std::vector<std::string> initials_ = initialPatterns();
    std::shared_ptr<Children> children_;
};

// Moves all of `size` bytes one way through the child's blocking pipe;
// false once the parent has gone.
bool moveAll(HANDLE pipe, bool write, char* data, std::size_t size)
{
    while (size > 0) {
        DWORD moved = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!(write ? WriteFile(pipe, data, chunk, &moved, nullptr) : ReadFile(pipe, data, chunk, &moved, nullptr))
            || moved == 0)
            return false;
        data += moved;
        size -= moved;
    }
    return true;
}

int serve(ChildListing listing)
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!in || in == INVALID_HANDLE_VALUE || !out || out == INVALID_HANDLE_VALUE)
        return 2;
    // The search's own priority, as its threads in the program have.
    threads::enterBackground();
    const std::shared_ptr<Lister> lister = listingLister(listing);
    for (;;) {
        std::string prefix(wire::kLengthBytes, '\0');
        if (!moveAll(in, false, prefix.data(), prefix.size()))
            return 0;  // the parent has gone
        const auto length = wire::lengthOf(prefix);
        if (!length)
            return 1;
        std::string body(*length, '\0');
        if (!moveAll(in, false, body.data(), body.size()))
            return 0;
        const auto request = wire::decodeRequest(body);
        if (!request)
            return 1;
        std::string reply;
        try {
            wire::Reply answered;
            if (request->call == wire::Call::list && !request->name.empty()) {
                // A listing of the names that match a pattern.
                const std::string folder = listing == ChildListing::zDrive ? zDrivePath(request->path) : request->path;
                if (folder.empty() || !listMatching(folder, request->name, answered.id, answered.entries))
                    answered = wire::Reply {};
                else
                    answered.ok = true;
            } else {
                answered = wire::answer(*lister, *request);
            }
            reply = wire::encodeReply(request->call, answered);
        } catch (const std::exception&) {
            reply.clear();
        }
        // A failure (no memory, a folder too large to send) is the call's
        // alone: it answers as an unreadable folder does.
        if (reply.empty() || reply.size() > wire::kMessageBytes)
            reply = wire::encodeReply(request->call, wire::Reply {});
        std::string message = wire::lengthPrefix(reply.size()) + reply;
        if (!moveAll(out, true, message.data(), message.size()))
            return 0;
    }
}

}  // namespace

std::shared_ptr<Lister> childLister(ChildListing listing, std::chrono::milliseconds answerWithin)
{
    return std::make_shared<ChildLister>(listing, answerWithin);
}

std::optional<int> serveIfChild(const wchar_t* commandLine)
{
    if (!commandLine)
        return std::nullopt;
    const std::wstring_view line(commandLine);
    for (const ChildListing listing : {ChildListing::windows, ChildListing::zDrive}) {
        const std::wstring argument = std::wstring(L" ") + kChildSwitch + switchValue(listing);
        if (line.ends_with(argument))
            return serve(listing);
    }
    return std::nullopt;
}

}  // namespace hoardwright::savefinder
