// The group selection as the teacher meets it: the class list from the real
// stand-in school platform on loopback, kept in a real store for the offline
// work, the list laid out and squeezed, taps on classes, on the back button
// and during the loading page and an alert, and the back key. The reply rules
// are held against a table first, without a screen.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LogUtil.h"
#include "core/sqliteDB.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "net_support/StandInServer.h"
#include "screens/ServerScreenTest.h"
#include "screens/group/ClassListReply.h"
#include "screens/group/GroupScene.h"
#include "screens/rollcall/RollCallScene.h"
#include "support/TestFiles.h"
#include "widgets/CCAlert.h"
#include "widgets/LoadingLayer.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace engine {
// These must stand in the namespace of the types: GoogleTest finds them by argument-dependent
// lookup, and a failed EXPECT_EQ then shows coordinates rather than a dump of bytes.
void PrintTo(const Vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << " x " << r.size.height << ")";
}
}  // namespace engine

namespace uitest {
namespace {

constexpr int kTeacher = 7;  // the demo teacher: classes 12, 13 and 14
// The number at the end is the teacher's account number, so the key must follow kTeacher, as must
// the user_id=7 that the tests send and expect.
constexpr const char* kCacheKey = "classlist_7";
constexpr const char* kSchool = "臺北市立星河國民小學";
constexpr const char* kClassListPath = "/api/api2/getUserClassList";
// IsLoading looks for a child with this tag. If it differed from the tag the screen uses, the page
// would seem to be gone at once and WaitForReply would return before the reply had come.
constexpr int kLoadingPageTag = 876654;

std::string Repeat(const std::string& strPiece, size_t nTimes) {
    std::string strText;
    for (size_t i = 0; i < nTimes; ++i) strText += strPiece;
    return strText;
}

// n classes as the server sends them: ids from 100, names "Group 1" ...
std::string ClassesJson(int nCount) {
    // The explicit array type matters for nCount 0: it writes [], an empty list, while a default
    // value would write null, which the reply rules turn down as no array.
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < nCount; ++i) {
        Json::Value entry;
        entry["class_id"] = std::to_string(100 + i);
        entry["group_name"] = "Group " + std::to_string(i + 1);
        list.append(entry);
    }
    return JsonUtil::WriteCompact(list);
}

// Has to match the names in ClassesJson: index 0 is "Group 1", index 999 is "Group 1000".
std::vector<std::string> GeneratedNames(int nCount) {
    std::vector<std::string> vecNames;
    for (int i = 0; i < nCount; ++i) vecNames.push_back("Group " + std::to_string(i + 1));
    return vecNames;
}

const std::vector<std::string> kDemoNames = {"六甲 動物園校外教學", "5 Maple · National Palace Museum",
                                             "四乙 陽明山 Yangmingshan"};

std::string OneClassJson(const std::string& strGroupName) {
    Json::Value list(Json::arrayValue);
    // Writing to index 0 of the empty array makes the element; the line below then fills in the
    // same one.
    list[0u]["class_id"] = "12";
    list[0u]["group_name"] = strGroupName;
    return JsonUtil::WriteCompact(list);
}

// The stand-in's answer to the next class-list request: this body, status 200.
std::string BodyFault(const std::string& strBody) { return uitest::BodyFault(kClassListPath, strBody); }

// The class items of the list, top first.
std::vector<MenuItemSprite*> Items(GroupScene* pScene) {
    std::vector<MenuItemSprite*> vecItems;
    // A screen that got no list may have no menu; the empty result lets a test compare it with an
    // expected empty list.
    if (!pScene->GetScrollMenu()) return vecItems;
    // The menu holds items only for the classes near the view, so the number of items equals the
    // number of classes only for short lists. Use GetClassList for the whole list, and an item's
    // tag for its index in it.
    for (const auto& refChild : pScene->GetScrollMenu()->children())
        if (auto* pItem = dynamic_cast<MenuItemSprite*>(refChild.get())) vecItems.push_back(pItem);
    return vecItems;
}

std::vector<std::string> Names(GroupScene* pScene) {
    std::vector<std::string> vecNames;
    for (MenuItemSprite* pItem : Items(pScene)) vecNames.push_back(ButtonLabel(pItem)->string());
    return vecNames;
}

// The demo teacher of the demo school at the group selection, over a scene
// standing for the main menu.
class GroupSceneFixture : public ServerScreenTest {
protected:
    explicit GroupSceneFixture(Size window) : ServerScreenTest(window) {}

    void SetUp() override {
        ServerScreenTest::SetUp();
        // Has to come after the base SetUp, which throws GameData away and makes it anew. The
        // school's name is the first half of the name handed to the roll call.
        GameData::Share()->m_PlayerInfo.m_strSchoolName = kSchool;
        // This scene is the bottom of the stack, so a scene count of 1 means that the main menu is
        // all that is left.
        m_pMainMenu = m_world.Run(Scene::create());
    }

    // The next class-list request is answered with this body.
    static void AnswerNextWith(const std::string& strBody) { ASSERT_TRUE(Server().SetFault(BodyFault(strBody))); }
    // The fault must be set before the screen is opened, because SetMode already sends the
    // request. ASSERT_TRUE leaves this helper only: the test goes on after a failure here.
    static void FailNextWith(const char* pszFaultJson) { ASSERT_TRUE(Server().SetFault(pszFaultJson)); }

