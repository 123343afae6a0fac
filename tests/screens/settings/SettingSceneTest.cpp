// The tourist settings as the teacher meets them: the members of a demo class
// from the real stand-in school platform on loopback, kept in a real store,
// as cards with their toggles, boxes and codes; typing, toggling, generating
// codes and saving, with what the server receives and the notification that
// makes the roll-call screen under it reload; every reply that fails, the
// offline work, bad input, and pictures at two window sizes. The rules the
// screen forwards to are held against tables first, without a screen.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LogUtil.h"
#include "core/sqliteDB.h"
#include "engine/input/TextInput.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "net_support/StandInServer.h"
#include "screens/ServerScreenTest.h"
#include "screens/settings/SettingScene.h"
#include "screens/settings/TouristSaveNotice.h"
#include "screens/settings/TouristSettings.h"
#include "support/TestFiles.h"
#include "widgets/CCAlert.h"
#include "widgets/LoadingLayer.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace uitest {
namespace {

using S = SettingScene;

constexpr int kClass = 12;  // the demo class of 8 members, 101 to 108
// The key TakeList files the reply of class 12 under. It has to change together with kClass, since
// the fixtures' Cached() reads this key unless a test names another.
constexpr const char* kCacheKey = "tourist_byclass_12";
constexpr const char* kGroupName = "臺北市立星河國民小學 六甲 動物園校外教學";
constexpr const char* kListPath = "/api/api2/getTouristInfoByClassId";
constexpr const char* kCodePath = "/api/api2/genTouristCode";
constexpr const char* kSavePath = "/api/api2/setTouristInfo";
// The roll-call screen reloads on this notification. UpdateCounter counts it: one for each
// successful save, none for a failed one.
constexpr const char* kUpdate = "OBJCALLS_UPDATE_SETTING";
// IsLoading looks for a child of the scene with this tag, so each wait for a reply in these tests
// ends when that child is gone.
constexpr int kLoadingPageTag = ErrorHandleScene::kLoadingPageTag;
// In the order of the server's reply, ids 101 to 108. Each name is three characters long, which is
// why the typing tests empty the first name box with exactly three Backspaces.
const std::vector<std::string> kDemoNames = {"王小明", "李佳穎", "張家豪", "劉怡君",
                                             "陳冠宇", "楊雅婷", "黃柏翰", "吳欣妤"};
// What a teacher may type: quotes, an ampersand, an emoji, twenty Chinese characters.
const std::string kQuoted = "Amy \"A&B\" O'Neil 😀";
// Exactly as long as the boxes allow (maxLength 20), though it takes 60 bytes in UTF-8. One more
// character must be dropped, and a limit counted in bytes would cut this text short.
const std::string kTwentyChinese = "臺北市立星河國民小學六年甲班王小明同學們";

// Expected texts are looked up in the same string tables the screen uses, so the tests hold
// whatever wording the tables have.
std::string Text(const char* pszKey) { return LocalText(pszKey); }

// The name the roll-call screen gives a demo class: the school's, then the group's.
std::string GroupName(int nClass) {
    // Any class but 14 gets the name of class 12. ExpectFixedLayout calls this with the screen's
    // own class id to learn which title the group bar must show, so a test with a further class
    // needs its name here.
    return nClass == 14 ? "臺北市立星河國民小學 四乙 陽明山 Yangmingshan" : kGroupName;
}

// nTimes counts pieces, not bytes: Repeat("長", 100) is 100 characters but 300 bytes. Zero gives an
// empty text.
std::string Repeat(const std::string& strPiece, size_t nTimes) {
    std::string strText;
    for (size_t i = 0; i < nTimes; ++i) strText += strPiece;
    return strText;
}

// One member as the server writes it.
Json::Value Tourist(int nId, const std::string& strName, int nDisable = 0) {
    Json::Value tourist;
    // Ids and gender go out as text and is_disable as a number. Tests that need another type
    // overwrite the field afterwards.
    tourist["user_id"] = std::to_string(nId);
    tourist["name"] = strName;
    tourist["desc"] = "";
    tourist["gender"] = "1";
    tourist["is_disable"] = nDisable;
    // Derived from the id, so a test can tell whose code a label shows: member 103 has "C103".
    tourist["code"] = "C" + std::to_string(nId);
    // The last part is not padded: id 101 ends in ":1" and id 1000 in ":0". Ids that differ by a
    // multiple of 100 share a device id.
    tourist["device_id"] = "C8:FD:19:11:00:" + std::to_string(nId % 100);
    return tourist;
}

// The reply names kClass whatever class a test hands to TakeList. That is harmless because the
// cache key comes from TakeList's argument, as the test with class 14 shows.
std::string ListReply(const Json::Value& tourists) {
    Json::Value reply;
    reply["success"] = true;
    reply["class_id"] = std::to_string(kClass);
    reply["tourists"] = tourists;
    return JsonUtil::WriteCompact(reply);
}

// n members with ids from 1000, "Member 1" ...
std::string MembersReply(int nCount) {
    // Declared as an array from the start, so that a count of 0 writes "tourists":[] and not
    // "tourists":null. The layout test with no members relies on this.
    Json::Value tourists(Json::arrayValue);
    // Names count from 1 while ids count from 1000, so index 2 is id 1002, "Member 3".
    for (int i = 0; i < nCount; ++i) tourists.append(Tourist(1000 + i, "Member " + std::to_string(i + 1)));
    return ListReply(tourists);
}


// ---- reading the screen

// The cards that exist, top first (a card made again after scrolling joins
// the menu last).
std::vector<MenuItemSprite*> Cards(S* pScene) {
    std::vector<MenuItemSprite*> vecCards;
    // There is no scroll menu until a list has been taken, so an empty vector is the normal answer
    // after a failed list reply, and tests check for it.
    if (!pScene->GetScrollMenu()) return vecCards;
    for (const auto& refChild : pScene->GetScrollMenu()->children())
        if (auto* pCard = dynamic_cast<MenuItemSprite*>(refChild.get())) vecCards.push_back(pCard);
    // A card's tag is its member's index, so this sorts by position in the list. Position in the
    // result equals the member index only while the cards from the top of the list still exist;
    // after scrolling far down, ask GetCard(i) instead.
    std::sort(vecCards.begin(), vecCards.end(),
              [](MenuItemSprite* pA, MenuItemSprite* pB) { return pA->tag() < pB->tag(); });
    return vecCards;
}

// Null when the card has no edit box with this tag. Callers use the result directly, so they must
// pass a card that exists.
EditBox* Box(Node* pCard, int nTag) { return dynamic_cast<EditBox*>(pCard->getChildByTag(nTag)); }
MenuItemSprite* Toggle(Node* pCard, int nTag) {
    // The toggles sit one level deeper than the boxes and labels: they are children of the card's
    // own menu, not of the card.
    return dynamic_cast<MenuItemSprite*>(pCard->getChildByTag(S::kCardMenuTag)->getChildByTag(nTag));
}
Label* CodeLabel(Node* pCard) { return dynamic_cast<Label*>(pCard->getChildByTag(S::kCodeLabelTag)); }
// The device id: the card's one label without a tag.
Label* DeviceIdLabel(Node* pCard) {
    // Gives the first label that does not carry the code label's tag. Another label added to the
    // card ahead of the device id would be returned in its place.
    for (const auto& refChild : pCard->children()) {
        auto* pLabel = dynamic_cast<Label*>(refChild.get());
        if (pLabel && pLabel->tag() != S::kCodeLabelTag && pLabel->parent() == pCard) return pLabel;
    }
    return nullptr;
}

// The name box of every card, top first, as the teacher sees them by
// scrolling down the list (cards far out of view are not made); the list is
// left where it was.
std::vector<std::string> ShownNames(S* pScene) {
    std::vector<std::string> vecNames;
    ScrollView* pView = pScene->GetScrollView();
    if (!pView) return vecNames;
    // Remembered because the loop moves the list, and ExpectListLayout, often called next, demands
    // that the list stand at its top.
    const Vec2 was = pView->contentOffset();
    for (int i = 0; i < static_cast<int>(pScene->GetSettings().Count()); ++i) {
        // The smallest offset shows the top of the list, and each card further down adds 196. In a
        // view 866 high, 8 cards make 1568 points: the top is at -702, card 3 at -114, and card 4
        // would need 82, so it is held at 0, the end of the list. For a list shorter than the view
        // the smallest offset is positive and the result is 0, where the cards are still in view.
        const float fY = std::min(0.0f, pView->minContainerOffset().y + S::kCardSpacing * static_cast<float>(i));
        pView->setContentOffset(Vec2(0, fY));
        // Asked for after the offset is set, because moving the list is what makes the cards near
        // the new position.
        Node* pCard = pScene->GetCard(i);
        // A card that was not made gives a marker instead of a crash, so the comparison in the
        // test shows which place was empty.
        vecNames.push_back(pCard ? Box(pCard, S::kNameBoxTag)->text() : "(no card)");
    }
    pView->setContentOffset(was);
    return vecNames;
}

// Null when no alert with this tag is up, which several tests use to check that none came.
CCAlert* Alert(S* pScene, int nTag) { return dynamic_cast<CCAlert*>(pScene->getChildByTag(nTag)); }

Vec2 WorldCentre(Node* pNode) {
    // The box in world coordinates already includes scrolling, anchor and scale, so its centre can
    // be tapped or compared with window positions as it is.
    const Rect box = pNode->worldBoundingBox();
    return Vec2(box.midX(), box.midY());
}

// The fixed menu's buttons: back, code, save.
std::vector<MenuItemSprite*> Buttons(S* pScene) {
    std::vector<MenuItemSprite*> vecButtons;
    // The menu also holds the four bars, which are no menu items and are skipped. The order is
    // that in which the buttons were added, and TapButton depends on it: 0 is back, 1 is code, 2
    // is save.
    for (const auto& refChild : pScene->getChildByTag(S::kMenuTag)->children())
        if (auto* pItem = dynamic_cast<MenuItemSprite*>(refChild.get())) vecButtons.push_back(pItem);
    return vecButtons;
}

// Counts "OBJCALLS_UPDATE_SETTING" as the roll-call screen under the settings would.
class UpdateCounter {
public:
    // The handler captures this, so a counter must stay where it was made and must not be copied
    // or moved while it is registered.
    UpdateCounter() : m_refObserver(Node::create()) {
        NotificationCenter::instance().addObserver(m_refObserver.get(), kUpdate,
                                                   [this](const NotificationPayload& payload) {
                                                       ++m_nCount;
                                                       // Once a notification carries an object this stays
                                                       // false. It is also true before any notification
                                                       // came, so it says something only together with
                                                       // Count().
                                                       m_bAllWithoutObject &= payload.isNone();
                                                   });
    }
    // Without this a notification posted after the test's counter is gone would run the handler on
    // a dead object.
    ~UpdateCounter() { NotificationCenter::instance().removeAllObservers(m_refObserver.get()); }
    int Count() const { return m_nCount; }
    bool AllWithoutObject() const { return m_bAllWithoutObject; }

private:
    // Gives the notification centre an observer to register and remove by. Held here so the node
    // lives as long as the registration does.
    RefPtr<Node> m_refObserver;
    int m_nCount = 0;
    bool m_bAllWithoutObject = true;
};

// ================================================================ the rules

using Members = std::vector<stSettingUserInfo>;

bool Same(const stSettingUserInfo& a, const stSettingUserInfo& b) {
    // Compares exactly the fields named here. A field added to stSettingUserInfo has to be added
    // here and in Describe, or the tests that compare whole lists will not notice a change in it.
    return a.m_nUserID == b.m_nUserID && a.m_strName == b.m_strName && a.m_strDesc == b.m_strDesc &&
           a.m_nGender == b.m_nGender && a.m_strCode == b.m_strCode && a.m_strDeviceID == b.m_strDeviceID &&
           a.m_nDisable == b.m_nDisable;
}

std::string Describe(const Members& members) {
    std::string strText;
    // Name, remark and device id are cut to 40 bytes so that a failure with a 600 000 byte name
    // stays readable. The cut counts bytes and may split a Chinese character; this affects the
    // message and not the comparison, which Same makes on the whole texts.
    for (const stSettingUserInfo& m : members)
        strText += "{" + std::to_string(m.m_nUserID) + " '" + m.m_strName.substr(0, 40) + "' '" +
                   m.m_strDesc.substr(0, 40) + "' g" + std::to_string(m.m_nGender) + " '" + m.m_strCode + "' '" +
                   m.m_strDeviceID.substr(0, 40) + "' d" + std::to_string(m.m_nDisable) + "} ";
    return strText;
}

void ExpectMembers(const Members& actual, const Members& expected) {
    // The sizes are compared first, which keeps the loop inside both lists. The loop stops at the
    // first difference, but the message prints both lists.
    bool bSame = actual.size() == expected.size();
    for (size_t i = 0; bSame && i < actual.size(); ++i) bSame = Same(actual[i], expected[i]);
    EXPECT_TRUE(bSame) << "got " << Describe(actual) << "\nwanted " << Describe(expected);
}

struct ListCase {
    // One list reply and what TakeList must make of it. When bTaken is false the members are not
    // looked at, since the list from before has to remain.
    const char* pszName;
    // An absent text and an empty one are separate cases: the first is passed to TakeList as a
    // null pointer, the second as "".
    std::optional<std::string> reply;  // none: the notification had no text
    bool bTaken;
    Members members;
};

// Each of these characters takes three bytes in UTF-8. Used to show that stored, sent and cached
// texts are kept whole while labels are cut.
const std::string kHuge = Repeat("長", 200000);  // 600 000 bytes

std::string OneTourist(const std::string& strMembers) {
    // The members are pasted in as raw JSON, without the outer braces, so a case can write wrong
    // types, nulls and escapes that Tourist() would not produce.
    return R"({"success":true,"tourists":[{)" + strMembers + "}]}";
}

// The table of rules for a list reply. A reply is taken only when it is an object whose success is
// the JSON value true; the text "true", the number 1 and null are refused. Once success holds,
// tourists that are absent, null or no array count as an empty list, which is taken and replaces
// the members.
const std::vector<ListCase>& ListCases() {
    // Fields are read leniently. Numbers and booleans become texts, while objects, arrays and
    // nulls become "" or 0. An id is read up to its first non-digit, so "12abc" is 12 and "x" is
    // 0. For is_disable, 1, 1.0 and "1" give 1, but true gives 0 and 2 stays 2. A null element
    // ends the list, whereas an element of another wrong type still becomes a member with zeros
    // and empty texts.
    static const std::vector<ListCase> s_cases = {
        {"NoText", std::nullopt, false, {}},
        {"EmptyAfterAFailedTransfer", "", false, {}},
        {"HtmlErrorPage", "<html><body>502 Bad Gateway</body></html>", false, {}},
        {"CutOff", R"({"success":true,"tourists":[{"user_id":"101")", false, {}},
        {"SuccessMissing", R"({"tourists":[{"user_id":"101"}]})", false, {}},
        {"SuccessNull", R"({"success":null,"tourists":[]})", false, {}},
        {"SuccessFalse", R"({"success":false,"error":"unknown class"})", false, {}},
        {"SuccessAsText", R"({"success":"true","tourists":[]})", false, {}},
        {"SuccessAsNumber", R"({"success":1,"tourists":[]})", false, {}},
        {"AnArray", R"([{"success":true}])", false, {}},
        {"NoTourists", R"({"success":true})", true, {}},
        {"TouristsNull", R"({"success":true,"tourists":null})", true, {}},
        {"TouristsNoArray", R"({"success":true,"tourists":{"user_id":"101"}})", true, {}},
        {"EveryMember",
         OneTourist(R"("user_id":"101","name":"王小明","desc":"素食 Vegetarian","gender":"2","is_disable":0,)"
                    R"("code":"0A1B","device_id":"C8:FD:19:11:00:01","extra":[1])"),
         true,
         {{101, "王小明", "素食 Vegetarian", 2, "0A1B", "C8:FD:19:11:00:01", 0}}},
        {"IsDisableAsNumberAndAsText",
         R"({"success":true,"tourists":[{"user_id":"1","is_disable":1},{"user_id":"2","is_disable":"1"},)"
         R"({"user_id":"3","is_disable":"0"},{"user_id":"4","is_disable":null},{"user_id":"5","is_disable":true},)"
         R"({"user_id":"6","is_disable":"x"},{"user_id":"7","is_disable":1.0},{"user_id":"8","is_disable":2}]})",
         true,
         {{1, "", "", 0, "", "", 1},
          {2, "", "", 0, "", "", 1},
          {3, "", "", 0, "", "", 0},
          {4, "", "", 0, "", "", 0},
          {5, "", "", 0, "", "", 0},
          {6, "", "", 0, "", "", 0},
          {7, "", "", 0, "", "", 1},
          {8, "", "", 0, "", "", 2}}},
        {"NumbersWhereTextsBelong",
         OneTourist(R"("user_id":101,"name":5,"desc":2.5,"gender":1,"code":1234,"device_id":true)"), true,
         {{101, "5", "2.5", 1, "1234", "true", 0}}},
        {"ObjectsArraysAndNulls",
         OneTourist(R"("user_id":{"id":1},"name":["A"],"desc":null,"gender":null,"code":{},"device_id":[])"), true,
         {{0, "", "", 0, "", "", 0}}},
        {"IdsWithTextAfterTheNumber", R"({"success":true,"tourists":[{"user_id":"12abc"},{"user_id":"x"}]})", true,
         {{12, "", "", 0, "", "", 0}, {0, "", "", 0, "", "", 0}}},
        {"ANullElementEndsTheList", R"({"success":true,"tourists":[{"user_id":"1"},null,{"user_id":"3"}]})", true,
         {{1, "", "", 0, "", "", 0}}},
        {"ElementsThatAreNoObjects", R"({"success":true,"tourists":[3,"x",[1],{"user_id":"4"}]})", true,
         {{0, "", "", 0, "", "", 0}, {0, "", "", 0, "", "", 0}, {0, "", "", 0, "", "", 0}, {4, "", "", 0, "", "", 0}}},
        {"TextsKeptIntact",
         OneTourist(R"("user_id":"1","name":"Amy \"A&B\" O'Neil 😀","desc":"臺北市立星河國民小學六年甲班王小明同學們")"),
         true, {{1, kQuoted, kTwentyChinese, 0, "", "", 0}}},
        {"HugeTexts", OneTourist(R"("user_id":"1","name":")" + kHuge + R"(","device_id":")" + kHuge + "\""), true,
         {{1, kHuge, "", 0, "", kHuge, 0}}},
    };
    return s_cases;
}

