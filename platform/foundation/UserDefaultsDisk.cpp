#include "platform/foundation/UserDefaultsDisk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace Platform {

bool UserDefaultsDisk::FlushFile(int fd, const std::string& /*path*/) {
    return ::fsync(fd) == 0;
}

bool UserDefaultsDisk::Rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool UserDefaultsDisk::FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace Platform