    // As the main menu does it: create, set the mode, push; the screen is on
    // the stage after one frame.
    GroupScene* Open(bool bMode = true) {
        GroupScene* pScene = GroupScene::create();
        // SetMode does more than store the mode: it starts listening for the reply, puts up the
        // loading page and sends the request. Offline, the cached reply is handled before it
        // returns.
        pScene->SetMode(bMode);
        Director::instance().pushScene(pScene);
        Backend().step();
        return pScene;
    }
    // Steps frames until the reply has taken the loading page away.
    bool WaitForReply(GroupScene* pScene) {
        // True at once when no loading page is up, so it also suits a screen that was answered
        // from the store.
        return nettest::StepFramesUntil(Backend(), [pScene] { return !IsLoading(pScene); });
    }
    GroupScene* OpenAndWait(bool bMode = true) {
        GroupScene* pScene = Open(bMode);
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
        // If the wait times out, the failure is recorded and the test goes on with the screen as
        // it is.
        EXPECT_TRUE(WaitForReply(pScene));
        return pScene;
    }
    static bool IsLoading(GroupScene* pScene) { return pScene->getChildByTag(kLoadingPageTag) != nullptr; }
    static CCAlert* Alert(GroupScene* pScene) {
        return dynamic_cast<CCAlert*>(pScene->getChildByTag(GroupScene::kClassListAlertTag));
    }
    static Vec2 WorldCentre(Node* pNode) {
        // The world box takes in the anchor, the scale and the scroll offset, so its centre can be
        // compared with screen positions and tapped as it stands.
        const Rect box = pNode->worldBoundingBox();
        return Vec2(box.midX(), box.midY());
    }
    static Label* Hint(GroupScene* pScene) {
        // The hint is found by its text among the screen's direct children, so moving it under
        // another node makes this return null.
        for (const auto& refChild : pScene->children()) {
            auto* pLabel = dynamic_cast<Label*>(refChild.get());
            if (pLabel && pLabel->string() == LocalText("rollcall_select_class_hint")) return pLabel;
        }
        return nullptr;
    }
    void TapOn(Node* pNode) {
        const Vec2 centre = WorldCentre(pNode);
        m_world.Tap(centre.x, centre.y);
    }
    MenuItemSprite* BackButton(GroupScene* pScene) {
        Node* pMenu = pScene->getChildByTag(GroupScene::kTopMenuTag);
        // The title bar hangs in the same menu as the back button, so the cast is needed to pick
        // the button out.
        for (const auto& refChild : pMenu->children())
            if (auto* pItem = dynamic_cast<MenuItemSprite*>(refChild.get())) return pItem;
        return nullptr;
    }
    std::optional<std::string> Cached() const { return testfiles::RawValue(StorePath(), kCacheKey); }
    size_t ClassListRequests() {
        // Anything but an array counts as no requests.
        Json::Value requests = Server().Requests(kClassListPath);
        return requests.isArray() ? requests.size() : 0;
    }
    // The server's own answer for the demo teacher, asked by the fixture.
    static std::string ServerClassList() {
        std::string strReply;
        // This is itself a request for the class list, so a test that counts requests has to do so
        // before calling it.
        EXPECT_EQ(Server().Send("POST", kClassListPath, "user_id=7", &strReply,
                                "application/x-www-form-urlencoded"),
                  200);
        return strReply;
    }

