#pragma once

#include <string>

namespace Platform {

// The calls that make a save of the user defaults durable: the flush of the written temporary file,
// the rename over the old file and the flush of the folder that makes the rename itself stay. A test
// records them to check their order, which a kill test cannot see (the page cache outlives a process).
class UserDefaultsDisk {
public:
    virtual ~UserDefaultsDisk() = default;

    virtual bool FlushFile(int fd, const std::string& path);
    virtual bool Rename(const std::string& from, const std::string& to);
    virtual bool FlushFolder(const std::string& folder);
};

}  // namespace Platform