// The string tables of the application, a scratch store; no server.
class SettingRulesTest : public UiTest {
protected:
    void SetUp() override {
        // mkdtemp writes the directory's real name over the six X's, so it needs a string it can
        // change. Each test gets its own directory and no cached reply carries over.
        std::string strPattern = (std::filesystem::temp_directory_path() / "qt-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        FileUtils::instance().setWritablePath(m_strDir);
        // Dropped after the writable path is set, so that the next Share() works on UserData.db in
        // the scratch directory, the file Cached() reads.
        sqliteDB::Destroy();
    }
    void TearDown() override {
        // The store lets go of its file before the directory is deleted.
        sqliteDB::Destroy();
        // With an error code, a directory that cannot be removed does not throw out of TearDown
        // and fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_strDir, ignored);
    }
    std::optional<std::string> Cached(const char* pszKey = kCacheKey) const {
        // Reads the database file itself and does not go through sqliteDB, so it shows what was
        // really written. There is no value when the key was never stored.
        return testfiles::RawValue(m_strDir + "UserData.db", pszKey);
    }
    // A list of 101 (code "OLD1"), 102 ("OLD2", not in use) and 103 ("OLD3").
    static TouristSettings ThreeMembers() {
        // TakeList also caches its reply, so this needs the scratch store that SetUp prepares.
        TouristSettings settings;
        Json::Value tourists(Json::arrayValue);
        for (int i = 1; i <= 3; ++i) {
            Json::Value tourist = Tourist(100 + i, "M" + std::to_string(i), i == 2 ? 1 : 0);
            // Replaces the code that Tourist() derives from the id. Codes that start with "OLD"
            // make it plain in a failure which ones were left alone.
            tourist["code"] = "OLD" + std::to_string(i);
            tourists.append(tourist);
        }
        // EXPECT and not ASSERT, because GoogleTest's fatal checks can be used only in functions
        // that return void.
        EXPECT_TRUE(settings.TakeList(ListReply(tourists).c_str(), kClass));
        return settings;
    }
    static std::vector<std::string> Codes(const TouristSettings& settings) {
        // In member order, so that one comparison shows both the codes that changed and those that
        // did not.
        std::vector<std::string> vecCodes;
        for (const stSettingUserInfo& m : settings.GetMembers()) vecCodes.push_back(m.m_strCode);
        return vecCodes;
    }

    std::string m_strDir;
};

TEST_F(SettingRulesTest, EachListReplyGivesItsMembersAndOnlyAGoodOneIsCachedAndReplacesTheList) {
    for (const ListCase& c : ListCases()) {
        SCOPED_TRACE(c.pszName);
        sqliteDB::Share()->setStringForKey(kCacheKey, "[last good list]");
        TouristSettings settings;
        // Gives the list two members to lose, so the case can tell a reply that was refused from
        // one that was taken as empty.
        ASSERT_TRUE(settings.TakeList(MembersReply(2).c_str(), kClass));
        // Set a second time because the good reply just above has overwritten the marker. Without
        // this, a refused reply would be checked against the two-member list.
        sqliteDB::Share()->setStringForKey(kCacheKey, "[last good list]");
        EXPECT_EQ(settings.TakeList(c.reply ? c.reply->c_str() : nullptr, kClass), c.bTaken);
        if (c.bTaken) ExpectMembers(settings.GetMembers(), c.members);
        else EXPECT_EQ(settings.Count(), 2u) << "a failed reply leaves the list";
        // A taken reply must be cached byte for byte as it came, odd fields included, and not as a
        // list written anew from the members.
        EXPECT_EQ(Cached(), c.bTaken ? *c.reply : std::string("[last good list]"));
    }
}

TEST_F(SettingRulesTest, TheReplyIsCachedUnderItsClassesKey) {
    TouristSettings settings;
    // The reply itself says class 12. It must still be filed under the class that was asked for,
    // 14, and leave nothing under 12.
    ASSERT_TRUE(settings.TakeList(MembersReply(1).c_str(), 14));
    EXPECT_EQ(Cached("tourist_byclass_14"), MembersReply(1));
    EXPECT_EQ(Cached(), std::nullopt);
}

TEST_F(SettingRulesTest, ACodeReplyChangesTheCodesOfTheMembersItNamesAndNoOthers) {
    // One code reply. vecCodes holds the codes of all three members afterwards; vecChanged holds
    // their indexes in the list, not their ids, so id 103 appears as 2.
    struct CodeCase {
        const char* pszName;
        std::optional<std::string> reply;
        bool bTaken;
        std::vector<std::string> vecCodes;
        std::vector<int> vecChanged;
    };
    const std::vector<std::string> kOld = {"OLD1", "OLD2", "OLD3"};
    // The ids are looked up as they are written, so "0101" does not name member 101. A null code
    // keeps the old one, and numbers and booleans are read as text. An empty or wrongly typed
    // user_codes is taken and changes nothing, but a reply where it is absent or null is refused,
    // and the screen then shows the offline alert.
    const CodeCase kCases[] = {
        {"AllThree", R"({"success":true,"user_codes":{"101":"A1","102":"A2","103":"A3"}})", true,
         {"A1", "A2", "A3"}, {0, 1, 2}},
        {"SomeMissing", R"({"success":true,"user_codes":{"103":"A3"}})", true, {"OLD1", "OLD2", "A3"}, {2}},
        {"NullKeepsTheCode", R"({"success":true,"user_codes":{"101":null,"102":"A2"}})", true,
         {"OLD1", "A2", "OLD3"}, {1}},
        {"NumbersReadAsText", R"({"success":true,"user_codes":{"101":1234,"103":true}})", true,
         {"1234", "OLD2", "true"}, {0, 2}},
        {"UnknownIdsIgnored", R"({"success":true,"user_codes":{"999":"Z","0101":"Y"}})", true, kOld, {}},
        {"Empty", R"({"success":true,"user_codes":{}})", true, kOld, {}},
        {"CodesNoObject", R"({"success":true,"user_codes":["A1"]})", true, kOld, {}},
        {"CodesMissing", R"({"success":true})", false, kOld, {}},
        {"CodesNull", R"({"success":true,"user_codes":null})", false, kOld, {}},
        {"SuccessFalse", R"({"success":false,"user_codes":{"101":"A1"}})", false, kOld, {}},
        {"SuccessMissing", R"({"user_codes":{"101":"A1"}})", false, kOld, {}},
        {"SuccessAsText", R"({"success":"true","user_codes":{"101":"A1"}})", false, kOld, {}},
        {"Html", "<html>500</html>", false, kOld, {}},
        {"EmptyText", "", false, kOld, {}},
        {"NoText", std::nullopt, false, kOld, {}},
    };
    for (const CodeCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // A new list for each case, so a code changed by one reply cannot pass as the result of
        // the next.
        TouristSettings settings = ThreeMembers();
        std::vector<int> vecChanged;
        EXPECT_EQ(settings.TakeCodes(c.reply ? c.reply->c_str() : nullptr, vecChanged), c.bTaken);
        EXPECT_EQ(Codes(settings), c.vecCodes);
        EXPECT_EQ(vecChanged, c.vecChanged);
        // Member 102 is out of use from the start. It receives new codes like the others and must
        // not come back into use through them.
        EXPECT_EQ(settings.Member(1)->m_nDisable, 1) << "a code changes nothing else";
    }
}

TEST_F(SettingRulesTest, OnlyASaveReplyWithSuccessTrueCountsAsSaved) {
    EXPECT_TRUE(TouristSettings::IsSaved(R"({"success":true,"updated":8})"));
    // Only the JSON value true counts: neither the text "true", the number 1 nor an updated count
    // stands in for it. Broken JSON, an empty text and a bare array are failed saves as well.
    for (const char* pszReply : {R"({"success":false})", R"({"success":null})", R"({"updated":8})",
                                 R"({"success":"true"})", R"({"success":1})", "[true]", "<html></html>", "", "{"}) {
        EXPECT_FALSE(TouristSettings::IsSaved(pszReply)) << pszReply;
    }
    EXPECT_FALSE(TouristSettings::IsSaved(nullptr));
}

TEST_F(SettingRulesTest, ChangesKeepTextsAsTypedAndAnIndexOutsideTheListChangesNothing) {
    TouristSettings settings = ThreeMembers();
    EXPECT_TRUE(settings.SetName(0, kQuoted));
    EXPECT_TRUE(settings.SetRemark(2, kTwentyChinese));
    // SetInUse takes the opposite of what the member stores: false writes m_nDisable 1 and true
    // writes 0.
    EXPECT_TRUE(settings.SetInUse(0, false));
    EXPECT_TRUE(settings.SetInUse(1, true));
    EXPECT_TRUE(settings.SetGender(2, 0));
    EXPECT_EQ(settings.Member(0)->m_strName, kQuoted);
    EXPECT_EQ(settings.Member(2)->m_strDesc, kTwentyChinese);
    EXPECT_EQ(settings.Member(0)->m_nDisable, 1);
    EXPECT_EQ(settings.Member(1)->m_nDisable, 0);
    EXPECT_EQ(settings.Member(2)->m_nGender, 0);
    EXPECT_EQ(settings.UserIds(), (std::vector<int>{101, 102, 103}));

    // A copy, since the calls below work on the same list and would otherwise be compared with
    // themselves.
    const Members before = settings.GetMembers();
    // Just before the first index, just after the last (the list has 0 to 2), and far outside.
    // Setters report false and Member() gives null.
    for (int nIndex : {-1, 3, 1000}) {
        EXPECT_FALSE(settings.SetName(nIndex, "x"));
        EXPECT_FALSE(settings.SetRemark(nIndex, "x"));
        EXPECT_FALSE(settings.SetInUse(nIndex, false));
        EXPECT_FALSE(settings.SetGender(nIndex, 1));
        EXPECT_EQ(settings.Member(nIndex), nullptr);
    }
    ExpectMembers(settings.GetMembers(), before);
}

TEST_F(SettingRulesTest, TheCodeLabelShowsHyphensWhileNotInUseAndShownTextsAreCutBetweenCharacters) {
    const std::string strPrefix = Text("rollcall_setting_code");
    // Guards the checks below: if the table lacked the text and the lookup gave back the key, they
    // would compare one key with another and still pass.
    ASSERT_NE(strPrefix, "rollcall_setting_code") << "the table has the text";
    stSettingUserInfo member;
    member.m_strCode = "0A1B";
    EXPECT_EQ(CodeLabelText(member), strPrefix + "0A1B");
    // The member keeps its code while out of use; the label alone replaces it with ten hyphens.
    member.m_nDisable = 1;
    EXPECT_EQ(CodeLabelText(member), strPrefix + "----------");
    member.m_nDisable = 2;
    EXPECT_EQ(CodeLabelText(member), strPrefix + "0A1B") << "only 1 takes a member out";
    EXPECT_TRUE(IsInUse(member));

    // Shown texts end after 100 characters, counted as characters and not bytes. 99 letters and
    // two Chinese characters come out as 99 letters and one of them, 102 bytes; with emoji, four
    // bytes each, it is 103. No character is split.
    EXPECT_EQ(ShownText(kTwentyChinese), kTwentyChinese);
    EXPECT_EQ(ShownText(kQuoted), kQuoted);
    EXPECT_EQ(ShownText(Repeat("長", 100)), Repeat("長", 100));
    EXPECT_EQ(ShownText(kHuge), Repeat("長", 100));
    EXPECT_EQ(ShownText(Repeat("a", 99) + "長長"), Repeat("a", 99) + "長");
    EXPECT_EQ(ShownText(Repeat("a", 99) + "😀😀"), Repeat("a", 99) + "😀");
}

// ================================================================ the screen and the real server

// The demo teacher with fresh demo data on the stand-in, over a scene
// standing for the roll-call screen under the settings.
class SettingSceneFixture : public ServerScreenTest {
protected:
    explicit SettingSceneFixture(Size window) : ServerScreenTest(window, true) {}