    // Not owned here: the director's stack keeps the scene alive, and the pointer is of no use
    // once TearDown has reset the director.
    Scene* m_pMainMenu = nullptr;
};

class GroupSceneTest : public GroupSceneFixture {
protected:
    GroupSceneTest() : GroupSceneFixture(Size(640, 1136)) {}
};

// A landscape window: the design is 2019 points wide.
class WideGroupSceneTest : public GroupSceneFixture {
protected:
    // The height stays 1136 points and the width follows the window: 1136 * 1920 / 1080 is 2019.6,
    // of which 2019 is kept.
    WideGroupSceneTest() : GroupSceneFixture(Size(1920, 1080)) {}
};

// ---- the reply rules, without a screen

using Classes = std::vector<std::pair<int, std::string>>;

struct ReplyCase {
    const char* pszName;
    // No text and an empty text are different cases: the first becomes a null pointer and is
    // ignored, the second is text that is not JSON and raises an alert.
    std::optional<std::string> reply;  // none: the notification had no text
    ClassListReply::Result eResult;
    const char* pszMessageKey;  // null: no alert
    Classes classes;
};

// Plain pairs can be compared with ==, which lets a table row state the expected classes as {{12,
// "A"}}.
Classes ClassesOf(const ClassListReply& reply) {
    Classes classes;
    for (const stClassData& c : reply.GetClasses()) classes.emplace_back(c.m_nClassID, c.m_strGroupName);
    return classes;
}

const std::string kHugeName = Repeat("長", 200000);  // 600 000 bytes

// The rows fall into four groups. No text gives no alert; text that does not parse gives
// offline_desc; JSON whose root is not an array gives offline_desc2; an array, even an empty one,
// is a list. Inside a list nothing is refused: a missing or unusable id reads as 0 and a missing
// or unusable name as empty. A null element is the exception, since it cuts the list off there,
// while 3 or "x" in its place becomes {0, ""}.
const std::vector<ReplyCase>& ReplyCases() {
    using R = ClassListReply;
    // Built at the first call, when kHugeName, which is initialised before the tests run, already
    // has its text.
    static const std::vector<ReplyCase> s_cases = {
        {"NoText", std::nullopt, R::CLASSLIST_NO_REPLY, nullptr, {}},
        {"EmptyAfterAFailedTransfer", "", R::CLASSLIST_NOT_JSON, "offline_desc", {}},
        {"HtmlErrorPage", "<html><body>502 Bad Gateway</body></html>", R::CLASSLIST_NOT_JSON, "offline_desc", {}},
        {"CutOff", R"([{"class_id":"12","group_name":"A")", R::CLASSLIST_NOT_JSON, "offline_desc", {}},
        {"TrailingGarbage", "[] and more", R::CLASSLIST_NOT_JSON, "offline_desc", {}},
        {"NestedTooDeep", Repeat("[", 40) + Repeat("]", 40), R::CLASSLIST_NOT_JSON, "offline_desc", {}},
        {"ErrorObject", R"({"success":false,"error":"unknown user"})", R::CLASSLIST_NOT_ARRAY, "offline_desc2", {}},
        {"Text", R"("12")", R::CLASSLIST_NOT_ARRAY, "offline_desc2", {}},
        {"Number", "42", R::CLASSLIST_NOT_ARRAY, "offline_desc2", {}},
        {"Null", "null", R::CLASSLIST_NOT_ARRAY, "offline_desc2", {}},
        {"EmptyList", "[]", R::CLASSLIST_LIST, nullptr, {}},
        {"OtherMembersIgnored",
         R"([{"class_id":"12","group_name":"六甲 動物園","class_name":"六年甲班","member_count":"8"},)"
         R"({"class_id":"13","group_name":"5 Maple","school_id":"3"}])",
         R::CLASSLIST_LIST, nullptr, {{12, "六甲 動物園"}, {13, "5 Maple"}}},
        {"NumbersAndBooleansReadAsTheirText",
         R"([{"class_id":12,"group_name":5},{"class_id":"13","group_name":2.5},{"class_id":14,"group_name":true}])",
         R::CLASSLIST_LIST, nullptr, {{12, "5"}, {13, "2.5"}, {14, "true"}}},
        {"MissingAndNullMembers",
         R"([{"group_name":"A"},{"class_id":"13"},{"class_id":null,"group_name":null},{}])", R::CLASSLIST_LIST,
         nullptr, {{0, "A"}, {13, ""}, {0, ""}, {0, ""}}},
        {"ObjectsAndArraysAsMembers", R"([{"class_id":{"id":"12"},"group_name":["A"]}])", R::CLASSLIST_LIST,
         nullptr, {{0, ""}}},
        {"IdsWithTextAfterTheNumber", R"([{"class_id":"12abc","group_name":"A"},{"class_id":"x","group_name":"B"}])",
         R::CLASSLIST_LIST, nullptr, {{12, "A"}, {0, "B"}}},
        {"ANullElementEndsTheList",
         R"([{"class_id":"12","group_name":"A"},null,{"class_id":"14","group_name":"C"}])", R::CLASSLIST_LIST,
         nullptr, {{12, "A"}}},
        {"ANullFirstElementLeavesNothing", R"([null,{"class_id":"14","group_name":"C"}])", R::CLASSLIST_LIST,
         nullptr, {}},
        {"ElementsThatAreNoObjects", R"([3,"x",[1],false,{"class_id":"14","group_name":"C"}])", R::CLASSLIST_LIST,
         nullptr, {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {14, "C"}}},
        {"AHugeGroupName", OneClassJson(kHugeName), R::CLASSLIST_LIST, nullptr, {{12, kHugeName}}},
    };
    return s_cases;
}

TEST_F(GroupSceneTest, EachReplyGivesItsClassesAndItsAlertAndOnlyAListIsCached) {
    for (const ReplyCase& c : ReplyCases()) {
        SCOPED_TRACE(c.pszName);
        // Seeded anew for each row: a list row overwrites the key, and without this the next row
        // could not show that a bad reply leaves the old value alone.
        sqliteDB::Share()->setStringForKey(kCacheKey, "[last good list]");
        const ClassListReply reply(c.reply ? c.reply->c_str() : nullptr);
        EXPECT_EQ(reply.GetResult(), c.eResult);
        // A null key is turned into "(none)" on both sides, because a std::string cannot be made
        // from a null pointer.
        EXPECT_EQ(std::string(reply.GetMessageKey() ? reply.GetMessageKey() : "(none)"),
                  std::string(c.pszMessageKey ? c.pszMessageKey : "(none)"));
        // Any text ends the loading page, even one that cannot be read. Only a notification
        // without text leaves it up.
        EXPECT_EQ(reply.EndsLoading(), c.reply.has_value());
        // EXPECT_TRUE with a count as the message, because EXPECT_EQ would print the 600 000-byte
        // name when it fails.
        EXPECT_TRUE(ClassesOf(reply) == c.classes) << ClassesOf(reply).size() << " classes";
        const bool bList = c.eResult == ClassListReply::CLASSLIST_LIST;
        EXPECT_EQ(reply.SaveToCache(kTeacher), bList);
        // A list is kept byte for byte as it came, members the screen does not read included. The
        // optional is only read for list rows, which all have a reply.
        EXPECT_EQ(Cached(), bList ? *c.reply : std::string("[last good list]"));
    }
}

TEST_F(GroupSceneTest, AReplyLongerThanTheListLimitIsRefusedUnreadAndNotKept) {
    constexpr size_t kLimit = 16 * 1024 * 1024;  // the shipped default
    const std::string strClass = R"({"class_id":"12","group_name":"A"})";
    std::string strAtLimit = "[" + strClass + "]";
    // The bare list is 36 bytes, so 16777216 - 36 = 16777180 blanks go in behind the bracket.
    // Blanks there change nothing in the meaning, so the length is all that is being tried.
    strAtLimit.insert(1, kLimit - strAtLimit.size(), ' ');  // valid JSON, exactly the limit long
    ASSERT_EQ(strAtLimit.size(), kLimit);
    EXPECT_EQ(ClassListReply(strAtLimit.c_str()).GetResult(), ClassListReply::CLASSLIST_LIST);

    sqliteDB::Share()->setStringForKey(kCacheKey, "[last good list]");
    // One blank in front makes 16777217 bytes of JSON that is still valid, so a refusal can come
    // from the length alone. The result is the same as for text that does not parse.
    const std::string strOver = " " + strAtLimit;
    const ClassListReply reply(strOver.c_str());
    EXPECT_EQ(reply.GetResult(), ClassListReply::CLASSLIST_NOT_JSON);
    EXPECT_STREQ(reply.GetMessageKey(), "offline_desc") << "the load failure's alert";
    EXPECT_TRUE(reply.GetClasses().empty());
    EXPECT_FALSE(reply.SaveToCache(kTeacher));
    EXPECT_EQ(Cached(), "[last good list]");
}

TEST_F(GroupSceneTest, AListOfThousandsOfClassesIsReadWhole) {
    const ClassListReply reply(ClassesJson(5000).c_str());
    // ASSERT, since back() on an empty vector is undefined. The last id is 100 + 4999 = 5099.
    ASSERT_EQ(reply.GetClasses().size(), 5000u);
    EXPECT_EQ(reply.GetClasses().back().m_nClassID, 5099);
    EXPECT_EQ(reply.GetClasses().back().m_strGroupName, "Group 5000");
}

TEST_F(GroupSceneTest, TheChosenIndexMustLieInTheListAndTheRollCallNameJoinsSchoolAndGroup) {
    const std::vector<stClassData> vecClasses = {{12, "六甲 動物園校外教學"}, {13, "5 Maple"}};
    // Both ends are tried: -1 lies below the list, and 2 is one past the end of a list of two. The
    // result points into the vector that was passed, so it lives no longer than that vector.
    EXPECT_EQ(ChosenClass(vecClasses, -1), nullptr);
    EXPECT_EQ(ChosenClass(vecClasses, 2), nullptr);
    EXPECT_EQ(ChosenClass({}, 0), nullptr);
    ASSERT_NE(ChosenClass(vecClasses, 1), nullptr);
    EXPECT_EQ(ChosenClass(vecClasses, 1)->m_nClassID, 13);
    EXPECT_EQ(ChosenClass(vecClasses, 0)->m_nClassID, 12);
    EXPECT_EQ(RollCallGroupName(kSchool, vecClasses[0]), std::string(kSchool) + " 六甲 動物園校外教學");
    // The blank between school and group is there even when the school's name is empty.
    EXPECT_EQ(RollCallGroupName("", vecClasses[1]), " 5 Maple");
}

// ---- the screen and the real server

TEST_F(GroupSceneTest, TheServersListShowsInReplyOrderAndIsCachedAsItCame) {
    // Made by hand instead of with Open, to look at the screen between create and SetMode.
    GroupScene* pScene = GroupScene::create();
    EXPECT_TRUE(pScene->GetMode()) << "roll-call mode until told";
    EXPECT_FALSE(IsLoading(pScene));
    // The mode is already true, yet the call still sends the request: it is SetMode that starts
    // the loading, not a change of mode.
    pScene->SetMode(true);
    EXPECT_TRUE(IsLoading(pScene)) << "waiting for the server";
    Director::instance().pushScene(pScene);
    ASSERT_TRUE(WaitForReply(pScene));

    EXPECT_EQ(Names(pScene), kDemoNames);
    ASSERT_EQ(pScene->GetClassList().size(), 3u);
    EXPECT_EQ(pScene->GetClassList()[2].m_nClassID, 14);
    EXPECT_EQ(Alert(pScene), nullptr);
    Json::Value requests = Server().Requests(kClassListPath);
    // Counted before ServerClassList below sends a second request to the same path.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0u]["body"].asString(), "user_id=7");
    EXPECT_EQ(Cached(), ServerClassList()) << "the reply as the server sends it";
}

struct ScreenCase {
    const char* pszName;
    std::string strFault;       // the server's answer to the request
    const char* pszMessageKey;  // null: a list, no alert
    std::vector<std::string> vecNames;
    std::string strCached;      // what the store holds afterwards
};

TEST_F(GroupSceneTest, ABadReplyShowsItsAlertAndKeepsTheLastGoodListInTheStore) {
    // A good list of two classes that none of the replies contains. If a failure made the screen
    // fall back on the store, its two names would show where no names are expected.
    const std::string strOld = ClassesJson(2);
    const std::string strWithNull = R"([{"class_id":"12","group_name":"A"},null,{"class_id":"14","group_name":"C"}])";
    // The body decides, not the status: json500 comes with an error status but parses as JSON that
    // is no list, so it gets offline_desc2. A list with a null in it is stored whole, although the
    // screen shows only the class before the null.
    const ScreenCase kCases[] = {
        {"HtmlErrorPage", R"({"path":"/api/api2/getUserClassList","mode":"html"})", "offline_desc", {}, strOld},
        {"ConnectionClosed", R"({"path":"/api/api2/getUserClassList","mode":"close"})", "offline_desc", {}, strOld},
        {"ConnectionReset", R"({"path":"/api/api2/getUserClassList","mode":"reset"})", "offline_desc", {}, strOld},
        {"ErrorStatusWithJson", R"({"path":"/api/api2/getUserClassList","mode":"json500"})", "offline_desc2", {},
         strOld},
        {"ErrorObject", BodyFault(R"({"success":false,"error":"unknown user"})"), "offline_desc2", {}, strOld},
        {"EmptyList", BodyFault("[]"), nullptr, {}, "[]"},
        {"ListWithANull", BodyFault(strWithNull), nullptr, {"A"}, strWithNull},
    };
    for (const ScreenCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        sqliteDB::Share()->setStringForKey(kCacheKey, strOld);
        ASSERT_TRUE(Server().SetFault(c.strFault));
        GroupScene* pScene = OpenAndWait();
        CCAlert* pAlert = Alert(pScene);
        if (c.pszMessageKey) {
            ASSERT_NE(pAlert, nullptr);
            // Guards the comparison below: if a missing text came back as its own key, both sides
            // would hold the same wrong text and still agree.
            EXPECT_NE(std::string(LocalText(c.pszMessageKey)), c.pszMessageKey) << "the table has the text";
            EXPECT_EQ(pAlert->GetMessage(), LocalText(c.pszMessageKey));
            EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CONFIRM);
            EXPECT_EQ(pAlert->zOrder(), 10);
        } else {
            EXPECT_EQ(pAlert, nullptr);
        }
        EXPECT_EQ(Names(pScene), c.vecNames);
        EXPECT_EQ(pScene->GetClassList().size(), c.vecNames.size());
        EXPECT_EQ(Cached(), c.strCached);
        // The screen is taken off again before the next row, so that each row starts from the main
        // menu with a new screen and a new request.
        Director::instance().popScene();
        Backend().step();
    }
}

