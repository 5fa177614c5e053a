/*
 * Checks the body ApiService builds for a location, the environment row it picks for a base
 * address, and its reading of resource texts. The first two are called on the class without a
 * service object. Reading a resource needs a SimWorld that is alive and was given the folder
 * holding the file.
 */
#include "services/ApiService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

TEST(ApiServiceTest, LocationBodyKeepsEachValueInsideItsString) {
    // These characters would end or break a JSON string if they were pasted in without escaping.
    const std::string values[] = {"plain", "quote \" backslash \\ newline \n tab \t", "\x01\x1f",
                                  "</script>\u2028"};
    for (const auto& value : values) {
        const auto body = nlohmann::json::parse(ApiService::LocationBody(value, value, value));
        // Comparing the whole object shows that a value neither changes nor adds members of its
        // own.
        EXPECT_EQ(body, (nlohmann::json{{"value", value}, {"latitude", value}, {"longitude", value}}))
            << value;
    }
    // Bytes that are not UTF-8 are replaced rather than breaking the body.
    EXPECT_TRUE(nlohmann::json::accept(ApiService::LocationBody("\xff\xfe", "1", "2")));
}

TEST(ApiServiceTest, LocationRowsMatchExactlyAndInOrder) {
    const auto row3 = ApiService::LocationEnvironmentFor(Texts::LocationMatchUrl3);
    EXPECT_EQ(row3.TokenUrl, Texts::LocationTokenUrl3);
    EXPECT_EQ(row3.UploadUrl, Texts::LocationUploadUrl3);
    // None of these equals a row in full, so one added character is enough to get the fallback.
    for (const auto& base :
         {std::string(""), Texts::LocationMatchUrl1 + "x", std::string("HTTP://127.0.0.1:18080"),
          std::string("http://127.0.0.1:18080/portal/")}) {
        const auto row = ApiService::LocationEnvironmentFor(base);
        EXPECT_EQ(row.ClientValue, Texts::LocationFallbackValue) << base;
        EXPECT_EQ(row.TokenUrl, Texts::LocationFallbackValue) << base;
    }
}

TEST(ApiServiceTest, ReadResourceTextDropsAByteOrderMarkAndRaisesForAMissingResource) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("tessrin-resources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "table.json", std::ios::binary) << "\xEF\xBB\xBF{\"a\":1}";
    {
        // The inner block ends the world before its folder is deleted.
        Platform::Sim::SimWorld world(Platform::Sim::SimOptions{folder.string()});
        const ApiService service;
        EXPECT_EQ(service.ReadResourceText("table.json"), "{\"a\":1}");
        EXPECT_THROW((void)service.ReadResourceText("missing.json"), Platform::Error);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Tessrin::IOS
