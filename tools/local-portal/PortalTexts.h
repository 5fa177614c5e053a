#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tessrin::Tools {

// The configured texts of the build, looked up by name at run time, so the portal serves whatever the
// texts name today (a text that is not configured yet is simply left out of the pages).
class PortalTexts {
public:
    using Values = std::map<std::string, std::string>;

    // The build's texts after the TESSRIN_TEXTS overrides, as the application sees them.
    static PortalTexts FromBuild();
    explicit PortalTexts(Values values) : values_(std::move(values)) {}

    std::optional<std::string> Find(const std::string& name) const;
    // The value, or "" when the text is not configured.
    std::string Get(const std::string& name) const;
    bool Has(const std::string& name) const { return values_.contains(name); }

    // Texts named prefix + number (ExternalLink1, ExternalLink2, ...), in the order of the number.
    std::vector<std::pair<std::string, std::string>> Numbered(const std::string& prefix) const;
    const Values& All() const { return values_; }

private:
    Values values_;
};

}  // namespace Tessrin::Tools