    void SetUp() override {
        // The base must be ready first, because it sets up the world that runs the roll-call
        // scene. That scene is the root of the stack, so closing the settings returns to it.
        ServerScreenTest::SetUp();
        m_pRollCall = m_world.Run(Scene::create());
    }
    void TearDown() override {
        ServerScreenTest::TearDown();
        TouristSaveNotice::Destroy();  // a save may still have been waited for
    }

    static void NextAnswer(const char* pszPath, const std::string& strBody) {
        // The fault serves one request and is then used up: after the last fault in the
        // failed-save test, the next save goes through without anything being reset. A test
        // therefore sets it again for each reply it wants to replace.
        ASSERT_TRUE(Server().SetFault(BodyFault(pszPath, strBody)));
    }

    // As the roll-call screen does it: create, SetGroupID, push.
    S* Open(int nClass = kClass) {
        S* pScene = S::create();
        // SetGroupID already sends the request for the list, before the scene is on the stack. A
        // fault meant for the list must be set before Open() is called.
        EXPECT_TRUE(pScene->SetGroupID(nClass, GroupName(nClass)));
        Director::instance().pushScene(pScene);
        // One frame lets the pushed scene take over, so taps after this go to it.
        Backend().step();
        return pScene;
    }
    S* OpenAndWait(int nClass = kClass) {
        S* pScene = Open(nClass);
        // A timeout is noted as a failure but the scene is still returned, so the test goes on and
        // may report further failures that follow from it.
        EXPECT_TRUE(WaitForReply(pScene));
        return pScene;
    }
    bool WaitForReply(S* pScene) {
        // Frames have to be stepped for a reply to be handled. The wait ends when the loading page
        // is gone, after good and failed replies alike, so it says nothing about success. Start it
        // only once the page is up, or it may end at once.
        return nettest::StepFramesUntil(Backend(), [pScene] { return !IsLoading(pScene); });
    }
    static bool IsLoading(S* pScene) { return pScene->getChildByTag(kLoadingPageTag) != nullptr; }
    void Close() {
        // Pops whatever lies above the roll-call scene. The frames after it carry out the change
        // of scene; pointers to the old screen and its cards must not be used from here on.
        Director::instance().popToRootScene();
        Backend().step(2);
    }

    void TapOn(Node* pNode) {
        // A real tap at a point in the window, not a call to the callback, so an alert lying above
        // the node or a point outside the list's view counts as it would for the teacher. The node
        // must be in view.
        const Vec2 centre = WorldCentre(pNode);
        m_world.Tap(centre.x, centre.y);
    }
    // at() throws when a button is missing, which fails the test instead of reading past the end.
    void TapButton(S* pScene, size_t nIndex) { TapOn(Buttons(pScene).at(nIndex)); }
    // Taps the box and types, one character after another.
    void TypeInto(EditBox* pBox, const std::vector<std::string>& vecCharacters) {
        TapOn(pBox);
        // Leaves this helper only, not the test that called it. Typed text is added behind what
        // the box already holds: "A" typed after 王小明 gives 王小明A. The box stays in editing until
        // Return or a tap elsewhere.
        ASSERT_TRUE(pBox->isEditing());
        for (const std::string& strCharacter : vecCharacters) Backend().typeText(strCharacter);
    }
    // Waits for the alert to slide in, taps its one button, waits for it to go.
    void ConfirmAlert(CCAlert* pAlert) {
        ASSERT_NE(pAlert, nullptr);
        // Tapping while the alert is still moving could miss the button, whose place is read when
        // it is tapped.
        m_world.Seconds(1);
        MenuItem* pButton = nullptr;
        // Keeps the last menu item found. That is the right one for the confirm alerts used here,
        // which have a single button.
        for (const auto& refChild : pAlert->GetMenu()->children())
            if (auto* pItem = dynamic_cast<MenuItem*>(refChild.get())) pButton = pItem;
        ASSERT_NE(pButton, nullptr);
        TapOn(pButton);
        m_world.Seconds(1);
    }
    // Scrolls the list so the card of this index stands at the top of the view.
    // The card scrolled into view, made when it was far from it.
    static Node* CardInView(S* pScene, int nIndex) {
        // The order matters: far from the view GetCard gives null, and scrolling is what makes the
        // card.
        ScrollTo(pScene, nIndex);
        return pScene->GetCard(nIndex);
    }
    static void ScrollTo(S* pScene, int nIndex) {
        ScrollView* pView = pScene->GetScrollView();
        const float fMin = pView->minContainerOffset().y;
        // The same sum as in ShownNames. For the last of 40 cards in a view 866 high it is -6974 +
        // 39 * 196 = 670, held at 0, so cards near the end of the list stand lower in the view and
        // not at its top.
        const float fY = std::min(0.0f, fMin + S::kCardSpacing * static_cast<float>(nIndex));
        pView->setContentOffset(Vec2(0, fY));
    }

    Json::Value LastRequest(const char* pszPath) {
        // A null value when nothing was sent to this path. Reading a field of it gives null again,
        // so the test fails on its comparison and does not crash.
        Json::Value requests = Server().Requests(pszPath);
        return requests.isArray() && requests.size() > 0 ? requests[requests.size() - 1] : Json::Value();
    }
    size_t RequestCount(const char* pszPath) {
        Json::Value requests = Server().Requests(pszPath);
        // Counts what has reached the server so far. To prove that something was not sent, first
        // wait until the network is idle.
        return requests.isArray() ? requests.size() : 0;
    }
    // The decoded form fields of a save request: name, then the tourist object.
    static std::vector<std::pair<std::string, Json::Value>> SavedTourists(const Json::Value& request) {
        std::vector<std::pair<std::string, Json::Value>> vecFields;
        // Each form field is a pair of name and value, and the value is itself JSON text, so it is
        // parsed a second time. For member 101 the pair is "tourists_info[101]" and the text of
        // its object.
        for (const Json::Value& field : request["form"]) {
            Json::Value tourist;
            EXPECT_TRUE(JsonUtil::Parse(field[1].asString(), tourist)) << field[1].asString();
            // Added even when parsing failed, so the index still matches the member.
            vecFields.emplace_back(field[0].asString(), tourist);
        }
        return vecFields;
    }
    // The server's own list of a class, asked by the fixture.
    static Json::Value ServerTourists(int nClass = kClass) {
        std::string strReply;
        // Sent straight to the server and not through the screen's own network code, so what comes
        // back is the server's state, whatever the screen shows.
        EXPECT_EQ(Server().Send("POST", kListPath, "class_id=" + std::to_string(nClass), &strReply,
                                "application/x-www-form-urlencoded"),
                  200);
        Json::Value reply;
        EXPECT_TRUE(JsonUtil::Parse(strReply, reply));
        return reply["tourists"];
    }
    std::optional<std::string> Cached(const char* pszKey = kCacheKey) const {
        return testfiles::RawValue(m_strDir + "UserData.db", pszKey);
    }