TEST_F(GroupSceneTest, OfflineTheListIsTheLastGoodOnlineOneAndNothingIsSent) {
    g_bOnlineMode = false;
    // With an empty store the offline request ends in the same alert as a reply that cannot be
    // read.
    GroupScene* pEmpty = Open();
    ASSERT_NE(Alert(pEmpty), nullptr) << "nothing cached yet";
    EXPECT_EQ(Alert(pEmpty)->GetMessage(), LocalText("offline_desc"));
    Director::instance().popScene();
    Backend().step();

    g_bOnlineMode = true;
    GroupScene* pOnline = OpenAndWait();
    // Copied out before the pop, because the items and their labels go away with the screen.
    const std::vector<std::string> vecOnline = Names(pOnline);
    ASSERT_EQ(vecOnline.size(), 3u);
    Director::instance().popScene();
    Backend().step();
    const size_t nSent = ClassListRequests();
    ASSERT_EQ(nSent, 1u);

    g_bOnlineMode = false;
    // Never put on the stage: no frame is stepped between SetMode and the checks, so the list can
    // only have come from within the call.
    GroupScene* pScene = GroupScene::create();
    pScene->SetMode(true);
    EXPECT_FALSE(IsLoading(pScene)) << "the cached reply came inside the request";
    EXPECT_EQ(Names(pScene), vecOnline);
    EXPECT_EQ(Alert(pScene), nullptr);

    g_bOnlineMode = true;
    // The probe installed in SetUp reads this member at each call, so the change counts from the
    // next question on. Online mode itself stays on here.
    m_bInternet = false;
    GroupScene* pNoNetwork = Open();
    EXPECT_EQ(Names(pNoNetwork), vecOnline) << "no connection works as offline";
    // Ten frames give a request sent by mistake time to reach the server before the count is
    // taken.
    Backend().step(10);
    EXPECT_EQ(ClassListRequests(), nSent);
}

