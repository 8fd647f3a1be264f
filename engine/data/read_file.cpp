#include "engine/data/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dw {

namespace {

std::string sizeText(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Opens without blocking and checks; the descriptor is returned blocking again, or -1.
int openChecked(const std::filesystem::path& file, size_t maxBytes, FileRead& result, std::string& error,
                off_t& size, const std::string& label = "") {
    const std::string name = label.empty() ? "'" + file.string() + "'" : label;
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        result = e == ENOENT ? FileRead::Missing : FileRead::Refused;
        error = name + (e == ENOENT ? " does not exist" : std::string(" cannot be read: ") + std::strerror(e));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = name + " is " + (S_ISREG(st.st_mode) ? std::string("unreadable") : kindOf(st.st_mode)) + ", not a file";
        ::close(fd);
        result = FileRead::Refused;
        return -1;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = name + " is too large (" + std::to_string(st.st_size) + " bytes; at most " + sizeText(maxBytes) + ")";
        ::close(fd);
        result = FileRead::Refused;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = st.st_size;
    result = FileRead::Ok;
    return fd;
}

}  // namespace

FileRead readWholeFile(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& error) {
    out.clear();
    FileRead result = FileRead::Refused;
    off_t size = 0;
    const int fd = openChecked(file, maxBytes, result, error, size);
    if (fd < 0) return result;
    out.resize(static_cast<size_t>(size));
    size_t got = 0;
    // The file may grow or shrink while it is read: never past the bound, never past its end.
    for (;;) {
        if (got == out.size()) {
            if (out.size() >= maxBytes) {
                char more;
                if (::read(fd, &more, 1) > 0) {
                    error = "'" + file.string() + "' is too large (it grew past " + sizeText(maxBytes) + ")";
                    ::close(fd);
                    out.clear();
                    return FileRead::Refused;
                }
                break;
            }
            out.resize(std::min(maxBytes, out.size() + 4096));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "'" + file.string() + "' cannot be read: " + std::strerror(errno);
            ::close(fd);
            out.clear();
            return FileRead::Refused;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return FileRead::Ok;
}

std::string fileProblem(const std::filesystem::path& file, size_t maxBytes, const std::string& label) {
    FileRead result = FileRead::Refused;
    std::string error;
    off_t size = 0;
    const int fd = openChecked(file, maxBytes, result, error, size, label);
    if (fd >= 0) ::close(fd);
    return error;
}

}  // namespace dw
