// Configured texts: overrides for a deployment and the coherence of the shipped set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Error.h"
#include "resources/Texts.h"

namespace {

using Tessrin::IOS::Texts;

TEST(TextsTest, OverrideReplacesKnownNames) {
    Texts::ApplyOverrides({{"BaseUrlEnvironment0", "http://127.0.0.1:9/portal/"}});
    EXPECT_EQ(Texts::BaseUrlEnvironment0, "http://127.0.0.1:9/portal/");
}

TEST(TextsTest, OverrideRejectsUnknownNamesAndNonTexts) {
    EXPECT_THROW(Texts::ApplyOverrides({{"NoSuchText", "x"}}), Platform::Error);
    EXPECT_THROW(Texts::ApplyOverrides({{"LastPageKey", 5}}), Platform::Error);
    EXPECT_THROW(Texts::ApplyOverrides(nlohmann::json::array()), Platform::Error);
}

TEST(TextsTest, UserDefaultsKeysAreDistinct) {
    const std::string* keys[] = {&Texts::LastPageKey,           &Texts::UserAgentDefaultsKey,
                                 &Texts::AppVersionKey,         &Texts::BaseUrlInfoKey,
                                 &Texts::DeviceInfoKey1,        &Texts::DeviceInfoKey2,
                                 &Texts::VariantInfoKey,        &Texts::VersionInfoKey,
                                 &Texts::EnvironmentSettingKey, &Texts::SecondSwitchSettingKey,
                                 &Texts::StringSettingKey};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_FALSE(keys[i]->empty());
        for (std::size_t j = i + 1; j < std::size(keys); ++j) {
            EXPECT_NE(*keys[i], *keys[j]) << "keys " << i << " and " << j << " collide";
        }
    }
}

// A deployment's texts that cannot work are refused at start, naming the text; nothing is applied then.
TEST(TextsTest, OverridesThatCannotWorkAreRefusedNamingTheText) {
    const struct {
        const char* name;
        std::string value;
        std::string said;
    } cases[] = {
        {"BaseUrlEnvironment0", "", "BaseUrlEnvironment0 is empty"},
        {"BaseUrlEnvironment1", "portal.example", "BaseUrlEnvironment1 is not an http or https address"},
        {"BaseUrlEnvironment2", "ftp://portal.example",
         "BaseUrlEnvironment2 is not an http or https address"},
        // An http URI with no host: the portal's pages would have nowhere to come from.
        {"BaseUrlEnvironment0", "http:portal.example", "BaseUrlEnvironment0 is not an http or https address"},
        {"QueryPairPattern", "([a-z]", "QueryPairPattern holds a pattern that does not compile"},
        {"TenCharCodePattern", "*x", "TenCharCodePattern holds a pattern that does not compile"},
        {"PatternTableJson", R"([{"pattern":"(","name":"x"}])", "PatternTableJson row 1 holds a pattern"},
        {"PatternTableJson", "{}", "PatternTableJson is not a JSON array"},
        {"PrefixTableJson", "[{", "PrefixTableJson is not JSON"},
        {"AlertCancelTitle", std::string(Texts::kMaxTextLength + 1, 'x'),
         "AlertCancelTitle is 65537 bytes long"},
    };
    const std::string shippedOk = Texts::AlertOkTitle;
    for (const auto& c : cases) {
        try {
            Texts::ApplyOverrides({{"AlertOkTitle", "changed"}, {c.name, c.value}});
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Platform::Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
        }
        EXPECT_EQ(Texts::AlertOkTitle, shippedOk) << "applied in part with " << c.name;
    }
    Texts::ApplyOverrides({{"BaseUrlEnvironment0", "https://portal.example:8443/"},
                           {"QueryPairPattern", "[?&]([^=]+)=(.*)"},
                           {"AlertOkTitle", std::string(Texts::kMaxTextLength, 'x')}});
    EXPECT_EQ(Texts::BaseUrlEnvironment0, "https://portal.example:8443/");
}

// The barcode tables are checked by the parser's own reading of them: refused is exactly what the
// parser could not use (a pattern row without a pattern text, a pattern that does not compile, a prefix
// key that is neither a text nor null), naming the row; rows the parser reads are accepted.
TEST(TextsTest, BarcodeTablesAreRefusedExactlyWhereTheParserCannotReadThem) {
    const struct {
        const char* name;
        const char* table;
        const char* said;  // "" when accepted
    } cases[] = {
        {"PatternTableJson", R"([{"p":"^A"},{}])", "PatternTableJson row 2 is not an object whose first"},
        {"PatternTableJson", R"([null])", "PatternTableJson row 1 is not an object"},
        {"PatternTableJson", R"(["^A"])", "PatternTableJson row 1 is not an object"},
        {"PatternTableJson", R"([{"p":5}])", "PatternTableJson row 1 is not an object"},
        {"PatternTableJson", R"([{"p":"^A"},{"p":"^B"},{"p":"[b-a]"}])", "PatternTableJson row 3 holds"},
        {"PatternTableJson", R"([{"p":"^A","name":"a"},{"p":"B$"}])", ""},
        {"PatternTableJson", "[]", ""},
        {"PrefixTableJson", R"([{"prefix":91}])", "PrefixTableJson cannot be read: prefix-table row 1"},
        {"PrefixTableJson", R"([{"prefix":"91"},{"prefix":["10"]}])", "prefix-table row 2"},
        {"PrefixTableJson", R"({"prefix":"91"})", "PrefixTableJson is not a JSON array"},
        // A row without a key matches nothing; the parser reads it.
        {"PrefixTableJson", R"([{"prefix":"91"},{},null,{"prefix":null},5])", ""},
    };
    for (const auto& c : cases) {
        std::string refusal;
        try {
            Texts::ApplyOverrides({{c.name, c.table}});
        } catch (const Platform::Error& error) {
            refusal = error.what();
        }
        if (*c.said == 0) {
            EXPECT_EQ(refusal, "") << c.table;
            continue;
        }
        EXPECT_NE(refusal.find(c.said), std::string::npos) << c.table << ": " << refusal;
    }
}

class TextsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = (std::filesystem::temp_directory_path() /
                 ("tessrin-texts-" + std::to_string(::getpid()) + ".json"))
                    .string();
    }
    void TearDown() override { std::filesystem::remove(file_); }
    std::string RefusalOf(const std::string& content) {
        std::ofstream(file_, std::ios::binary) << content;
        try {
            Texts::LoadOverridesFromFile(file_);
        } catch (const Platform::Error& error) {
            return error.what();
        }
        return "";
    }
    std::string file_;
};