// Where every piece of the list lies for a number of classes, in a window.
void ExpectListLayout(GroupScene* pScene, const std::vector<std::string>& vecNames, Size win) {
    // The checks work from the window's size alone, so they hold for the narrow and the wide
    // window. An ASSERT that fails in here ends this function, not the test that called it.
    const int nClasses = static_cast<int>(vecNames.size());
    SCOPED_TRACE(std::to_string(nClasses) + " classes");
    const float fHeight = 75.0f * static_cast<float>(nClasses);
    ScrollView* pView = pScene->GetScrollView();
    ASSERT_NE(pView, nullptr);
    // In a window 1136 high the view is 1006 points high and starts at y 5, so it ends at 1011,
    // below the centre of the hint at 1036.
    EXPECT_EQ(pView->viewSize(), Size(win.width, win.height - 130));
    EXPECT_EQ(pView->position(), Vec2(0, 5));
    EXPECT_EQ(pView->direction(), ScrollDirection::Vertical);
    EXPECT_EQ(pView->contentSize(), Size(win.width, fHeight));
    EXPECT_EQ(pView->container()->position(), Vec2(0, 0) + pView->contentOffset());
    // The offset puts the content's top edge at the view's top. Three classes give 1006 - 225 =
    // 781, a positive offset that pushes a short list up; thirty give 1006 - 2250 = -1244. With no
    // classes it is the full 1006.
    EXPECT_EQ(pView->contentOffset(), Vec2(0, win.height - 130 - fHeight)) << "the top of the list shows";
    ScrollMenu* pMenu = pScene->GetScrollMenu();
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pView->container()->getChildByTag(GroupScene::kScrollMenuTag), pMenu);
    EXPECT_EQ(pMenu->GetScrollViewRect(), Rect(0, 5, win.width, win.height - 130));
    // Only the items in view and a few beyond exist; each of them lies where
    // it would in the whole list.
    const std::vector<MenuItemSprite*> vecItems = Items(pScene);
    // 1006 / 75 is 13.4, so 14 rows are at least partly in view; a shorter list has just its own
    // number.
    const int nInView = std::min(nClasses, static_cast<int>(std::ceil((win.height - 130) / 75.0f)));
    ASSERT_GE(vecItems.size(), static_cast<size_t>(nInView));
    ASSERT_LE(vecItems.size(), static_cast<size_t>(nClasses));
    // Relies on the size check above for the index, and on the menu keeping its items in the order
    // of the list.
    for (int i = 0; i < nInView; ++i) EXPECT_EQ(vecItems[static_cast<size_t>(i)]->tag(), i) << "in view, top first";
    for (MenuItemSprite* pItem : vecItems) {
        const int i = pItem->tag();
        ASSERT_GE(i, 0);
        ASSERT_LT(i, nClasses);
        EXPECT_EQ(pItem->anchorPoint(), Vec2(0.5f, 1));
        // The anchor is the middle of the top edge, so this is where an item's top lies, counted
        // up from the bottom of the content. Three classes, 225 high, have their tops at 215, 140
        // and 65.
        EXPECT_EQ(pItem->position(), Vec2(win.width / 2, fHeight - 10 - 75.0f * static_cast<float>(i)));
        Label* pLabel = ButtonLabel(pItem);
        EXPECT_EQ(pLabel->string(), vecNames[static_cast<size_t>(i)]);
        EXPECT_EQ(pLabel->systemFontSize(), 30);
        EXPECT_EQ(pLabel->color(), Color3B::black());
        EXPECT_EQ(pLabel->position(), Vec2(pItem->contentSize().width / 2, pItem->contentSize().height / 2));
    }
    if (nClasses > 0) {
        // The first item's top is 10 below the view's top at 1011, so it lies at 1001, which is
        // 1136 - 135.
        EXPECT_FLOAT_EQ(vecItems[0]->worldBoundingBox().maxY(), win.height - 135);
    }
}

TEST_F(GroupSceneTest, TheListHoldsOneItemEvery75PointsFromItsTopInAViewBelowTheHint) {
    // Chosen around the 14 rows that fit: none, one, a few that leave room, and two lists longer
    // than the view. The last is long enough that items outside the view need not exist.
    for (int nClasses : {0, 1, 3, 30, 500}) {
        AnswerNextWith(ClassesJson(nClasses));
        GroupScene* pScene = OpenAndWait();
        ExpectListLayout(pScene, GeneratedNames(nClasses), m_world.WinSize());
        Director::instance().popScene();
        Backend().step();
    }
}

TEST_F(GroupSceneTest, TheFixedPartHasTheBarWithTheModesTitleTheBackButtonAndTheHint) {
    const Size win = m_world.WinSize();
    struct {
        bool bMode;
        const char* pszTitle;
    } const kModes[] = {{true, "rollcall_btn1"}, {false, "rollcall_btn4"}};
    for (const auto& mode : kModes) {
        GroupScene* pScene = OpenAndWait(mode.bMode);
        EXPECT_EQ(pScene->GetMode(), mode.bMode);
        Label* pTitle = pScene->GetTitleLabel();
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(pTitle->string(), LocalText(mode.pszTitle));
        EXPECT_EQ(pTitle->systemFontSize(), 30);
        // The bar is 72 points high and lies against the top edge, so its middle is 36 below it.
        // The back button shares that line.
        EXPECT_EQ(WorldCentre(pTitle), Vec2(win.width / 2, win.height - 36));
        Node* pBar = pTitle->parent();
        EXPECT_EQ(pBar->parent(), pScene->getChildByTag(GroupScene::kTopMenuTag)) << "the bar is in the menu";
        EXPECT_EQ(pBar->worldBoundingBox(), Rect(0, win.height - 72, win.width, 72));
        MenuItemSprite* pBack = BackButton(pScene);
        ASSERT_NE(pBack, nullptr);
        EXPECT_EQ(WorldCentre(pBack), Vec2(35, win.height - 36));
        Label* pHint = Hint(pScene);
        ASSERT_NE(pHint, nullptr);
        EXPECT_EQ(WorldCentre(pHint), Vec2(win.width / 2, win.height - 100));
        EXPECT_EQ(pHint->systemFontSize(), 30);
        EXPECT_EQ(pHint->color(), Color3B::black());
        Director::instance().popScene();
        Backend().step();
    }
}