    Scene* m_pRollCall = nullptr;
};

class SettingSceneTest : public SettingSceneFixture {
protected:
    SettingSceneTest() : SettingSceneFixture(Size(640, 1136)) {}
};

// A landscape window: the design is 2019 points wide.
class WideSettingSceneTest : public SettingSceneFixture {
protected:
    // The height is scaled to 1136 points and the width follows: 1920 * 1136 / 1080 is 2019.6, and
    // the window reports 2019.
    WideSettingSceneTest() : SettingSceneFixture(Size(1920, 1080)) {}
};

// ---- layout

// Where the fixed part lies in a window.
void ExpectFixedLayout(S* pScene, Size win) {
    const std::string strGroupName = GroupName(pScene->GetClassId());
    Node* pMenu = pScene->getChildByTag(S::kMenuTag);
    // The ASSERTs in this and the next helper end the helper alone; the test that called it
    // carries on.
    ASSERT_NE(dynamic_cast<Menu*>(pMenu), nullptr);
    // One below the alerts, which stand at 1000 and so cover the bars, while the bars lie above
    // the list and hide cards scrolled under them.
    EXPECT_EQ(pMenu->zOrder(), 999);
    std::vector<Node*> vecBars;
    // The bars are told from the buttons by not being menu items, and from one another by the
    // order in which they were added.
    for (const auto& refChild : pMenu->children())
        if (!dynamic_cast<MenuItem*>(refChild.get())) vecBars.push_back(refChild.get());
    ASSERT_EQ(vecBars.size(), 4u) << "top bar, group bar, count bar, bottom bar";
    // From the top down the three bars touch: 72, then 49 (121 in all), then 64 (185 in all). In a
    // window 1136 high they begin at 1064, 1015 and 951. The upper two run the whole width; the
    // count bar and the bottom bar stay 600 wide and centred.
    EXPECT_EQ(vecBars[0]->worldBoundingBox(), Rect(0, win.height - 72, win.width, 72));
    EXPECT_EQ(vecBars[1]->worldBoundingBox(), Rect(0, win.height - 121, win.width, 49));
    EXPECT_EQ(vecBars[2]->worldBoundingBox(), Rect(win.width / 2 - 300, win.height - 185, 600, 64));
    EXPECT_EQ(vecBars[3]->worldBoundingBox(), Rect(win.width / 2 - 300, 0, 600, 64));

    auto* pTitle = dynamic_cast<Label*>(vecBars[0]->children().at(0).get());
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->string(), Text("rollcall_btn5"));
    EXPECT_EQ(pTitle->systemFontSize(), 30);
    EXPECT_EQ(WorldCentre(pTitle), Vec2(win.width / 2, win.height - 36));
    auto* pGroup = dynamic_cast<Label*>(vecBars[1]->children().at(0).get());
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->string(), strGroupName);
    EXPECT_EQ(pGroup->systemFontSize(), 30);
    // The middle of the group bar: 72 for the bar above it and half of its own 49.
    EXPECT_EQ(WorldCentre(pGroup), Vec2(win.width / 2, win.height - 96.5f));
    // A long name is squeezed to leave 10 points free on each side. The extra 0.01 allows for
    // rounding in the scale.
    EXPECT_LE(pGroup->worldBoundingBox().size.width, win.width - 20 + 0.01f) << "squeezed into the bar";

    Label* pCount = pScene->GetCountLabel();
    ASSERT_NE(pCount, nullptr);
    EXPECT_EQ(pCount->systemFontSize(), 50);
    EXPECT_EQ(pCount->color(), Color3B::black());
    EXPECT_EQ(WorldCentre(pCount), Vec2(win.width / 2, win.height - 153));
    Node* pSymbol = nullptr;
    // The count bar holds the count label and the symbol left of it, so whatever is not the label
    // is taken for the symbol.
    for (const auto& refChild : vecBars[2]->children())
        if (refChild.get() != pCount) pSymbol = refChild.get();
    ASSERT_NE(pSymbol, nullptr);
    EXPECT_EQ(WorldCentre(pSymbol), Vec2(win.width / 2 - 50, win.height - 153));

    const std::vector<MenuItemSprite*> vecButtons = Buttons(pScene);
    ASSERT_EQ(vecButtons.size(), 3u);
    EXPECT_EQ(WorldCentre(vecButtons[0]), Vec2(35, win.height - 36));
    const char* kLabels[] = {"rollcall_setting_btn1", "rollcall_setting_btn2"};
    // At a quarter and three quarters of the window, not of the bar: 160 and 480 in the window 640
    // wide. Their height, 32, is the middle of the bottom bar.
    const float kX[] = {win.width / 4, win.width * 3 / 4};
    for (size_t i = 0; i < 2; ++i) {
        MenuItemSprite* pButton = vecButtons[i + 1];
        EXPECT_EQ(WorldCentre(pButton), Vec2(kX[i], 32));
        EXPECT_EQ(pButton->contentSize(), Size(240, 56)) << "button_04.png";
        ASSERT_NE(ButtonLabel(pButton), nullptr);
        EXPECT_EQ(ButtonLabel(pButton)->string(), Text(kLabels[i]));
        EXPECT_EQ(ButtonLabel(pButton)->color(), Color3B::black());
        EXPECT_EQ(ButtonLabel(pButton)->systemFontSize(), 30);
    }
}

// Where every piece of the list and of each card lies.
void ExpectListLayout(S* pScene, Size win) {
    // Call this while the list stands at its top, since the offset is checked. The expected texts
    // and toggles come from the screen's current members, so it can be used after changes as well
    // as on a fresh list.
    const TouristSettings& settings = pScene->GetSettings();
    const int nMembers = static_cast<int>(settings.Count());
    SCOPED_TRACE(std::to_string(nMembers) + " members");
    EXPECT_EQ(pScene->GetCountLabel()->string(), std::to_string(nMembers));
    const float fHeight = 196.0f * static_cast<float>(nMembers);
    ScrollView* pView = pScene->GetScrollView();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pScene->getChildByTag(S::kScrollViewTag), pView);
    // The view begins at 73, above the bottom bar of 64, and is 270 less than the window in
    // height. In a window of 1136 it is 866 high and ends at 939, 12 below the count bar.
    EXPECT_EQ(pView->viewSize(), Size(win.width, win.height - 270));
    EXPECT_EQ(pView->position(), Vec2(0, 73));
    EXPECT_EQ(pView->direction(), ScrollDirection::Vertical);
    EXPECT_EQ(pView->contentSize(), Size(win.width, fHeight));
    // Negative when the list is longer than the view: -702 for 8 members. With 3 members it is
    // 278, which pushes a short list up so that it too begins at the view's top.
    EXPECT_EQ(pView->contentOffset(), Vec2(0, win.height - 270 - fHeight)) << "the top of the list shows";
    ScrollMenu* pMenu = pScene->GetScrollMenu();
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pView->container()->getChildByTag(S::kScrollMenuTag), pMenu);
    const Rect list(0, 73, win.width, win.height - 270);
    EXPECT_EQ(pMenu->GetScrollViewRect(), list);

    // Only the cards in view and a few beyond exist; each of them lies where
    // it would in the whole list.
    const std::vector<MenuItemSprite*> vecCards = Cards(pScene);
    // The cards that reach into the view at least partly: 866 / 196 is 4.4, so five, or fewer when
    // the list itself is shorter.
    const int nInView = std::min(nMembers, static_cast<int>(std::ceil((win.height - 270) / 196.0f)));
    ASSERT_GE(vecCards.size(), static_cast<size_t>(nInView));
    ASSERT_LE(vecCards.size(), static_cast<size_t>(nMembers));
    // Since Cards() is sorted by tag, this also shows that none is absent or doubled among those
    // in view. Cards after these are optional, but the loop below checks whichever exist.
    for (int i = 0; i < nInView; ++i) EXPECT_EQ(vecCards[static_cast<size_t>(i)]->tag(), i) << "in view, top first";
    for (MenuItemSprite* pCard : vecCards) {
        const int i = pCard->tag();
        SCOPED_TRACE(i);
        ASSERT_GE(i, 0);
        ASSERT_LT(i, nMembers);
        const stSettingUserInfo& member = *settings.Member(i);
        EXPECT_EQ(pScene->GetCard(i), pCard);
        EXPECT_EQ(pCard->anchorPoint(), Vec2(0.5f, 1));
        // Measured from the bottom of the content to the card's top edge. With 8 members the
        // content is 1568 high, so card 0 hangs from 1558 and card 1 from 1362; a card of 186
        // leaves a gap of 10.
        EXPECT_EQ(pCard->position(), Vec2(win.width / 2, fHeight - 10 - 196.0f * static_cast<float>(i)));
        const Size card = pCard->contentSize();
        ASSERT_EQ(card, Size(600, 186)) << "KT_edit_box.png";
        const float h = card.height;

        auto* pToggles = dynamic_cast<ScrollMenu*>(pCard->getChildByTag(S::kCardMenuTag));
        ASSERT_NE(pToggles, nullptr);
        EXPECT_EQ(pToggles->position(), Vec2(0, 0));
        // The toggles have a menu of their own, so it needs the same limit as the list's menu.
        // Without it a toggle hidden under a bar would still answer taps.
        EXPECT_EQ(pToggles->GetScrollViewRect(), list) << "no taps outside the list's view";
        // The two toggles of a pair lie on the same spot and exactly one is visible. The tags name
        // what a tap does in the first pair: kNotInUseToggleTag shows while the member is in use.
        // In the second they name the present state, and any gender but 1 shows as female, 0
        // included.
        const struct {
            int nTag;
            Vec2 topLeft;
            bool bVisible;
        } kToggles[] = {{S::kNotInUseToggleTag, {25, h - 30}, member.m_nDisable != 1},
                        {S::kInUseToggleTag, {25, h - 30}, member.m_nDisable == 1},
                        {S::kMaleToggleTag, {260, h - 15}, member.m_nGender == 1},
                        {S::kFemaleToggleTag, {260, h - 15}, member.m_nGender != 1}};
        for (const auto& toggle : kToggles) {
            MenuItemSprite* pToggle = Toggle(pCard, toggle.nTag);
            ASSERT_NE(pToggle, nullptr) << toggle.nTag;
            EXPECT_EQ(pToggle->anchorPoint(), Vec2(0, 1));
            EXPECT_EQ(pToggle->position(), toggle.topLeft);
            EXPECT_EQ(pToggle->isVisible(), toggle.bVisible) << toggle.nTag;
            // The callbacks find the member through this index, so a wrong one would change
            // somebody else's data.
            EXPECT_EQ(S::MemberIndexOf(pToggle), i);
        }
        Label* pDeviceId = DeviceIdLabel(pCard);
        ASSERT_NE(pDeviceId, nullptr);
        // The label shows at most 100 characters while the member keeps its whole device id.
        EXPECT_EQ(pDeviceId->string(), ShownText(member.m_strDeviceID));
        EXPECT_EQ(pDeviceId->anchorPoint(), Vec2(0, 1));
        EXPECT_EQ(pDeviceId->position(), Vec2(70, h - 35));
        EXPECT_EQ(pDeviceId->systemFontSize(), 30);
        EXPECT_EQ(pDeviceId->color(), Color3B::black());

        // The expected texts are references into the member list, valid because nothing here
        // changes the list.
        const struct {
            int nTag;
            Size size;
            Vec2 centre;
            const char* pszPlaceHolder;
            const std::string& strText;
        } kBoxes[] = {{S::kNameBoxTag, {220, 36}, {450, h - 48}, "info_setting_name", member.m_strName},
                      {S::kRemarkBoxTag, {480, 36}, {330, h - 112}, "info_setting_remark", member.m_strDesc}};
        for (const auto& box : kBoxes) {
            EditBox* pBox = Box(pCard, box.nTag);
            ASSERT_NE(pBox, nullptr) << box.nTag;
            EXPECT_EQ(pBox->contentSize(), box.size);
            EXPECT_EQ(pBox->position(), box.centre);
            EXPECT_EQ(pBox->anchorPoint(), Vec2(0.5f, 0.5f));
            EXPECT_EQ(pBox->placeHolder(), Text(box.pszPlaceHolder));
            EXPECT_EQ(pBox->fontSize(), 30);
            EXPECT_EQ(pBox->maxLength(), 20);
            EXPECT_EQ(pBox->inputFlag(), EditBoxInputFlag::InitialCapsWord);
            EXPECT_EQ(pBox->inputMode(), EditBoxInputMode::SingleLine);
            EXPECT_EQ(pBox->delegate(), pScene);
            EXPECT_EQ(S::MemberIndexOf(pBox), i);
            // Anything but 1 is in use, so a member whose is_disable came as 2 has working boxes.
            const bool bInUse = member.m_nDisable != 1;
            // The grey words are put in the box by the screen and are not the member's name or
            // remark, which stay as they were.
            EXPECT_EQ(pBox->text(), bInUse ? box.strText : Text("rollcall_setting_nouse"));
            EXPECT_EQ(pBox->fontColor(), bInUse ? Color3B::black() : Color3B::gray());
            EXPECT_EQ(pBox->isEnabled(), bInUse);
        }
        Label* pCode = CodeLabel(pCard);
        ASSERT_NE(pCode, nullptr);
        EXPECT_EQ(pCode->string(), CodeLabelText(member));
        EXPECT_EQ(pCode->anchorPoint(), Vec2(1, 0.5f));
        EXPECT_EQ(pCode->position(), Vec2(570, h - 165));
        EXPECT_EQ(pCode->systemFontSize(), 25);
        EXPECT_EQ(pCode->color(), Color3B::white());
    }
    if (nMembers > 0) {
        // The view ends 197 below the window's top and the first card begins 10 lower.
        EXPECT_FLOAT_EQ(vecCards[0]->worldBoundingBox().maxY(), win.height - 207) << "10 below the view's top";
    }
}

