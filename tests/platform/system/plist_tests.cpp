#include "platform/system/plist.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace fremo::plat {
namespace {

TEST(Plist, RoundTripsEveryType) {
    PlistDict inner{{"n", PlistValue(std::int64_t{-42})}};
    PlistDict dict{
        {"string <&> \"q\"", PlistValue("caf\xC3\xA9 <b> & \x01")},
        {"true", PlistValue(true)},
        {"false", PlistValue(false)},
        {"integer", PlistValue(std::int64_t{9007199254740993})},
        {"real", PlistValue(0.1)},
        {"date", PlistValue(PlistDate{"2024-01-31T12:00:00Z"})},
        {"data", PlistValue(PlistData{{0, 1, 2, 250, 251, 252, 253}})},
        {"array", PlistValue(PlistArray{PlistValue("a"), PlistValue(PlistArray{}), PlistValue(PlistDict{})})},
        {"dict", PlistValue(inner)},
        {"", PlistValue("")},
    };
    std::string text = serializePlist(PlistValue(dict));
    auto back = parsePlist(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, PlistValue(dict));
}

TEST(Plist, TypesStayApart) {
    EXPECT_FALSE(PlistValue(true) == PlistValue(1));
    EXPECT_FALSE(PlistValue(1) == PlistValue(1.0));
    EXPECT_FALSE(PlistValue("1") == PlistValue(1));
}

TEST(Plist, WritesTheUsualXmlForm) {
    std::string text = serializePlist(PlistValue(PlistDict{{"NSRequiresAquaSystemAppearance", PlistValue(true)}}));
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n<dict>\n\t<key>NSRequiresAquaSystemAppearance</key>\n\t<true/>\n</dict>\n"
              "</plist>\n");
}

TEST(Plist, ReadsHandWrittenForms) {
    auto v = parsePlist(
        "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- note -->\n<plist version=\"1.0\"><dict>"
        "<key>a</key><string><![CDATA[x<y]]>&#x41;&#66;&lt;</string>"
        "<key>b</key><true></true><key>c</key><integer> +7 </integer><key>d</key><real>-inf</real>"
        "<key>e</key><string/><key>f</key><data>AAEC\n /w==</data></dict></plist>");
    ASSERT_TRUE(v);
    const PlistDict& d = *v->asDict();
    EXPECT_EQ(*d.at("a").asString(), "x<yAB<");
    EXPECT_EQ(d.at("b"), PlistValue(true));
    EXPECT_EQ(d.at("c"), PlistValue(7));
    EXPECT_EQ(d.at("d"), PlistValue(-HUGE_VAL));
    EXPECT_EQ(d.at("e"), PlistValue(""));
    EXPECT_EQ(d.at("f"), PlistValue(PlistData{{0, 1, 2, 255}}));
    // A bare value without the plist element.
    EXPECT_EQ(parsePlist("<string>x</string>"), PlistValue("x"));
}

TEST(Plist, RefusesWhatItMustNotRead) {
    const char* bad[] = {
        "",
        "not xml",
        "bplist00\x01\x02",
        "<plist><dict><key>a</key></dict></plist>",                        // key without value
        "<plist><dict><string>a</string></dict></plist>",                  // value without key
        "<plist><string>a</plist>",                                        // unclosed
        "<plist><integer>12x</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><string>&custom;</string></plist>",                        // no entities but the predefined
        "<!DOCTYPE plist [<!ENTITY x \"boom\">]><plist><string>&x;</string></plist>",
        "<!DOCTYPE plist SYSTEM \"file:///etc/passwd\" [<!ENTITY % p SYSTEM \"x\">]><plist/>",
        "<plist><string>a</string><string>b</string></plist>",             // two roots
        "<plist><dict/></plist>trailing",
        "<plist><data>@@@@</data></plist>",
        "<plist><string>&#xD800;</string></plist>",
        "<plist><unknown/></plist>",
    };
    for (const char* text : bad) EXPECT_FALSE(parsePlist(text)) << text;
}

TEST(Plist, IsBounded) {
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "<array>";
    for (int i = 0; i < 100; ++i) deep += "</array>";
    EXPECT_FALSE(parsePlist(deep));
    PlistLimits limits;
    limits.maxBytes = 10;
    EXPECT_FALSE(parsePlist("<string>0123456789</string>", limits));
    EXPECT_TRUE(parsePlist(deep, PlistLimits{1u << 20, 200}));
}

}  // namespace
}  // namespace fremo::plat
