// The summary and the detection list are written by hand for speed; they must
// be exactly what JsonCpp's compact writer makes of the same value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/BeaconTable.h"
#include "core/JsonUtil.h"

namespace {

// Builds the expected text from the same entries, so both sides of each comparison start from one
// vector. Json::Value keeps object members in key order, so the order of the assignments below
// does not matter: digits come before letters, and "10" comes before "2".
std::string ByJsonCpp(const std::vector<BeaconListEntry>& vecEntries) {
    Json::Value root(Json::objectValue);
    for (size_t i = 0; i < vecEntries.size(); ++i) {
        Json::Value& beacon = root[std::to_string(i)];
        beacon["beacon_id"] = *vecEntries[i].pId;
        beacon["rssi"] = vecEntries[i].nRssi;
        beacon["dis"] = vecEntries[i].nDis;
    }
    root["count"] = static_cast<int>(vecEntries.size());
    // An empty list has only its count. There is no entry 0 to read, and neither nearest member is
    // written.
    if (!vecEntries.empty()) {
        root["nearest_beacon"] = *vecEntries[0].pId;
        root["nearest_beacon_name"] = *vecEntries[0].pId;
    }
    return JsonUtil::WriteCompact(root);
}

// The entries point into vecIds, so the caller's vector must outlive the result and must not grow
// meanwhile. Strengths cycle from -40 to -99 and distance classes from -1 to 2; entry 61, for
// example, gets -41 and 0.
std::vector<BeaconListEntry> EntriesOf(const std::vector<std::string>& vecIds) {
    std::vector<BeaconListEntry> vecEntries;
    for (size_t i = 0; i < vecIds.size(); ++i)
        vecEntries.push_back({&vecIds[i], -40 - static_cast<int>(i % 60), static_cast<int>(i % 4) - 1});
    return vecEntries;
}

}  // namespace

TEST(BeaconListFormat, MatchesJsonCppForEveryCountOfEntries) {
    // The counts lie around the points where an index gains a digit, because that is where text
    // order departs from numeric order: with 11 entries, "10" must land between "1" and "2".
    for (size_t nCount : {0u, 1u, 2u, 9u, 10u, 11u, 19u, 99u, 100u, 101u, 1000u, 1234u}) {
        std::vector<std::string> vecIds;
        for (size_t i = 0; i < nCount; ++i) vecIds.push_back("fda50693:" + std::to_string(i) + ":1");
        const std::vector<BeaconListEntry> vecEntries = EntriesOf(vecIds);
        EXPECT_EQ(WriteBeaconList(vecEntries), ByJsonCpp(vecEntries)) << nCount << " entries";
    }
}

TEST(BeaconListFormat, QuotesIdentifiersAsJsonCppDoes) {
    // The split literal keeps the hex escape from swallowing the b of "byte", and the explicit
    // length of 10 keeps the text after the embedded null byte.
    const std::vector<std::string> vecIds = {
        "plain:1:2", "quote\"back\\slash", "tab\tnew\nline\x01", "\xc3\xa9t\xc3\xa9",
        "\xf0\x9f\x98\x80", "bad\xff" "byte", std::string("nul\0inside", 10), "slash/ok", ""};
    for (const std::string& strId : vecIds) {
        const std::vector<std::string> vecOne{strId};
        const std::vector<BeaconListEntry> vecEntries = EntriesOf(vecOne);
        EXPECT_EQ(WriteBeaconList(vecEntries), ByJsonCpp(vecEntries)) << strId;
    }
}

TEST(BeaconListFormat, ParsesBackToItsEntries) {
    const std::vector<std::string> vecIds{"a", "b", "c"};
    Json::Value root;
    ASSERT_TRUE(JsonUtil::Parse(WriteBeaconList(EntriesOf(vecIds)), root));
    EXPECT_EQ(JsonUtil::GetInt(root, "count"), 3);
    EXPECT_EQ(JsonUtil::GetString(root, "nearest_beacon"), "a");
    ASSERT_NE(JsonUtil::ObjectMember(root, "2"), nullptr);
    EXPECT_EQ(JsonUtil::GetString(*JsonUtil::ObjectMember(root, "2"), "beacon_id"), "c");
}