TEST_F(SettingSceneTest, TheClassesMembersShowAsCardsInReplyOrderAndTheReplyIsKeptForTheClass) {
    S* pScene = S::create();
    RefPtr<S> refKeep(pScene);
    EXPECT_EQ(S::getInstance(), pScene);
    for (const char* pszName : {"PostGetTouristInfoByClassId1", "PostGenTouristCode", "PostSetTouristInfo"})
        EXPECT_TRUE(NotificationCenter::instance().isObserving(pScene, pszName)) << pszName;
    // The request leaves here, so the loading page is already up before the scene is shown.
    EXPECT_TRUE(pScene->SetGroupID(kClass, kGroupName));
    EXPECT_EQ(pScene->GetClassId(), kClass);
    EXPECT_EQ(pScene->GetGroupName(), kGroupName);
    EXPECT_TRUE(IsLoading(pScene));
    EXPECT_EQ(pScene->GetCountLabel()->string(), "0") << "until the list arrives";
    Director::instance().pushScene(pScene);
    ASSERT_TRUE(WaitForReply(pScene));

    EXPECT_EQ(ShownNames(pScene), kDemoNames);
    EXPECT_EQ(pScene->GetCountLabel()->string(), "8");
    const Json::Value tourists = ServerTourists();
    ASSERT_EQ(tourists.size(), 8u);
    // The members are compared with the server's own answer rather than fixed values where those
    // may differ, as the codes do. Gender alternates in the demo class: 1 for even indexes, 2 for
    // odd ones.
    for (unsigned i = 0; i < 8; ++i) {
        const stSettingUserInfo& member = *pScene->GetSettings().Member(static_cast<int>(i));
        EXPECT_EQ(member.m_nUserID, 101 + static_cast<int>(i));
        EXPECT_EQ(member.m_strCode, tourists[i]["code"].asString());
        EXPECT_EQ(member.m_strDeviceID, tourists[i]["device_id"].asString());
        EXPECT_EQ(member.m_strDesc, tourists[i]["desc"].asString());
        EXPECT_EQ(member.m_nGender, i % 2 == 0 ? 1 : 2);
    }
    EXPECT_EQ(Box(Cards(pScene)[1], S::kRemarkBoxTag)->text(), "素食 Vegetarian");
    const Json::Value request = LastRequest(kListPath);
    EXPECT_EQ(request["body"].asString(), "class_id=12");
    ASSERT_TRUE(Cached().has_value());
    Json::Value cached;
    ASSERT_TRUE(JsonUtil::Parse(*Cached(), cached));
    // Compared as JSON, because the cache holds the text of the screen's reply and this list comes
    // from a second request.
    EXPECT_EQ(cached["tourists"], tourists) << "the reply as it came";
    ExpectListLayout(pScene, m_world.WinSize());
    Close();
}

TEST_F(SettingSceneTest, TheListHoldsOneCardEvery196PointsInAViewBetweenTheBars) {
    // No card at all, one card, a list shorter than the view (3 * 196 is 588 of 866 points), and
    // one of 39200 points where most cards must not be made.
    for (int nMembers : {0, 1, 3, 200}) {
        NextAnswer(kListPath, MembersReply(nMembers));
        S* pScene = OpenAndWait();
        ExpectFixedLayout(pScene, m_world.WinSize());
        ExpectListLayout(pScene, m_world.WinSize());
        EXPECT_EQ(Alert(pScene, S::kListAlertTag), nullptr);
        Close();
    }
}

TEST_F(SettingSceneTest, ASecondListReplyReplacesTheCards) {
    S* pScene = OpenAndWait();
    ASSERT_EQ(ShownNames(pScene).size(), 8u);
    // Posts the reply by hand, as if a second one had arrived without a new request. The screen
    // must rebuild the list and not add to it.
    NotificationCenter::instance().post("PostGetTouristInfoByClassId1",
                                        NotificationPayload::text(MembersReply(3).c_str()));
    EXPECT_EQ(ShownNames(pScene), (std::vector<std::string>{"Member 1", "Member 2", "Member 3"}));
    EXPECT_EQ(pScene->GetCountLabel()->string(), "3");
    ExpectListLayout(pScene, m_world.WinSize());
}

TEST_F(SettingSceneTest, ASecondClassGivenToTheScreenRebuildsItOnce) {
    S* pScene = OpenAndWait();
    // Counted when the loading page is gone, so it can be compared with the count after the second
    // reply.
    const size_t nChildren = pScene->childCount();
    EXPECT_TRUE(pScene->SetGroupID(14, GroupName(14)));
    ASSERT_TRUE(WaitForReply(pScene));
    EXPECT_EQ(pScene->childCount(), nChildren) << "no second menu, background or list";
    EXPECT_EQ(pScene->GetCountLabel()->string(), "40");
    ExpectFixedLayout(pScene, m_world.WinSize());
    ExpectListLayout(pScene, m_world.WinSize());
}

// ---- the teacher's changes

TEST_F(SettingSceneTest, EveryCharacterTypedIntoTheBoxesIsStoredInTheMemberAtOnce) {
    S* pScene = OpenAndWait();
    MenuItemSprite* pCard = Cards(pScene).at(0);
    EditBox* pName = Box(pCard, S::kNameBoxTag);
    TapOn(pName);
    ASSERT_TRUE(pName->isEditing());
    // One for each character of 王小明. A deletion has to reach the member just as typing does.
    for (int i = 0; i < 3; ++i) Backend().pressBackspace();
    EXPECT_EQ(pScene->GetSettings().Member(0)->m_strName, "") << "each deletion is stored";
    std::string strTyped;
    for (const char* pszCharacter : {"A", "m", "y", " ", "\"", "&", "😀"}) {
        Backend().typeText(pszCharacter);
        strTyped += pszCharacter;
        // Checked after each character, since a value stored only when editing ends would be lost
        // if the teacher saved or left first.
        EXPECT_EQ(pScene->GetSettings().Member(0)->m_strName, strTyped);
    }
    Backend().pressReturn();
    EXPECT_FALSE(pName->isEditing());
    EXPECT_EQ(pScene->GetSettings().Member(0)->m_strName, "Amy \"&😀") << "return changes nothing";

    EditBox* pRemark = Box(pCard, S::kRemarkBoxTag);
    TapOn(pRemark);
    ASSERT_TRUE(pRemark->isEditing());
    // 21 characters arriving in one go, as an input method may send them: the first twenty are
    // kept and the last is dropped, instead of the whole text being refused.
    Backend().typeText(kTwentyChinese + "多");
    EXPECT_EQ(pScene->GetSettings().Member(0)->m_strDesc, kTwentyChinese) << "twenty characters at most";
    EXPECT_EQ(pScene->GetSettings().Member(0)->m_strName, "Amy \"&😀");
    EXPECT_EQ(pScene->GetSettings().Member(1)->m_strDesc, "素食 Vegetarian") << "the other members keep theirs";
}

TEST_F(SettingSceneTest, TheNotInUseToggleGreysBothBoxesAndHidesTheCodeUntilTheMemberIsBackInUse) {
    S* pScene = OpenAndWait();
    MenuItemSprite* pCard = Cards(pScene).at(1);
    // A copy, because the member itself is changed by the toggle. The reference taken further down
    // follows the changes instead, and holds as long as no new list is taken.
    const stSettingUserInfo before = *pScene->GetSettings().Member(1);
    const std::string strPrefix = Text("rollcall_setting_code");

    TapOn(Toggle(pCard, S::kNotInUseToggleTag));
    const stSettingUserInfo& member = *pScene->GetSettings().Member(1);
    EXPECT_EQ(member.m_nDisable, 1);
    EXPECT_FALSE(Toggle(pCard, S::kNotInUseToggleTag)->isVisible());
    EXPECT_TRUE(Toggle(pCard, S::kInUseToggleTag)->isVisible());
    for (int nTag : {S::kNameBoxTag, S::kRemarkBoxTag}) {
        EXPECT_EQ(Box(pCard, nTag)->text(), Text("rollcall_setting_nouse"));
        EXPECT_EQ(Box(pCard, nTag)->fontColor(), Color3B::gray());
    }
    EXPECT_EQ(CodeLabel(pCard)->string(), strPrefix + "----------");
    // The grey text is the screen's, never the member's, and no typing reaches it.
    EXPECT_EQ(member.m_strName, before.m_strName);
    EXPECT_EQ(member.m_strDesc, before.m_strDesc);
    // The box is disabled, so the tap must not start editing and the letter typed next has nowhere
    // to go.
    TapOn(Box(pCard, S::kNameBoxTag));
    EXPECT_FALSE(Box(pCard, S::kNameBoxTag)->isEditing());
    Backend().typeText("x");
    EXPECT_EQ(member.m_strName, before.m_strName);
    EXPECT_EQ(Box(pCard, S::kNameBoxTag)->text(), Text("rollcall_setting_nouse"));

    TapOn(Toggle(pCard, S::kInUseToggleTag));
    EXPECT_EQ(member.m_nDisable, 0);
    EXPECT_TRUE(Toggle(pCard, S::kNotInUseToggleTag)->isVisible());
    EXPECT_FALSE(Toggle(pCard, S::kInUseToggleTag)->isVisible());
    // The texts come back from the member, which never took over the grey words.
    EXPECT_EQ(Box(pCard, S::kNameBoxTag)->text(), before.m_strName);
    EXPECT_EQ(Box(pCard, S::kRemarkBoxTag)->text(), before.m_strDesc);
    EXPECT_EQ(Box(pCard, S::kNameBoxTag)->fontColor(), Color3B::black());
    EXPECT_EQ(CodeLabel(pCard)->string(), strPrefix + before.m_strCode);
    TypeInto(Box(pCard, S::kNameBoxTag), {"!"});
    EXPECT_EQ(member.m_strName, before.m_strName + "!") << "typing works again";
    ExpectListLayout(pScene, m_world.WinSize());
}

TEST_F(SettingSceneTest, TheGenderTogglesSwapAndSetTheGender) {
    S* pScene = OpenAndWait();
    MenuItemSprite* pMale = Cards(pScene).at(0);    // 王小明, gender 1
    MenuItemSprite* pFemale = Cards(pScene).at(1);  // 李佳穎, gender 2
    ASSERT_TRUE(Toggle(pMale, S::kMaleToggleTag)->isVisible());
    ASSERT_TRUE(Toggle(pFemale, S::kFemaleToggleTag)->isVisible());
    // Tapping the male toggle sets the gender to 0, not 2, although the server's demo data uses 2.
    // Both show the female toggle, and tapping that one gives 1.
    TapOn(Toggle(pMale, S::kMaleToggleTag));
    EXPECT_EQ(pScene->GetSettings().Member(0)->m_nGender, 0);
    EXPECT_FALSE(Toggle(pMale, S::kMaleToggleTag)->isVisible());
    EXPECT_TRUE(Toggle(pMale, S::kFemaleToggleTag)->isVisible());
    TapOn(Toggle(pFemale, S::kFemaleToggleTag));
    EXPECT_EQ(pScene->GetSettings().Member(1)->m_nGender, 1);
    EXPECT_TRUE(Toggle(pFemale, S::kMaleToggleTag)->isVisible());
    TapOn(Toggle(pMale, S::kFemaleToggleTag));
    EXPECT_EQ(pScene->GetSettings().Member(0)->m_nGender, 1);
    EXPECT_EQ(pScene->GetSettings().Member(2)->m_nGender, 1) << "the others keep theirs";
    EXPECT_EQ(pScene->GetSettings().Member(3)->m_nGender, 2);
}

TEST_F(SettingSceneTest, ASenderOutsideTheListChangesNothing) {
    S* pScene = OpenAndWait();
    const Members before = pScene->GetSettings().GetMembers();
    MenuItem* pStranger = MenuItem::create();
    pStranger->setTag(S::kNotInUseToggleTag);
    // One before the list, one past the end of the 8 members, and far outside. The index travels
    // in the item's user data, cast to a pointer, which is how the callbacks receive it.
    for (intptr_t nIndex : {-1, 8, 1000}) {
        pStranger->setUserData(reinterpret_cast<void*>(nIndex));
        pScene->menuCallbackNoUse(pStranger);
        pScene->menuCallbackUse(pStranger);
        pScene->menuCallbackMan(pStranger);
        pScene->menuCallbackWoman(pStranger);
    }
    // A callback without a sender must be harmless too.
    pScene->menuCallbackNoUse(nullptr);
    EditBox* pLoose = EditBox::create(Size(100, 36));
    pLoose->setTag(S::kNameBoxTag);
    // The box carries a valid tag but no valid member, so the screen must check the index and not
    // just the kind of box.
    pLoose->setUserData(reinterpret_cast<void*>(intptr_t{8}));
    pScene->editBoxTextChanged(pLoose, "x");
    ExpectMembers(pScene->GetSettings().GetMembers(), before);
}

