#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/TextUtil.h"

namespace TestSupport {

// The rows of a known-answer file made by tests/data/crypto/make-vectors.sh with the openssl command
// line: tab-separated fields, '#' starts a comment line.
// __FILE__ may be relative to the build folder (ccache's base folder): the files are then looked for
// from the working folder upwards.
inline std::filesystem::path CryptoVectorsPath(const std::string& name) {
    const auto relative = std::filesystem::path("tests") / "data" / "crypto" / name;
    const auto beside = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / relative;
    if (std::filesystem::exists(beside)) {
        return beside;
    }
    for (auto folder = std::filesystem::current_path(); !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / relative)) {
            return folder / relative;
        }
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return beside;
}

inline std::vector<std::vector<std::string>> ReadCryptoVectors(const std::string& name) {
    const auto path = CryptoVectorsPath(name);
    std::ifstream in(path);
    EXPECT_TRUE(in) << "missing " << path;
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() != '#') {
            rows.push_back(Platform::TextUtil::Split(line, "\t"));
        }
    }
    EXPECT_FALSE(rows.empty()) << path;
    return rows;
}

}  // namespace TestSupport