TEST_F(GroupSceneTest, AGroupNameWiderThanItsItemIsSqueezedOntoOneLine) {
    // One piece is 11 bytes, so 300 bytes are 27 pieces and 3 bytes more, which is exactly the
    // first character of the next. The cut therefore leaves no broken UTF-8 sequence at the end.
    const std::string strLong = Repeat("六甲 Zoo ", 43).substr(0, 300);
    const std::string strNames[] = {strLong, kHugeName, "5 Maple"};
    Json::Value list(Json::arrayValue);
    for (const std::string& strName : strNames) {
        Json::Value entry;
        entry["class_id"] = "12";
        entry["group_name"] = strName;
        list.append(entry);
    }
    AnswerNextWith(JsonUtil::WriteCompact(list));
    GroupScene* pScene = OpenAndWait();
    const std::vector<MenuItemSprite*> vecItems = Items(pScene);
    ASSERT_EQ(vecItems.size(), 3u);
    // The height of a short name in the same font and size. A name that wrapped onto a second line
    // would be taller than this.
    const float fOneLine = Label::createWithSystemFont("5 Maple", kSystemFont, 30)->contentSize().height;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Label* pLabel = ButtonLabel(vecItems[i]);
        // The label gets what ShownListText makes of the name, while the class data keeps the name
        // whole, since that is what goes on to the roll call.
        EXPECT_EQ(pLabel->string(), ShownListText(strNames[i]));
        EXPECT_EQ(pScene->GetClassList()[i].m_strGroupName, strNames[i]);
        const float fItemWidth = vecItems[i]->contentSize().width;
        // The label is centred, so a squeezed name leaves 30 points free at either end of the
        // item. The squeezing is in the width only: the height keeps its scale of 1.
        EXPECT_NEAR(pLabel->contentSize().width * pLabel->scaleX(), fItemWidth - 60, 0.01);
        EXPECT_EQ(pLabel->scaleY(), 1);
        EXPECT_EQ(pLabel->contentSize().height, fOneLine);
    }
    Label* pShort = ButtonLabel(vecItems[2]);
    // Makes sure that the name does fit; otherwise the scale of 1 below would say nothing.
    ASSERT_LT(pShort->contentSize().width, vecItems[2]->contentSize().width - 60);
    EXPECT_EQ(pShort->scaleX(), 1) << "a name that fits keeps its width";
}

TEST_F(GroupSceneTest, ADoubleTapOnAClassOpensOneRollCallScreenInTheScreensMode) {
    for (bool bMode : {false, true}) {
        SCOPED_TRACE(bMode);
        GroupScene* pScene = OpenAndWait(bMode);
        // at() throws if the list is too short, where [] would read past its end.
        MenuItemSprite* pSecond = Items(pScene).at(1);
        TapOn(pSecond);
        // The first tap has already put the roll call on top of the stack, so this one must not
        // push another. The scene count below would be 4 if it did.
        TapOn(pSecond);
        RollCallScene* pRollCall = RollCallScene::getInstance();
        ASSERT_NE(pRollCall, nullptr);
        EXPECT_EQ(Director::instance().topScene(), pRollCall);
        EXPECT_EQ(Director::instance().sceneCount(), 3u) << "main menu, group selection, one roll call";
        EXPECT_EQ(pRollCall->GetMode(), bMode);
        Backend().step();
        EXPECT_EQ(Director::instance().runningScene(), pRollCall);

        // Leaving the roll call comes back here, and another class can be chosen.
        Director::instance().popScene();
        Backend().step(2);
        EXPECT_EQ(Director::instance().runningScene(), pScene);
        // The roll call is destroyed once it has been popped and the frames have run. That matters
        // for the next tap, whose success is read from the same getInstance.
        EXPECT_EQ(RollCallScene::getInstance(), nullptr);
        TapOn(Items(pScene).at(0));
        EXPECT_NE(RollCallScene::getInstance(), nullptr);
        // Clears both screens off the stack, so that the second mode starts from the main menu as
        // the first did.
        Director::instance().popToRootScene();
        Backend().step(2);
    }
}

TEST_F(GroupSceneTest, ASenderOutsideTheListOpensNothing) {
    GroupScene* pScene = OpenAndWait();
    ASSERT_EQ(pScene->GetClassList().size(), 3u);
    // The sender's tag is taken as the index of the class. With three classes -1 is below the
    // range, 3 is the first value past it and 1000 is far outside.
    for (int nTag : {-1, 3, 1000}) {
        MenuItem* pStranger = MenuItem::create();
        pStranger->setTag(nTag);
        pScene->menuCallbackDetail(pStranger);
        EXPECT_EQ(RollCallScene::getInstance(), nullptr) << nTag;
    }
    // A callback without a sender has to be harmless as well.
    pScene->menuCallbackDetail(nullptr);
    EXPECT_EQ(Director::instance().topScene(), pScene);
}