TEST_F(SettingSceneTest, IsDisableAsNumberAndAsTextBothShowTheMemberNotInUse) {
    Json::Value tourists(Json::arrayValue);
    tourists.append(Tourist(101, "Number one", 1));
    tourists.append(Tourist(102, "Text one"));
    // Tourist() writes a number, so the text form is put in afterwards, in the element of the
    // array: append stored a copy.
    tourists[1]["is_disable"] = "1";
    tourists.append(Tourist(103, "Text zero"));
    tourists[2]["is_disable"] = "0";
    NextAnswer(kListPath, ListReply(tourists));
    S* pScene = OpenAndWait();
    const std::vector<MenuItemSprite*> vecCards = Cards(pScene);
    ASSERT_EQ(vecCards.size(), 3u);
    const std::string strHyphens = Text("rollcall_setting_code") + "----------";
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pScene->GetSettings().Member(static_cast<int>(i))->m_nDisable, 1);
        EXPECT_TRUE(Toggle(vecCards[i], S::kInUseToggleTag)->isVisible());
        EXPECT_EQ(Box(vecCards[i], S::kNameBoxTag)->fontColor(), Color3B::gray());
        EXPECT_EQ(Box(vecCards[i], S::kRemarkBoxTag)->text(), Text("rollcall_setting_nouse"));
        EXPECT_EQ(CodeLabel(vecCards[i])->string(), strHyphens);
    }
    EXPECT_EQ(Box(vecCards[2], S::kNameBoxTag)->text(), "Text zero");
    EXPECT_EQ(CodeLabel(vecCards[2])->string(), Text("rollcall_setting_code") + "C103");
}

TEST_F(SettingSceneTest, ADeviceIdWiderThan190PointsIsSqueezedTo190) {
    Json::Value tourists(Json::arrayValue);
    tourists.append(Tourist(101, "Long"));
    tourists[0]["device_id"] = "C8:FD:19:11:00:01:FF:EE:DD:CC";
    tourists.append(Tourist(102, "Short"));
    tourists[1]["device_id"] = "C8:FD";
    NextAnswer(kListPath, ListReply(tourists));
    S* pScene = OpenAndWait();
    Label* pLong = DeviceIdLabel(Cards(pScene).at(0));
    // Makes sure the id really is too wide in this font; otherwise the check of the scale would
    // prove nothing.
    ASSERT_GT(pLong->contentSize().width, 190);
    // The content size does not include the scale, so the shown width is the product of both. The
    // height stays unscaled.
    EXPECT_NEAR(pLong->contentSize().width * pLong->scaleX(), 190, 0.01);
    EXPECT_EQ(pLong->scaleY(), 1);
    Label* pShort = DeviceIdLabel(Cards(pScene).at(1));
    ASSERT_LT(pShort->contentSize().width, 190);
    EXPECT_EQ(pShort->scaleX(), 1);
}

// ---- codes

TEST_F(SettingSceneTest, GeneratingCodesAsksForEveryMemberAndShowsTheNewCodesUntilSaved) {
    S* pScene = OpenAndWait();
    const std::vector<MenuItemSprite*> vecCards = Cards(pScene);
    // Member 103 is taken out of use first, to show that it is given a new code too but goes on
    // showing hyphens.
    TapOn(Toggle(vecCards[2], S::kNotInUseToggleTag));
    const Members before = pScene->GetSettings().GetMembers();

    // Two taps in a row: the second falls on the loading page and must not ask again.
    TapButton(pScene, 1);
    TapButton(pScene, 1);
    EXPECT_TRUE(IsLoading(pScene));
    ASSERT_TRUE(WaitForReply(pScene));
    // The reply alone would not prove it. A second request could still be under way, so the
    // network must be idle before the requests are counted.
    ASSERT_TRUE(nettest::StepFramesUntil(Backend(), [] { return Network::getInstance()->isStop(); }));
    EXPECT_EQ(RequestCount(kCodePath), 1u) << "a second tap during the wait asks nothing";
    // The whole list travels in one field as a JSON array, with brackets and commas
    // percent-encoded: %5B is [, %2C is a comma and %5D is ]. The decoded form is checked next.
    EXPECT_EQ(LastRequest(kCodePath)["body"].asString(),
              "tourist_user_ids=%5B101%2C102%2C103%2C104%2C105%2C106%2C107%2C108%5D");
    EXPECT_EQ(LastRequest(kCodePath)["form"][0][1].asString(), "[101,102,103,104,105,106,107,108]");
    CCAlert* pAlert = Alert(pScene, S::kCodeAlertTag);
    ASSERT_NE(pAlert, nullptr);
    EXPECT_EQ(pAlert->GetMessage(), Text("rollcall_getcode_success"));
    EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CONFIRM);
    EXPECT_EQ(pAlert->zOrder(), 1000);

    const std::string strPrefix = Text("rollcall_setting_code");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const stSettingUserInfo& member = *pScene->GetSettings().Member(i);
        EXPECT_NE(member.m_strCode, before[static_cast<size_t>(i)].m_strCode) << "a fresh code";
        EXPECT_EQ(member.m_strCode.size(), 4u);
        // The cards further down are made only when scrolled to, so their labels show whether a
        // card made after the reply has the new code as well.
        EXPECT_EQ(CodeLabel(CardInView(pScene, i))->string(),
                  strPrefix + (i == 2 ? "----------" : member.m_strCode));
    }
    EXPECT_EQ(pScene->GetSettings().Member(2)->m_nDisable, 1);
    // The alert lies above the list and must go before the toggle can be tapped.
    ConfirmAlert(pAlert);
    TapOn(Toggle(CardInView(pScene, 2), S::kInUseToggleTag));
    EXPECT_EQ(CodeLabel(pScene->GetCard(2))->string(), strPrefix + pScene->GetSettings().Member(2)->m_strCode)
        << "back in use, the new code shows";
    // The server hands out codes without storing them, so until a save its list still has the old
    // ones.
    EXPECT_EQ(ServerTourists()[0u]["code"].asString(), before[0].m_strCode) << "nothing is kept before a save";
}

TEST_F(SettingSceneTest, ACodeReplyWithoutSomeMembersLeavesTheirCodes) {
    S* pScene = OpenAndWait();
    const Members before = pScene->GetSettings().GetMembers();
    // Ids 102 and 107 are indexes 1 and 6. Id 999 belongs to nobody in the class and must be
    // passed over without an error.
    NextAnswer(kCodePath, R"({"success":true,"user_codes":{"102":"AAAA","107":"BBBB","999":"CCCC"}})");
    TapButton(pScene, 1);
    ASSERT_TRUE(WaitForReply(pScene));
    for (int i = 0; i < 8; ++i) {
        const std::string strWanted = i == 1 ? "AAAA" : i == 6 ? "BBBB" : before[static_cast<size_t>(i)].m_strCode;
        EXPECT_EQ(pScene->GetSettings().Member(i)->m_strCode, strWanted) << i;
        EXPECT_EQ(CodeLabel(CardInView(pScene, i))->string(),
                  Text("rollcall_setting_code") + strWanted);
    }
    EXPECT_EQ(Alert(pScene, S::kCodeAlertTag)->GetMessage(), Text("rollcall_getcode_success"));
}

TEST_F(SettingSceneTest, EachFailedCodeReplyGivesTheOfflineAlertAndChangesNoCode) {
    const std::string kFaults[] = {
        ModeFault(kCodePath, "html"),
        ModeFault(kCodePath, "close"),
        ModeFault(kCodePath, "json500"),
        BodyFault(kCodePath, R"({"success":false,"error":"bad tourist_user_ids"})"),
        BodyFault(kCodePath, R"({"success":true})"),
        BodyFault(kCodePath, R"({"success":true,"user_codes":null})"),
        BodyFault(kCodePath, R"({"user_codes":{"101":"AAAA"}})"),
    };
    for (const std::string& strFault : kFaults) {
        SCOPED_TRACE(strFault);
        // A new screen for each fault, opened before the fault is set. The alert of the round
        // before is gone with its screen and cannot be taken for this one's.
        S* pScene = OpenAndWait();
        const Members before = pScene->GetSettings().GetMembers();
        ASSERT_TRUE(Server().SetFault(strFault));
        TapButton(pScene, 1);
        ASSERT_TRUE(WaitForReply(pScene));
        CCAlert* pAlert = Alert(pScene, S::kCodeAlertTag);
        ASSERT_NE(pAlert, nullptr);
        EXPECT_EQ(pAlert->GetMessage(), Text("offline_desc"));
        EXPECT_EQ(pAlert->zOrder(), 1000);
        ExpectMembers(pScene->GetSettings().GetMembers(), before);
        EXPECT_EQ(CodeLabel(Cards(pScene)[0])->string(), Text("rollcall_setting_code") + before[0].m_strCode);
        Close();
    }
}

// ---- saving

TEST_F(SettingSceneTest, SavingSendsTheWholeListInOneRequestAndTellsTheRollCallScreenOnce) {
    // Registered before the screen opens, so it would also catch a notification sent by opening or
    // editing, which must not happen.
    UpdateCounter updates;
    S* pScene = OpenAndWait();
    const std::vector<MenuItemSprite*> vecCards = Cards(pScene);
    TypeInto(Box(vecCards[0], S::kNameBoxTag), {"A"});
    TapOn(Toggle(vecCards[3], S::kNotInUseToggleTag));
    TapOn(Toggle(vecCards[1], S::kFemaleToggleTag));
    // The copy is taken after the changes and is what the server has to receive.
    const Members members = pScene->GetSettings().GetMembers();

    TapButton(pScene, 2);
    TapButton(pScene, 2);
    EXPECT_TRUE(IsLoading(pScene));
    ASSERT_TRUE(WaitForReply(pScene));
    ASSERT_TRUE(nettest::StepFramesUntil(Backend(), [] { return Network::getInstance()->isStop(); }));
    ASSERT_EQ(RequestCount(kSavePath), 1u) << "a second tap during the wait sends nothing";
    const auto vecSaved = SavedTourists(LastRequest(kSavePath));
    ASSERT_EQ(vecSaved.size(), 8u) << "every member, changed or not";
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The id is part of the field's name, so the server can match each object to its member:
        // tourists_info[101] to tourists_info[108], in list order.
        EXPECT_EQ(vecSaved[i].first, "tourists_info[" + std::to_string(101 + i) + "]");
        const Json::Value& tourist = vecSaved[i].second;
        EXPECT_EQ(tourist["name"].asString(), members[i].m_strName);
        EXPECT_EQ(tourist["desc"].asString(), members[i].m_strDesc);
        // Comparing JSON values also compares their types: gender must go out as text and
        // is_disable as a number.
        EXPECT_EQ(tourist["gender"], Json::Value(std::to_string(members[i].m_nGender)));
        EXPECT_EQ(tourist["code"].asString(), members[i].m_strCode);
        EXPECT_EQ(tourist["is_disable"], Json::Value(i == 3 ? 1 : 0));
    }
    CCAlert* pAlert = Alert(pScene, S::kSaveAlertTag);
    ASSERT_NE(pAlert, nullptr);
    EXPECT_EQ(pAlert->GetMessage(), Text("rollcall_submit_success"));
    EXPECT_EQ(pAlert->zOrder(), 1000);
    EXPECT_EQ(updates.Count(), 1);
    EXPECT_TRUE(updates.AllWithoutObject());

    // Asks the server again, since a correct request and a success reply do not yet prove that the
    // changes were kept.
    const Json::Value tourists = ServerTourists();
    EXPECT_EQ(tourists[0u]["name"].asString(), kDemoNames[0] + "A");
    EXPECT_EQ(tourists[1u]["gender"].asString(), "1");
    EXPECT_EQ(tourists[3u]["is_disable"].asInt(), 1);

    // The second save starts from a clean screen. If the first alert were still up it would catch
    // the tap on the button.
    ConfirmAlert(pAlert);
    ASSERT_EQ(Alert(pScene, S::kSaveAlertTag), nullptr);
    TapButton(pScene, 2);
    ASSERT_TRUE(WaitForReply(pScene));
    EXPECT_EQ(RequestCount(kSavePath), 2u);
    EXPECT_EQ(updates.Count(), 2) << "one for each successful save";
}

