// A resources folder of a test's own: an Info.plist and a Settings bundle root list.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace TestSupport {

// Leaves the plist element open, so every writer has to append the closing tag after its own body.
inline const char* const kPlistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";

class ResourcesFolder {
public:
    // The body and version are written without escaping, so callers pass finished plist XML. With
    // withRoot false no Settings.bundle folder exists at all.
    explicit ResourcesFolder(const std::string& rootPlistBody, bool withRoot = true,
                             const std::string& version = "<key>BundleVersion</key><string>3.2.1</string>") {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tessrin-resources-XXXXXX";
        path_ = ::mkdtemp(pattern);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next step.
        std::ofstream(path_ + "/Info.plist") << kPlistHead << "<dict>" << version << "</dict></plist>\n";
        if (withRoot) {
            std::filesystem::create_directories(path_ + "/Settings.bundle");
            std::ofstream(path_ + "/Settings.bundle/Root.plist")
                << kPlistHead << rootPlistBody << "</plist>\n";
        }
    }
    ~ResourcesFolder() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Two copies would own one folder, and the first to be destroyed would delete it under the
    // other.
    ResourcesFolder(const ResourcesFolder&) = delete;
    ResourcesFolder& operator=(const ResourcesFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Both arguments are whole plist elements, which lets a test pass Integer(1) as a key of the wrong
// type.
inline std::string Specifier(const std::string& key, const std::string& defaultValue) {
    return "<dict><key>Key</key>" + key + "<key>DefaultValue</key>" + defaultValue + "</dict>";
}

inline std::string Specifiers(const std::string& items) {
    return "<dict><key>PreferenceSpecifiers</key><array>" + items + "</array></dict>";
}

inline std::string Text(const std::string& value) {
    return "<string>" + value + "</string>";
}
inline std::string Integer(int value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

}  // namespace TestSupport
