// Property lists read into JSON, as the Settings bundle and the information dictionary need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/foundation/PropertyList.h"

namespace {

using Platform::PropertyList;

// Wraps a fragment in the XML declaration and the plist element, so each test states just its own
// value. The body goes in unescaped: an ampersand must already be written as its entity.
std::string Xml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

TEST(PropertyListTest, ReadsEveryKindOfValue) {
    const auto json = PropertyList::Parse(
        Xml("<dict><key>text</key><string>a &amp; b</string><key>count</key><integer>42</integer>"
            "<key>negative</key><integer>-3</integer><key>ratio</key><real>0.5</real>"
            "<key>on</key><true/><key>off</key><false/>"
            "<key>list</key><array><string>x</string><integer>1</integer></array>"
            "<key>nested</key><dict><key>empty</key><string></string></dict></dict>"));
    // The reader hands back the decoded character, not the entity. The parsed value is const, so
    // operator[] cannot add a missing key: each key read here has to stand in the text above.
    EXPECT_EQ(json["text"], "a & b");
    EXPECT_EQ(json["count"], 42);
    EXPECT_EQ(json["negative"], -3);
    EXPECT_DOUBLE_EQ(json["ratio"].get<double>(), 0.5);
    EXPECT_EQ(json["on"], true);
    EXPECT_EQ(json["off"], false);
    EXPECT_EQ(json["list"], nlohmann::json::array({"x", 1}));
    EXPECT_EQ(json["nested"]["empty"], "");
}

TEST(PropertyListTest, ANulInsideAStringDoesNotStopTheProcess) {
    // The length is passed because the constructor for a plain C string would stop at the NUL. It
    // counts the whole literal: 27 characters up to the "a", the NUL, then 17 for "b" and the
    // closing tags, 45 in all. Changing the literal means changing this number.
    const std::string withNul("<dict><key>k</key><string>a\0b</string></dict>", 45);
    const auto json = PropertyList::Parse(Xml(withNul));
    // What follows the NUL is up to the XML reader; the process must live and the text must stay.
    ASSERT_TRUE(json["k"].is_string());
    // Compares just the "a" and the NUL, so it passes whether or not the "b" was kept; a text cut
    // before the NUL has one character and fails.
    EXPECT_EQ(json["k"].get<std::string>().substr(0, 2), std::string("a\0", 2));
}

TEST(PropertyListTest, ArrayOrderIsKept) {
    const auto json = PropertyList::Parse(
        Xml("<array><integer>3</integer><integer>1</integer><integer>2</integer></array>"));
    EXPECT_EQ(json, nlohmann::json::array({3, 1, 2}));
}

TEST(PropertyListTest, DatesAndDataBecomeText) {
    const auto json = PropertyList::Parse(Xml(
        "<dict><key>when</key><date>2024-03-01T10:00:00Z</date><key>blob</key><data>aGVsbG8=</data></dict>"));
    // Neither value is converted: the date keeps its spelling and the data stays in base64, so a
    // caller that wants the bytes has to decode them.
    EXPECT_EQ(json["when"], "2024-03-01T10:00:00Z");
    EXPECT_EQ(json["blob"], "aGVsbG8=");
}

TEST(PropertyListTest, BinaryListsAreRefusedWithAnErrorNotAnAbort) {
    // Made with Python's plistlib (fmt=plistlib.FMT_BINARY): {"name": "a\x00b"} and {"a\x00b": 1}. The
    // library aborts on a dictionary key holding a NUL byte, so binary lists are not read at all.
    const std::vector<std::vector<unsigned char>> lists = {
        {0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd1, 0x01, 0x02, 0x54, 0x6e, 0x61,
         0x6d, 0x65, 0x53, 0x61, 0x00, 0x62, 0x08, 0x0b, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
         0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14},
        {0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd1, 0x01, 0x02, 0x53, 0x61,
         0x00, 0x62, 0x10, 0x01, 0x08, 0x0b, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11},
    };
    for (const auto& list : lists) {
        // Built from an iterator range, the string keeps the zero bytes of the list, so Parse gets
        // the input whole.
        EXPECT_THROW(PropertyList::Parse(std::string(list.begin(), list.end())), Platform::Error);
    }
}

TEST(PropertyListTest, GarbageAndMissingFilesAreErrors) {
    EXPECT_THROW(PropertyList::Parse(""), Platform::Error);
    EXPECT_THROW(PropertyList::Parse("not a property list"), Platform::Error);
    EXPECT_THROW(PropertyList::ReadFile("/nonexistent/Root.plist"), Platform::Error);
}

}  // namespace