TEST_F(SettingSceneTest, TypedTextsReachTheServerExactlyAsTyped) {
    S* pScene = OpenAndWait();
    MenuItemSprite* pCard = Cards(pScene).at(0);
    EditBox* pName = Box(pCard, S::kNameBoxTag);
    TapOn(pName);
    for (int i = 0; i < 3; ++i) Backend().pressBackspace();
    // 18 characters, so it fits the limit of twenty and must arrive whole, with quotes, ampersand
    // and emoji surviving the JSON and the form encoding.
    Backend().typeText(kQuoted);
    EditBox* pRemark = Box(pCard, S::kRemarkBoxTag);
    TapOn(pRemark);
    // Twenty is the most that typing can put in the box, so this empties any remark a teacher
    // could have typed, whatever the demo data holds.
    for (int i = 0; i < 20; ++i) Backend().pressBackspace();
    Backend().typeText(kTwentyChinese);
    EXPECT_EQ(pName->text(), kQuoted);
    EXPECT_EQ(pRemark->text(), kTwentyChinese);

    TapButton(pScene, 2);
    ASSERT_TRUE(WaitForReply(pScene));
    const auto vecSaved = SavedTourists(LastRequest(kSavePath));
    ASSERT_FALSE(vecSaved.empty());
    EXPECT_EQ(vecSaved[0].second["name"].asString(), kQuoted);
    EXPECT_EQ(vecSaved[0].second["desc"].asString(), kTwentyChinese);
    EXPECT_EQ(Alert(pScene, S::kSaveAlertTag)->GetMessage(), Text("rollcall_submit_success"));
    const Json::Value tourists = ServerTourists();
    EXPECT_EQ(tourists[0u]["name"].asString(), kQuoted);
    EXPECT_EQ(tourists[0u]["desc"].asString(), kTwentyChinese);
    Close();

    // A second screen loads its list from the server, so the texts have made the whole way there
    // and back.
    S* pAgain = OpenAndWait();
    EXPECT_EQ(Box(Cards(pAgain).at(0), S::kNameBoxTag)->text(), kQuoted) << "shown as the teacher typed it";
    EXPECT_EQ(Box(Cards(pAgain).at(0), S::kRemarkBoxTag)->text(), kTwentyChinese);
}

// A name or remark longer than typing may make it is held whole: typing adds
// nothing to it, one Backspace takes its last character only, and the save
// sends the rest.
TEST_F(SettingSceneTest, ALongNameOrRemarkStaysWholeAndBackspaceTakesOnlyItsLastCharacter) {
    const std::string strName = Repeat("Ab", 15);                        // 30 characters
    // Two different characters, so the end of the text can be recognised. A box that kept just the
    // 100 shown characters would save 99 of the first kind after one Backspace and lose the rest.
    const std::string strRemark = Repeat("素", 150) + Repeat("食", 150);  // 300 characters
    Json::Value tourists(Json::arrayValue);
    tourists.append(Tourist(101, strName));
    tourists[0]["desc"] = strRemark;
    NextAnswer(kListPath, ListReply(tourists));
    S* pScene = OpenAndWait();
    const struct {
        int nTag;
        const std::string& strWhole;
        std::string strAfterBackspace;
    } kBoxes[] = {{S::kNameBoxTag, strName, Repeat("Ab", 14) + "A"},
                  {S::kRemarkBoxTag, strRemark, Repeat("素", 150) + Repeat("食", 149)}};
    for (const auto& box : kBoxes) {
        SCOPED_TRACE(box.nTag);
        EditBox* pBox = Box(Cards(pScene).at(0), box.nTag);
        EXPECT_EQ(pBox->text(), box.strWhole);
        // The box already holds more than twenty, so the letter is refused, but the surplus must
        // not be cut off at that moment.
        TypeInto(pBox, {"x"});
        EXPECT_EQ(pBox->text(), box.strWhole) << "no typing past twenty characters";
        Backend().pressBackspace();
        EXPECT_EQ(pBox->text(), box.strAfterBackspace);
        // Ends editing before the next box is tapped.
        Backend().pressReturn();
    }
    TapButton(pScene, 2);
    ASSERT_TRUE(WaitForReply(pScene));
    const auto vecSaved = SavedTourists(LastRequest(kSavePath));
    ASSERT_EQ(vecSaved.size(), 1u);
    EXPECT_EQ(vecSaved[0].second["name"].asString(), kBoxes[0].strAfterBackspace) << "29 characters";
    EXPECT_EQ(vecSaved[0].second["desc"].asString(), kBoxes[1].strAfterBackspace) << "299 characters, not 99";
}

TEST_F(SettingSceneTest, AFailedSaveKeepsEveryChangeOnTheScreenAndTellsNobody) {
    UpdateCounter updates;
    const std::string kFaults[] = {
        ModeFault(kSavePath, "html"),
        ModeFault(kSavePath, "close"),
        ModeFault(kSavePath, "json500"),
        BodyFault(kSavePath, R"({"success":false,"error":"tourist 101 not found"})"),
        BodyFault(kSavePath, R"({"updated":8})"),
        BodyFault(kSavePath, R"({"success":"true"})"),
    };
    // One screen for the whole loop, unlike in the tests of failed lists and codes, because the
    // changes have to survive six failures one after another.
    S* pScene = OpenAndWait();
    const std::vector<MenuItemSprite*> vecCards = Cards(pScene);
    TypeInto(Box(vecCards[0], S::kNameBoxTag), {"X"});
    TapOn(Toggle(vecCards[3], S::kNotInUseToggleTag));
    const Members changed = pScene->GetSettings().GetMembers();
    for (const std::string& strFault : kFaults) {
        SCOPED_TRACE(strFault);
        ASSERT_TRUE(Server().SetFault(strFault));
        TapButton(pScene, 2);
        ASSERT_TRUE(WaitForReply(pScene));
        CCAlert* pAlert = Alert(pScene, S::kSaveAlertTag);
        ASSERT_NE(pAlert, nullptr);
        EXPECT_EQ(pAlert->GetMessage(), Text("rollcall_submit_failed"));
        EXPECT_EQ(pAlert->zOrder(), 1000);
        ExpectMembers(pScene->GetSettings().GetMembers(), changed);
        EXPECT_EQ(Box(vecCards[0], S::kNameBoxTag)->text(), kDemoNames[0] + "X");
        EXPECT_EQ(Box(vecCards[3], S::kNameBoxTag)->text(), Text("rollcall_setting_nouse"));
        EXPECT_EQ(updates.Count(), 0);
        // Taken away directly instead of by its button. Left in place, it would be found again in
        // the next round and hide that no new alert came.
        pScene->removeChildByTag(S::kSaveAlertTag);
    }
    // No fault is set now, so the same unsaved changes reach the server without being typed again.
    TapButton(pScene, 2);
    ASSERT_TRUE(WaitForReply(pScene));
    EXPECT_EQ(updates.Count(), 1) << "the next try goes through";
    EXPECT_EQ(ServerTourists()[0u]["name"].asString(), kDemoNames[0] + "X");
    EXPECT_EQ(ServerTourists()[3u]["is_disable"].asInt(), 1);
}

// ---- no list

TEST_F(SettingSceneTest, EachFailedListReplyGivesTheOfflineAlertAndTheButtonsThenDoNothing) {
    const std::string kFaults[] = {
        ModeFault(kListPath, "html"),
        ModeFault(kListPath, "close"),
        ModeFault(kListPath, "json500"),
        BodyFault(kListPath, R"({"success":false,"error":"unknown class"})"),
        BodyFault(kListPath, R"({"tourists":[]})"),
        BodyFault(kListPath, R"([])"),
        BodyFault(kListPath, "not json"),
    };
    for (const std::string& strFault : kFaults) {
        SCOPED_TRACE(strFault);
        // Reset in each round, so a failed reply that overwrote the cache is noticed in the round
        // where it happens.
        sqliteDB::Share()->setStringForKey(kCacheKey, "[last good list]");
        ASSERT_TRUE(Server().SetFault(strFault));
        S* pScene = OpenAndWait();
        CCAlert* pAlert = Alert(pScene, S::kListAlertTag);
        ASSERT_NE(pAlert, nullptr);
        EXPECT_EQ(pAlert->GetMessage(), Text("offline_desc"));
        EXPECT_EQ(pAlert->zOrder(), 1000);
        EXPECT_TRUE(Cards(pScene).empty());
        EXPECT_EQ(pScene->GetCountLabel()->string(), "0");
        EXPECT_EQ(Cached(), "[last good list]");
        // The alert would catch the taps, and the test would pass without the buttons being tried.
        pScene->removeChildByTag(S::kListAlertTag);
        TapButton(pScene, 1);
        TapButton(pScene, 2);
        // With no members there is nothing to ask or to save, so the buttons must not bring up the
        // loading page.
        EXPECT_FALSE(IsLoading(pScene));
        Close();
    }
    // Time for a request sent by mistake to reach the server before the counts are taken, which
    // cover all the rounds above.
    Backend().step(10);
    EXPECT_EQ(RequestCount(kCodePath), 0u);
    EXPECT_EQ(RequestCount(kSavePath), 0u);
}

TEST_F(SettingSceneTest, OfflineTheScreenNeverEditsTheCachedListAndAsksNothing) {
    // One visit online first, so that a cached list exists that the screen could wrongly fall back
    // on.
    S* pOnline = OpenAndWait();
    ASSERT_EQ(ShownNames(pOnline).size(), 8u);
    Close();
    ASSERT_TRUE(Cached().has_value()) << "a cache the roll-call screen could use";
    const size_t nSent = RequestCount(kListPath);

    struct {
        // The teacher chose to work offline, or wants to work online but there is no connection.
        // Either one alone has to stop the request.
        const char* pszName;
        bool bOnlineMode;
        bool bInternet;
    } const kOffline[] = {{"offline chosen", false, true}, {"no connection", true, false}};
    for (const auto& offline : kOffline) {
        SCOPED_TRACE(offline.pszName);
        g_bOnlineMode = offline.bOnlineMode;
        m_bInternet = offline.bInternet;
        S* pScene = S::create();
        // The failure is reported before this call returns, so the alert must be there although
        // the scene has not been shown yet.
        pScene->SetGroupID(kClass, kGroupName);
        EXPECT_FALSE(IsLoading(pScene)) << "answered inside the request";
        ASSERT_NE(Alert(pScene, S::kListAlertTag), nullptr);
        EXPECT_EQ(Alert(pScene, S::kListAlertTag)->GetMessage(), Text("offline_desc"));
        EXPECT_TRUE(Cards(pScene).empty());
        Director::instance().pushScene(pScene);
        Backend().step(10);
        Close();
    }
    // Compared with the count before the loop, because the visit online did send a request.
    EXPECT_EQ(RequestCount(kListPath), nSent);
}

// ---- bad input

TEST_F(SettingSceneTest, AMemberListOfNullsWrongTypesAndHugeTextsIsShownWithoutHarm) {
    Json::Value tourists(Json::arrayValue);
    tourists.append(Tourist(101, kHuge));
    tourists[0]["desc"] = kHuge;
    tourists[0]["code"] = kHuge;
    tourists[0]["device_id"] = kHuge;
    // A member with a wrong type in its fields, and with no remark or device id at all. It still
    // becomes a member, with id 0, empty texts and in use, because "yes" is no number.
    Json::Value wrong;
    wrong["user_id"] = Json::Value(Json::objectValue);
    wrong["name"] = Json::Value(Json::arrayValue);
    wrong["gender"] = true;
    wrong["is_disable"] = "yes";
    wrong["code"] = Json::Value();
    tourists.append(wrong);
    tourists.append(Tourist(555555, kQuoted));  // a member the server does not know
    tourists[2]["desc"] = kTwentyChinese;
    // Ends the list: the member after it is dropped, which leaves three of the five elements.
    tourists.append(Json::Value());
    tourists.append(Tourist(104, "after the null"));
    NextAnswer(kListPath, ListReply(tourists));
    S* pScene = OpenAndWait();
    ASSERT_EQ(Cards(pScene).size(), 3u) << "the null ends the list";
    ExpectListLayout(pScene, m_world.WinSize());
    MenuItemSprite* pHuge = Cards(pScene)[0];
    EXPECT_EQ(Box(pHuge, S::kNameBoxTag)->text(), kHuge) << "the box holds it whole";
    EXPECT_EQ(pScene->GetSettings().Member(0)->m_strName, kHuge) << "the member keeps it whole";
    EXPECT_NEAR(DeviceIdLabel(pHuge)->contentSize().width * DeviceIdLabel(pHuge)->scaleX(), 190, 0.01);
    EXPECT_EQ(Box(Cards(pScene)[2], S::kNameBoxTag)->text(), kQuoted);
    EXPECT_EQ(Box(Cards(pScene)[2], S::kRemarkBoxTag)->text(), kTwentyChinese);
    m_world.Png("tourist_settings_bad_input");

    // The server refuses names this long and members it does not know: the
    // save fails, and the texts go out whole.
    TapButton(pScene, 2);
    ASSERT_TRUE(WaitForReply(pScene));
    EXPECT_EQ(Alert(pScene, S::kSaveAlertTag)->GetMessage(), Text("rollcall_submit_failed"));
    const auto vecSaved = SavedTourists(LastRequest(kSavePath));
    ASSERT_EQ(vecSaved.size(), 3u);
    EXPECT_EQ(vecSaved[0].second["name"].asString(), kHuge);
    EXPECT_EQ(vecSaved[0].second["code"].asString(), kHuge);
    // The object given as id was read as 0, and the member goes out under that id instead of being
    // left out.
    EXPECT_EQ(vecSaved[1].first, "tourists_info[0]");
    EXPECT_EQ(vecSaved[2].second["name"].asString(), kQuoted);
    EXPECT_EQ(vecSaved[2].second["desc"].asString(), kTwentyChinese);
}