TEST_F(GroupSceneTest, TheBackKeyAndTheBackButtonGoBackToTheMainMenuOnce) {
    GroupScene* pScene = OpenAndWait();
    Backend().pressBack();
    // No frame is stepped between the presses, so this one comes right after the first has popped
    // the screen. If it were handled like the first, it would reach the main menu and could end
    // the program.
    Backend().pressBack();
    EXPECT_EQ(Director::instance().sceneCount(), 1u);
    EXPECT_FALSE(Director::instance().hasEnded()) << "the second press left the main menu alone";
    Backend().step(2);
    EXPECT_EQ(Director::instance().runningScene(), m_pMainMenu);
    EXPECT_EQ(GroupScene::getInstance(), nullptr) << "the screen is gone";
    // An observer left behind would have the next reply delivered to a screen that no longer
    // exists.
    EXPECT_EQ(NotificationCenter::instance().observerCount("PostGetClassList"), 0u);

    pScene = OpenAndWait();
    m_world.Seconds(0.1);
    TapOn(BackButton(pScene));
    TapOn(BackButton(pScene));
    EXPECT_EQ(Director::instance().sceneCount(), 1u);
    Backend().step(2);
    EXPECT_EQ(Director::instance().runningScene(), m_pMainMenu);
    EXPECT_FALSE(Director::instance().hasEnded());
}

TEST_F(GroupSceneTest, TapsDuringTheLoadingPageDoNothing) {
    FailNextWith(R"({"path":"/api/api2/getUserClassList","mode":"delay","seconds":1})");
    GroupScene* pScene = Open();
    // 0.3 s into a delay of 1 s, so the taps below fall while the reply is still on its way.
    m_world.Seconds(0.3);
    ASSERT_TRUE(IsLoading(pScene));
    TapOn(BackButton(pScene));
    // A spot in the second row of the list to come, whose top lies at 1001 - 75 = 926.
    m_world.Tap(320, 900);
    EXPECT_EQ(Director::instance().topScene(), pScene);
    ASSERT_TRUE(WaitForReply(pScene));
    EXPECT_EQ(Items(pScene).size(), 3u);

    // The back key still leaves; the late reply then finds nobody.
    FailNextWith(R"({"path":"/api/api2/getUserClassList","mode":"delay","seconds":0.5})");
    Director::instance().popScene();
    sqliteDB::Share()->removeKey(kCacheKey);
    GroupScene* pLeft = Open();
    ASSERT_TRUE(IsLoading(pLeft));
    // The key gets through where the taps did not, so the loading page holds back touches but not
    // the way out.
    Backend().pressBack();
    Backend().step(2);
    EXPECT_EQ(GroupScene::getInstance(), nullptr);
    // Waits until the request has ended. Without this the test would be over before the late reply
    // came, and would show nothing about a reply that finds no screen.
    ASSERT_TRUE(nettest::StepFramesUntil(Backend(), [] { return Network::getInstance()->isStop(); }));
    EXPECT_EQ(Director::instance().runningScene(), m_pMainMenu);
}

TEST_F(GroupSceneTest, WhileTheAlertIsUpOnlyItsButtonAnswers) {
    FailNextWith(R"({"path":"/api/api2/getUserClassList","mode":"html"})");
    GroupScene* pScene = OpenAndWait();
    ASSERT_NE(Alert(pScene), nullptr);
    m_world.Seconds(0.5);
    TapOn(BackButton(pScene));
    EXPECT_EQ(Director::instance().topScene(), pScene) << "the alert holds every touch";
    // A fixed point of the window, so it has to move along if the alert's layout changes.
    m_world.Tap(440, 70);  // its one button
    // The alert does not vanish with the tap itself; it is looked for again only after this time
    // has passed.
    m_world.Seconds(0.31);
    EXPECT_EQ(Alert(pScene), nullptr);
    EXPECT_EQ(Director::instance().topScene(), pScene) << "confirming stays: the teacher can only go back";
    TapOn(BackButton(pScene));
    // The top of the stack changes as soon as the button is tapped, so no frame is needed before
    // this check.
    EXPECT_EQ(Director::instance().topScene(), m_pMainMenu);
}

TEST_F(GroupSceneTest, TheScreenHearsRepliesFromSetModeUntilItIsDestroyed) {
    GroupScene* pScene = GroupScene::create();
    // Holds the screen beyond its time on the stack, so that the test decides when it is destroyed
    // and can look at the observers right after.
    RefPtr<GroupScene> refKeep(pScene);
    EXPECT_EQ(GroupScene::getInstance(), pScene);
    EXPECT_FALSE(NotificationCenter::instance().isObserving(pScene, "PostGetClassList"));
    pScene->SetMode(true);
    EXPECT_TRUE(NotificationCenter::instance().isObserving(pScene, "PostGetClassList"));
    Director::instance().pushScene(pScene);
    ASSERT_TRUE(WaitForReply(pScene));
    TapOn(Items(pScene).at(0));
    Backend().step();
    ASSERT_FALSE(pScene->isRunning());
    // Posted by hand in the same form as a reply. Four classes tell the new list from the server's
    // three, and an exact count of four shows that the old items are gone and not added to.
    NotificationCenter::instance().post("PostGetClassList", NotificationPayload::text(ClassesJson(4).c_str()));
    EXPECT_EQ(Items(pScene).size(), 4u) << "under the roll call it still listens; a new list replaces the old";
    EXPECT_EQ(pScene->GetClassList().size(), 4u);
    // Without a payload the text is null, the case that gives neither a list nor an alert, so the
    // four items must stay.
    NotificationCenter::instance().post("PostGetClassList");
    EXPECT_EQ(Items(pScene).size(), 4u) << "no text, nothing to do";
    EXPECT_EQ(Alert(pScene), nullptr);

    Director::instance().popToRootScene();
    Backend().step(2);
    // The last reference goes here, so it is the destructor that has to clear getInstance and take
    // the observer off.
    refKeep = nullptr;
    EXPECT_EQ(GroupScene::getInstance(), nullptr);
    EXPECT_EQ(NotificationCenter::instance().observerCount("PostGetClassList"), 0u);
}

TEST_F(GroupSceneTest, TheLoadingPageThroughTheCurrentScreen) {
    GroupScene::showLoading();
    GroupScene::dimissLoading();  // no screen: nothing happens
    GroupScene* pScene = OpenAndWait();
    GroupScene::showLoading();
    // A second call must not stack a second page: a single dismissal below has to be enough, and a
    // leftover page would still be found by its tag.
    GroupScene::showLoading();
    ASSERT_TRUE(IsLoading(pScene));
    EXPECT_TRUE(static_cast<LoadingLayer*>(pScene->getChildByTag(kLoadingPageTag))->ShowsSpinner());
    GroupScene::dimissLoading();
    EXPECT_FALSE(IsLoading(pScene));
}

