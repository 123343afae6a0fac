// The tourist settings' card boxes and request buttons without a screen: what
// the name and remark boxes of a member show and whether they take typing,
// when the code and save buttons may ask the server, and which save replies
// tell the roll-call screen. With the application's string tables and a real
// store in a scratch directory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Configuration.h"
#include "core/LocalizedString.h"
#include "engine/base/Ref.h"
#include "engine/fs/FileUtils.h"
#include "engine/notify/NotificationCenter.h"
#include "screens/ScratchStoreTest.h"
#include "screens/settings/TouristSaveNotice.h"
#include "screens/settings/TouristSettings.h"
#include "support/UiTestSupport.h"

namespace uitest {
namespace {

constexpr int kClass = 12;
// One member in use and one with is_disable 1, so the tests built on this list also show that a
// disabled member counts as a member.
constexpr const char* kTwoMembers =
    R"({"success":true,"tourists":[{"user_id":"101","name":"王小明","is_disable":0},)"
    R"({"user_id":"102","name":"李佳穎","is_disable":1}]})";
constexpr const char* kNoMembers = R"({"success":true,"tourists":[]})";

using testfiles::Repeat;

// The string tables as start-up loads them, from the built resource archive.
class TouristSettingsTest : public ScratchStoreTest {
protected:
    // The order matters: the settings file supplies the archive password, and the string table is
    // read out of the archive. LocalText() gives back the key itself when it finds no text, so the
    // last check stops the test before it could compare one missing text with another.
    void SetUp() override {
        ScratchStoreTest::SetUp();
        Configuration::Share()->LoadFile(UiWorld::SettingsPath());
        engine::FileUtils::instance().addArchive(QT_RESOURCE_DIR "/setting.zip",
                                                 Configuration::Share()->GetString("archive_password"));
        ASSERT_TRUE(LocalizedString::Create(-1));
        m_strNoUse = LocalText("rollcall_setting_nouse");
        ASSERT_NE(m_strNoUse, "rollcall_setting_nouse") << "the table has the text";
    }
    // The services go before the base class takes down the scratch store that it set up for them.
    void TearDown() override {
        TouristSaveNotice::Destroy();
        engine::NotificationCenter::instance().reset();
        LocalizedString::Destroy();
        Configuration::Destroy();
        ScratchStoreTest::TearDown();
    }

