#pragma once

#include <unistd.h>

#include <utility>

// A file descriptor, closed when its owner goes (an exception included):
// the one owner of a raw descriptor in the Linux halves of the core.
namespace hoardwright::system {

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

}  // namespace hoardwright::system