// ---- pictures for people to look at

const Color4B kTopBar(0x1B, 0x4C, 0x80, 255);
// These colours are compared exactly with single pixels of the drawn screen, so a change to the
// pictures or their colours has to be made here too.
const Color4B kBackground(0xEE, 0xF2, 0xF7, 255);
const Color4B kCard(0xFF, 0xFF, 0xFF, 255);

TEST_F(GroupSceneTest, AThousandClassesMakeOnlyTheItemsNearTheViewAndKeepTheWholeScrollRange) {
    AnswerNextWith(ClassesJson(1000));
    GroupScene* pScene = OpenAndWait();
    ASSERT_EQ(pScene->GetClassList().size(), 1000u);
    // 75 000 points, the same as if every item existed, so the scroll range does not depend on how
    // many items have been made.
    EXPECT_EQ(pScene->GetScrollView()->contentSize().height, 75.0f * 1000) << "the range of the whole list";
    const size_t nMade = Items(pScene).size();
    // 14 is the number of rows that 1006 points of view can show at 75 points each. The upper
    // bound leaves room for six more.
    EXPECT_GE(nMade, 14u) << "every item in view";
    EXPECT_LE(nMade, 20u) << "and a few beyond, not a thousand";
}

TEST_F(GroupSceneTest, ScrollingToTheEndShowsTheLastClassesInPlaceAndTheirTapOpensThem) {
    AnswerNextWith(ClassesJson(1000));
    GroupScene* pScene = OpenAndWait();
    const Size win = m_world.WinSize();
    ScrollView* pView = pScene->GetScrollView();
    // The offset starts at 1006 - 75000 = -73994 and rises to 0 at the end of the list. A drag
    // covers 700 points, so about 106 of them are enough without any carry-on; the limit of 200
    // ends the loop if scrolling does not work.
    for (int i = 0; i < 200 && pView->contentOffset().y < -0.5f; ++i)
        Backend().drag(Vec2(win.width / 2, 200), Vec2(win.width / 2, 900), 10);
    ASSERT_FLOAT_EQ(pView->contentOffset().y, 0) << "the bottom of the list shows";
    const std::vector<std::string> vecNames = GeneratedNames(1000);
    bool bLastMade = false;
    for (MenuItemSprite* pItem : Items(pScene)) {
        const int i = pItem->tag();
        // With the end showing, the rows in view start at about 986, so this bound allows the few
        // items made beyond the view and no others.
        EXPECT_GE(i, 980) << "the top of the list has gone";
        EXPECT_EQ(pItem->position(), Vec2(win.width / 2, 75.0f * 1000 - 10 - 75.0f * static_cast<float>(i)));
        EXPECT_EQ(ButtonLabel(pItem)->string(), vecNames[static_cast<size_t>(i)]);
        if (i != 999) continue;
        bLastMade = true;
        // 5 is the bottom edge of the view. An item whose middle lay below it could not be tapped
        // there.
        EXPECT_GT(pItem->worldBoundingBox().midY(), 5) << "the last item is in view";
        // The roll call is pushed over this screen, which stays on the stack, so the items still
        // to be visited in this loop remain valid.
        TapOn(pItem);
    }
    ASSERT_TRUE(bLastMade);
    ASSERT_NE(RollCallScene::getInstance(), nullptr) << "the last class's item answers";
    // Opening the last class shows that a reused or newly made item carries the right index: the
    // id is 100 plus the index, 1099 here.
    EXPECT_EQ(RollCallScene::getInstance()->GetModel()->GetClassId(), 100 + 999);
    EXPECT_EQ(RollCallScene::getInstance()->GetModel()->GetGroupName(), kSchool + std::string(" ") + vecNames[999]);
}

// A point of the item's card that no text covers: near its left end.
Vec2 CardPoint(Node* pItem) {
    // Labels keep at least 30 points free at either end of an item, so 20 points in from the left
    // is card and no text.
    const Rect box = pItem->worldBoundingBox();
    return Vec2(box.minX() + 20, box.midY());
}

TEST_F(GroupSceneTest, TheScreenAtTheDesignSize) {
    GroupScene* pScene = OpenAndWait();
    m_world.Png("group_select");
    const Size win = m_world.WinSize();
    ExpectListLayout(pScene, kDemoNames, win);
    // 200 points to the right of the middle and 10 below the top edge, chosen to miss both the
    // title and the back button.
    EXPECT_EQ(m_world.At(win.width / 2 + 200, win.height - 10), kTopBar);
    EXPECT_EQ(m_world.At(20, 20), kBackground);
    for (MenuItemSprite* pItem : Items(pScene)) {
        const Vec2 card = CardPoint(pItem);
        EXPECT_EQ(m_world.At(card.x, card.y), kCard);
    }
}

TEST_F(WideGroupSceneTest, TheScreenInAWideWindow) {
    const Size win = m_world.WinSize();
    // The points below are worked out from this size, so a different width has to stop the test
    // here.
    ASSERT_EQ(win, Size(2019, 1136));
    GroupScene* pScene = OpenAndWait(false);
    m_world.Png("group_select_wide");
    EXPECT_EQ(m_world.At(20, win.height - 10), kTopBar) << "the bar runs the whole width";
    // Both ends are sampled, because a bar made for a width of 640 would leave part of this window
    // uncovered.
    EXPECT_EQ(m_world.At(win.width - 20, win.height - 10), kTopBar);
    EXPECT_EQ(m_world.At(20, 20), kBackground) << "the background covers the whole width";
    EXPECT_EQ(m_world.At(win.width - 20, win.height / 2), kBackground);
    // The same rules as at the design size: the items are centred at half of 2019, and the rows
    // keep their 75 points since the height is still 1136.
    ExpectListLayout(pScene, kDemoNames, win);
    for (MenuItemSprite* pItem : Items(pScene)) {
        const Vec2 card = CardPoint(pItem);
        EXPECT_EQ(m_world.At(card.x, card.y), kCard);
    }
}
}  // namespace
}  // namespace uitest