// ---- leaving

TEST_F(SettingSceneTest, TheBackKeyAndTheBackButtonGoBackToTheRollCallScreenOnce) {
    S* pScene = OpenAndWait();
    Backend().pressBack();
    // Pressed again before a frame has passed, so the screen is still there to hear it. A second
    // pop would take the roll-call screen off the stack as well.
    Backend().pressBack();
    EXPECT_EQ(Director::instance().sceneCount(), 1u);
    Backend().step(2);
    EXPECT_EQ(Director::instance().runningScene(), m_pRollCall);
    // The instance is cleared when the screen is destroyed, so this shows that nothing still holds
    // it. The observers checked next must be gone too, or a late reply would reach a dead screen.
    EXPECT_EQ(S::getInstance(), nullptr) << "the screen is gone";
    for (const char* pszName : {"PostGetTouristInfoByClassId1", "PostGenTouristCode", "PostSetTouristInfo"})
        EXPECT_EQ(NotificationCenter::instance().observerCount(pszName), 0u) << pszName;

    pScene = OpenAndWait();
    m_world.Seconds(0.1);
    TapButton(pScene, 0);
    // The same double step back, this time by tapping, with no frame stepped by the test between
    // the taps.
    TapButton(pScene, 0);
    EXPECT_EQ(Director::instance().sceneCount(), 1u);
    Backend().step(2);
    EXPECT_EQ(Director::instance().runningScene(), m_pRollCall);
    EXPECT_FALSE(Director::instance().hasEnded());
}

// The server keeps a save whose reply comes after the teacher went back, so
// the roll-call screen must hear of it all the same.
TEST_F(SettingSceneTest, ASaveAnsweredAfterLeavingStillTellsTheRollCallScreenOnce) {
    UpdateCounter updates;
    S* pScene = OpenAndWait();
    // Half a second is long enough to leave the screen while the save is still under way.
    ASSERT_TRUE(Server().SetFault(R"({"path":"/api/api2/setTouristInfo","mode":"delay","seconds":0.5})"));
    TapButton(pScene, 2);
    ASSERT_TRUE(IsLoading(pScene));
    TapButton(pScene, 0);  // the back button stands above the loading page
    Backend().step(2);
    EXPECT_EQ(S::getInstance(), nullptr);
    EXPECT_EQ(updates.Count(), 0) << "not before the server has answered";
    // With the screen gone there is no loading page to wait for, so the wait is for the network
    // itself.
    ASSERT_TRUE(nettest::StepFramesUntil(Backend(), [] { return Network::getInstance()->isStop(); }));
    // The notification must come from something that outlives the screen, and just once.
    EXPECT_EQ(updates.Count(), 1);
    EXPECT_TRUE(updates.AllWithoutObject());
    EXPECT_EQ(Director::instance().runningScene(), m_pRollCall);
}

TEST_F(SettingSceneTest, TapsOnTheBarsNeverReachTheHiddenPartOfACard) {
    S* pScene = OpenAndWait();
    // The second card's top under the count bar: its name box is hidden there.
    ScrollView* pView = pScene->GetScrollView();
    // Moves the list up by 300, from -702 to -402. Card 1's top goes from 733 to 1033 and the
    // middle of its name box to 985, above the view's end at 939 and on the count bar, which
    // covers 951 to 1015.
    pView->setContentOffset(Vec2(0, pView->contentOffset().y + 300));
    MenuItemSprite* pCard = Cards(pScene).at(1);
    EditBox* pName = Box(pCard, S::kNameBoxTag);
    const Vec2 name = WorldCentre(pName);
    const Size win = m_world.WinSize();
    ASSERT_GT(name.y, win.height - 197) << "above the list's view";
    ASSERT_LT(name.y, win.height - 121) << "on the count bar";
    m_world.Tap(name.x, name.y);
    EXPECT_FALSE(pName->isEditing());
    const Vec2 toggle = WorldCentre(Toggle(pCard, S::kNotInUseToggleTag));
    // The toggle has its own menu and the box its own touch handling, so both are tried.
    m_world.Tap(toggle.x, toggle.y);
    EXPECT_EQ(pScene->GetSettings().Member(1)->m_nDisable, 0);

    // Inside the view the same card answers.
    ScrollTo(pScene, 1);
    TapOn(pName);
    EXPECT_TRUE(pName->isEditing());
    TapOn(Toggle(pCard, S::kNotInUseToggleTag));
    EXPECT_EQ(pScene->GetSettings().Member(1)->m_nDisable, 1);
}

TEST_F(SettingSceneTest, AMemberFarDownTheListIsReachedByScrolling) {
    S* pScene = OpenAndWait(14);
    ASSERT_EQ(pScene->GetSettings().Count(), 40u);
    EXPECT_EQ(pScene->GetSettings().Member(39)->m_nDisable, 1) << "member 340 is on leave";
    // Dragging upwards moves the content up and brings later cards into view, so the offset rises
    // above its smallest value.
    Backend().drag(Vec2(320, 300), Vec2(320, 900), 20);
    EXPECT_GT(pScene->GetScrollView()->contentOffset().y, pScene->GetScrollView()->minContainerOffset().y);
    // The last card cannot stand at the view's top; the offset stops at 0, the end of the list,
    // where it is in view.
    ScrollTo(pScene, 39);
    m_world.Seconds(0.5);
    auto* pLast = dynamic_cast<MenuItemSprite*>(pScene->GetCard(39));
    ASSERT_NE(pLast, nullptr) << "made when it came into view";
    TapOn(Toggle(pLast, S::kInUseToggleTag));
    EXPECT_EQ(pScene->GetSettings().Member(39)->m_nDisable, 0);
    EXPECT_EQ(Box(pLast, S::kNameBoxTag)->text(), pScene->GetSettings().Member(39)->m_strName);
    EXPECT_EQ(Box(pLast, S::kRemarkBoxTag)->text(), "請假 On leave");
}

TEST_F(SettingSceneTest, ACardScrolledFarAwayIsLetGoAndComesBackWithTheTeachersChanges) {
    S* pScene = OpenAndWait(14);
    ASSERT_EQ(pScene->GetSettings().Count(), 40u);
    EXPECT_LE(Cards(pScene).size(), 10u) << "the cards in view and a few beyond, not forty";
    MenuItemSprite* pFirst = Cards(pScene).at(0);
    EditBox* pName = Box(pFirst, S::kNameBoxTag);
    TapOn(pName);
    ASSERT_TRUE(pName->isEditing());
    Backend().typeText("Amy");
    Backend().pressReturn();
    const std::string strName = pScene->GetSettings().Member(0)->m_strName;
    // Read before the tap, because the tap turns it round; it decides which of the two toggles is
    // visible and can be tapped.
    const bool bMale = pScene->GetSettings().Member(0)->m_nGender == 1;
    TapOn(Toggle(pFirst, bMale ? S::kMaleToggleTag : S::kFemaleToggleTag));
    TapOn(Toggle(Cards(pScene).at(1), S::kNotInUseToggleTag));
    ASSERT_EQ(pScene->GetSettings().Member(1)->m_nDisable, 1);

    // From here on pFirst and pName point to a card that has been let go and must not be used. The
    // card made again is fetched anew below.
    ScrollTo(pScene, 39);
    EXPECT_EQ(pScene->GetCard(0), nullptr) << "let go far out of view";
    EXPECT_NE(pScene->GetCard(39), nullptr);
    ScrollTo(pScene, 0);
    Node* pAgain = pScene->GetCard(0);
    ASSERT_NE(pAgain, nullptr);
    // The old card is gone, so the typed name can come only from the member list. This is why each
    // change has to be stored there at once.
    EXPECT_EQ(Box(pAgain, S::kNameBoxTag)->text(), strName) << "the typed name";
    EXPECT_EQ(Toggle(pAgain, S::kMaleToggleTag)->isVisible(), !bMale) << "the changed gender";
    EXPECT_EQ(Toggle(pAgain, S::kFemaleToggleTag)->isVisible(), bMale);
    Node* pSecond = pScene->GetCard(1);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_TRUE(Toggle(pSecond, S::kInUseToggleTag)->isVisible()) << "still not in use";
    auto* pCode = dynamic_cast<Label*>(pSecond->getChildByTag(S::kCodeLabelTag));
    ASSERT_NE(pCode, nullptr);
    EXPECT_NE(pCode->string().find("----------"), std::string::npos);
}

// ---- pictures for people to look at

const Color4B kTopBar(0x1B, 0x4C, 0x80, 255);
// Pictures are compared with these colours exactly, so the sample points below have to lie on
// plain areas, away from letters and rounded edges.
const Color4B kGroupBar(0x2D, 0x6F, 0xB3, 255);
const Color4B kBackground(0xEE, 0xF2, 0xF7, 255);
const Color4B kWhite(0xFF, 0xFF, 0xFF, 255);
const Color4B kCardFoot(0x1B, 0x4C, 0x80, 255);
const Color4B kField(0x6F, 0x94, 0xBA, 255);

TEST_F(SettingSceneTest, TheScreenAtTheDesignSize) {
    S* pScene = OpenAndWait();
    const std::vector<MenuItemSprite*> vecCards = Cards(pScene);
    TypeInto(Box(vecCards[0], S::kNameBoxTag), {" ", "J", "r"});
    Backend().pressReturn();
    TapOn(Toggle(vecCards[2], S::kNotInUseToggleTag));
    m_world.Seconds(1);
    m_world.Png("tourist_settings");
    const Size win = m_world.WinSize();
    ExpectFixedLayout(pScene, win);
    ExpectListLayout(pScene, win);
    EXPECT_EQ(m_world.At(win.width / 2 + 200, win.height - 10), kTopBar);
    EXPECT_EQ(m_world.At(20, win.height - 110), kGroupBar);
    EXPECT_EQ(m_world.At(win.width / 2 + 200, win.height - 140), kWhite) << "the count bar";
    EXPECT_EQ(m_world.At(5, 20), kBackground);
    for (MenuItemSprite* pCard : vecCards) {
        const Rect box = pCard->worldBoundingBox();
        // The cards come top first, so the first one reaching below the view ends the loop. With
        // tops at 929, 733, 537, 341 and 145 and a height of 186, four cards are sampled; the
        // fifth would begin at -41.
        if (box.minY() < 73) break;  // below the view from here on
        EXPECT_EQ(m_world.At(box.minX() + 10, box.midY()), kWhite);
        EXPECT_EQ(m_world.At(box.minX() + 20, box.minY() + 5), kCardFoot);
        // The remark box is 480 wide around 330, so it begins at 90 and this point lies 5 inside
        // it. 112 below the card's top is the middle of the box.
        EXPECT_EQ(m_world.At(box.minX() + 95, box.maxY() - 112), kField) << "the remark box's left end";
    }
}

TEST_F(WideSettingSceneTest, TheScreenInAWideWindow) {
    const Size win = m_world.WinSize();
    ASSERT_EQ(win, Size(2019, 1136));
    S* pScene = OpenAndWait(14);
    // At the end of the list, so the picture shows the last cards. ExpectListLayout cannot be used
    // after this, because it expects the list at its top; the fixed part is checked instead.
    ScrollTo(pScene, 39);
    m_world.Seconds(1);
    m_world.Png("tourist_settings_wide");
    EXPECT_EQ(m_world.At(20, win.height - 10), kTopBar) << "the bars run the whole width";
    EXPECT_EQ(m_world.At(win.width - 20, win.height - 10), kTopBar);
    EXPECT_EQ(m_world.At(win.width - 20, win.height - 110), kGroupBar);
    EXPECT_EQ(m_world.At(20, win.height / 2), kBackground) << "the background covers the whole width";
    EXPECT_EQ(m_world.At(win.width - 20, win.height / 2), kBackground);
    ExpectFixedLayout(pScene, win);
    // Cards() is sorted by index, so the last one is member 39, which the scrolling has brought
    // into view.
    MenuItemSprite* pLast = Cards(pScene).back();
    const Rect box = pLast->worldBoundingBox();
    EXPECT_EQ(box.midX(), win.width / 2);
    EXPECT_EQ(m_world.At(box.minX() + 10, box.midY()), kWhite);
}

}  // namespace
}  // namespace uitest