// The message names the file, and the text or what is wrong with the file as a whole.
TEST_F(TextsFileTest, RefusalsNameTheFileAndWhatIsWrong) {
    const struct {
        std::string content;
        std::string said;
    } cases[] = {
        {R"({"BaseUrlEnvironment0": )", "not valid JSON: "},
        {R"({"BaseUrlEnvironment0": ""})", "configured text BaseUrlEnvironment0 is empty"},
        {R"({"NoSuchText": "x"})", "unknown configured text: NoSuchText"},
        {R"({"PatternTableJson": "[{\"p\":\"^A\"},{}]"})", "configured text PatternTableJson row 2 is not"},
        {"[]", "must be a JSON object"},
        {std::string(300, '[') + std::string(300, ']'), "nested deeper than"},
        {R"({"AlertOkTitle": ")" + std::string(Texts::kMaxFileLength, 'x') + "\"}", "larger than"},
    };
    for (const auto& c : cases) {
        const std::string refusal = RefusalOf(c.content);
        EXPECT_NE(refusal.find("the text overrides file " + file_ + " (TESSRIN_TEXTS): "), std::string::npos)
            << refusal;
        EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find("[json.exception"), std::string::npos) << refusal;
    }
    EXPECT_NE(RefusalOf("").find("not valid JSON"), std::string::npos);
    EXPECT_EQ(RefusalOf(R"({"AlertOkTitle": "Fine"})"), "");
    EXPECT_EQ(Texts::AlertOkTitle, "Fine");
}

TEST_F(TextsFileTest, AFileThatCannotBeReadIsNamed) {
    std::filesystem::remove(file_);
    try {
        Texts::LoadOverridesFromFile(file_);
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const Platform::Error& error) {
        EXPECT_NE(std::string(error.what()).find(file_ + " (TESSRIN_TEXTS): cannot be read"),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
