#pragma once

#include <string>
#include <vector>

namespace Tessrin::Tools {

// The documents the portal offers for download, made in memory so nothing binary is kept in the tree.
class PortalDocuments {
public:
    // A one-page PDF that shows the given lines.
    static std::string Pdf(const std::vector<std::string>& lines);
    // The portal's conversion of an office document: a one-page PDF that names the source URL.
    static std::string Converted(const std::string& source);
    // An RGB PNG image: a band of colour with a checked border, easy to tell apart in a screenshot.
    static std::string Png(int width, int height);
    // The media type served for a download extension (".pdf", ".png", ...).
    static std::string ContentType(const std::string& extension);
    // The bytes served for a download extension.
    static std::string ForExtension(const std::string& extension, const std::string& name);
};

}  // namespace Tessrin::Tools