    // The expected grey text, read from the table instead of being written out here, so rewording
    // the table does not break the cases.
    std::string m_strNoUse;
};

// Exactly 1 in m_nDisable greys both boxes and replaces both texts; 0, 2 and -1 leave the member's
// own texts in place. The name and the remark are checked apart because each has its own function,
// and the two must agree on the greying.
TEST_F(TouristSettingsTest, TheBoxesOfAMemberOutOfTheRollCallsShowTheGreyNotInUseAndTakeNoTyping) {
    // 101 characters of three UTF-8 bytes each, 303 bytes in all, to show that neither box
    // function cuts a long text.
    const std::string strLong = Repeat("長", 101);
    struct Case {
        const char* pszName;
        int nDisable;
        std::string strName;
        std::string strRemark;
        bool bGreyed;
        std::string strNameShown;
        std::string strRemarkShown;
    };
    const Case kCases[] = {
        {"InUse", 0, "王小明", "素食 Vegetarian", false, "王小明", "素食 Vegetarian"},
        {"NotInUse", 1, "王小明", "素食 Vegetarian", true, m_strNoUse, m_strNoUse},
        {"OnlyOneTakesAMemberOut", 2, "王小明", "", false, "王小明", ""},
        {"NegativeIsInUse", -1, "", "素食", false, "", "素食"},
        {"LongTextsWholeInUse", 0, strLong, strLong, false, strLong, strLong},
        {"LongTextsHiddenNotInUse", 1, strLong, strLong, true, m_strNoUse, m_strNoUse},
        {"EmptyTextsNotInUse", 1, "", "", true, m_strNoUse, m_strNoUse},
    };
    for (const Case& c : kCases) {
        // Names the row in a failure message, since the rows share the same expectations.
        SCOPED_TRACE(c.pszName);
        stSettingUserInfo member;
        member.m_nDisable = c.nDisable;
        member.m_strName = c.strName;
        member.m_strDesc = c.strRemark;
        const CardBoxText name = NameBoxText(member);
        const CardBoxText remark = RemarkBoxText(member);
        EXPECT_EQ(name.bGreyed, c.bGreyed);
        EXPECT_EQ(remark.bGreyed, c.bGreyed);
        EXPECT_EQ(name.strText, c.strNameShown);
        EXPECT_EQ(remark.strText, c.strRemarkShown);
    }
}

// Of the six combinations of list and waiting state, just one may ask: members present and no
// request under way. An empty list is still a reply that TakeList() accepts, so that case shows
// that MayAsk() looks at the members and not merely at whether a list arrived.
TEST_F(TouristSettingsTest, TheButtonsAskOnlyWithMembersAndWhileNoRequestWaits) {
    struct Case {
        const char* pszReply;  // null: no list taken
        bool bWaiting;
        bool bMayAsk;
    };
    for (const Case& c : {Case{kTwoMembers, false, true}, Case{kTwoMembers, true, false},
                          Case{kNoMembers, false, false}, Case{kNoMembers, true, false}, Case{nullptr, false, false},
                          Case{nullptr, true, false}}) {
        // A new object for each row, so a list taken in one row cannot answer for the next.
        TouristSettings settings;
        if (c.pszReply) {
            ASSERT_TRUE(settings.TakeList(c.pszReply, kClass));
        }
        EXPECT_EQ(settings.MayAsk(c.bWaiting), c.bMayAsk)
            << (c.pszReply ? c.pszReply : "no list") << (c.bWaiting ? ", waiting" : "");
    }
    TouristSettings settings;
    ASSERT_TRUE(settings.TakeList(kTwoMembers, kClass));
    settings.Clear();
    EXPECT_FALSE(settings.MayAsk(false)) << "a list released asks nothing";
}

// Counts "OBJCALLS_UPDATE_SETTING" as the roll-call screen would hear it.
struct UpdateListener : engine::Ref {
    // The callback holds this object's address, so the listener has to stay where it is while it
    // is registered; the test keeps it on the heap until its end.
    UpdateListener() {
        engine::NotificationCenter::instance().addObserver(this, "OBJCALLS_UPDATE_SETTING",
                                                           [this](const auto&) { ++m_nHeard; });
    }
    int m_nHeard = 0;
};

// Stands in for the server's answer to a save. The tests read the counts straight after this call,
// so they rely on post() running the observers before it returns.
void SaveReply(const char* pszReply) {
    engine::NotificationCenter::instance().post("PostSetTouristInfo", engine::NotificationPayload::text(pszReply));
}

// The notice keeps a count of saves sent. Each reply takes one off while the count is above zero,
// and the roll call hears of it only when that reply reports success.
TEST_F(TouristSettingsTest, EachSaveTheServerTookTellsTheRollCallOnceAndNoOtherReplyDoes) {
    constexpr const char* kSaved = R"({"success":true,"updated":8})";
    auto pListener = std::make_unique<UpdateListener>();
    // Fetched before the first reply, so the zero below shows that an unexpected reply is ignored,
    // not that nobody was there to receive it.
    TouristSaveNotice* pNotice = TouristSaveNotice::Share();
    SaveReply(kSaved);
    EXPECT_EQ(pListener->m_nHeard, 0) << "no save was sent";

    // Two saves wait. The refusal uses up the first and leaves the listener at 0, the success uses
    // up the second and brings it to 1, and a third reply finds none waiting and changes nothing.
    pNotice->ExpectReply();
    pNotice->ExpectReply();
    EXPECT_EQ(pNotice->GetWaiting(), 2);
    SaveReply(R"({"success":false,"error":"tourist 101 not found"})");
    EXPECT_EQ(pListener->m_nHeard, 0) << "a refused save changed nothing";
    SaveReply(kSaved);
    EXPECT_EQ(pListener->m_nHeard, 1);
    EXPECT_EQ(pNotice->GetWaiting(), 0);
    SaveReply(kSaved);
    EXPECT_EQ(pListener->m_nHeard, 1) << "no save waits any more";

    // Replies that are no success: no text, an empty text, "true" as a string instead of a
    // boolean, and something that is not JSON. Each must still use up its wait, or a later reply
    // would be matched to the wrong save. The cast gives the list one element type, which a bare
    // nullptr would prevent.
    for (const char* pszFailed : {static_cast<const char*>(nullptr), "", R"({"success":"true"})", "<html>"}) {
        pNotice->ExpectReply();
        SaveReply(pszFailed);
        EXPECT_EQ(pNotice->GetWaiting(), 0) << (pszFailed ? pszFailed : "no text");
    }
    EXPECT_EQ(pListener->m_nHeard, 1);
}

}  // namespace
}  // namespace uitest
