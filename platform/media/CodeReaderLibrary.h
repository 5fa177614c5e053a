#pragma once

#include <string>

#include "platform/media/CodeReaderFunctions.h"

namespace Platform {

// The barcode reader module (zxing-cpp and zbar), loaded on the first read rather than with the
// program. Linked, both libraries and what zbar brings (the video4linux and JPEG libraries) sat in the
// loader's global scope, so every symbol the libraries loaded later at launch looked up walked past
// them, and nothing before the first page reads a code. Frames are read on worker threads: Get() loads
// the module once and throws Platform::Error when it or its entry point is missing. The module stays
// loaded for the life of the process.
class CodeReaderLibrary {
public:
    // The module built with the program, or the one TESSRIN_CODEREADER_MODULE names.
    static const CodeReaderLibrary& Get();
    // The module at path; throws Error when it cannot be loaded or has no entry point.
    explicit CodeReaderLibrary(const std::string& path);

    CodeReaderLibrary(const CodeReaderLibrary&) = delete;
    CodeReaderLibrary& operator=(const CodeReaderLibrary&) = delete;

    const CodeReaderFunctions& Functions() const { return functions_; }

private:
    CodeReaderFunctions functions_;
};

}  // namespace Platform
