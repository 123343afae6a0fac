// Submitting a roll call without a screen: which way a submission goes, how
// the school platform's reply is judged and what a failure says, and the
// offline save of the members as the model holds them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/LocalizedString.h"
#include "core/Utils.h"
#include "net/CacheKeys.h"
#include "rollcall/RollCallSubmission.h"
#include "rollcall/RollCallTestSupport.h"

namespace rolltest {
namespace {

using ::testing::ElementsAre;
using R = RollCallSubmission;

TEST(RollCallSubmissionRoute, ALocationIsNeededThenTheNetworkDecides) {
    const struct {
        const char* pszLocation;
        bool bOnline;
        R::Route eRoute;
    } kCases[] = {
        {"", true, R::SUBMIT_NEEDS_LOCATION},
        {"", false, R::SUBMIT_NEEDS_LOCATION},
        {"Zoo gate", true, R::SUBMIT_ONLINE},
        {"Zoo gate", false, R::SUBMIT_OFFLINE},
        {" ", true, R::SUBMIT_ONLINE},  // a space is a location the teacher typed
    };
    for (const auto& c : kCases)
        EXPECT_EQ(R::ChooseRoute(c.pszLocation, c.bOnline), c.eRoute) << "'" << c.pszLocation << "' " << c.bOnline;
}

class RollCallSubmissionReply : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::instance().setResourceRoot(QT_PROJECT_DIR "/assets/strings/");
        ASSERT_TRUE(LocalizedString::Create(0, "StringEN.txt"));
        m_strFailed = LocalText("rollcall_submit_failed");
    }
    void TearDown() override {
        LocalizedString::Destroy();
        engine::FileUtils::instance().reset();
    }
    std::string m_strFailed;
};

TEST_F(RollCallSubmissionReply, OnlyJsonWithATrueSuccessAndNoErrorIsAccepted) {
    const struct {
        const char* pszReply;
        R::Verdict eVerdict;
        const char* pszError;  // in the failure text's parentheses
    } kCases[] = {
        {R"({"success":true})", R::SUBMIT_ACCEPTED, nullptr},
        {R"({"success":true,"error":""})", R::SUBMIT_FAILED, ""},
        {R"({"success":false,"error":"class is closed"})", R::SUBMIT_FAILED, "class is closed"},
        {R"({"success":false})", R::SUBMIT_FAILED, ""},
        {R"({"error":"no teacher"})", R::SUBMIT_FAILED, "no teacher"},
        {"<html>502</html>", R::SUBMIT_FAILED, ""},
        {"", R::SUBMIT_FAILED, ""},  // a failed transfer
        {"[true]", R::SUBMIT_FAILED, ""},
    };
    for (const auto& c : kCases) {
        std::string strText = "left over";
        EXPECT_EQ(R::JudgeReply(c.pszReply, strText), c.eVerdict) << c.pszReply;
        EXPECT_EQ(strText, c.pszError ? m_strFailed + "  (" + c.pszError + ")" : "") << c.pszReply;
    }
    std::string strText = "untouched";
    EXPECT_EQ(R::JudgeReply(nullptr, strText), R::SUBMIT_NO_REPLY);
    EXPECT_EQ(strText, "untouched");
}

class RollCallSubmissionSave : public RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        // Offline, the client answers the class's reads from its cache.
        Network::Create();
        g_bOnlineMode = false;
        RollCallModel::SetBleCheckHook([] {});
        sqliteDB::Share()->setStringForKey(
            GetTouristByClassKey("12").c_str(),
            TouristReply({{"101", Json::Value(0), "Ann", "", "2"}, {"102", Json::Value(0), "Ben", "", "1"}}));
        const std::string strUuid = "FDA50693-A4E2-4FB1-AFCF-C6EB07647825";
        sqliteDB::Share()->setStringForKey(GetStuByClassKey("12").c_str(),
                                           StudentReply({{"101", strUuid, "1", "1"}, {"102", strUuid, "1", "2"}}));
        m_pModel = std::make_unique<RollCallModel>(&m_owner, true);
        m_pModel->SetGroupID(12, "6A zoo");
    }
    void TearDown() override {
        m_pModel.reset();
        RollCallTest::TearDown();
    }
    RecordingOwner m_owner;
    std::unique_ptr<RollCallModel> m_pModel;
};

TEST_F(RollCallSubmissionSave, AnOfflineSaveKeepsTheClassTheLocationAndEachMembersState) {
    m_pModel->menuCallbackViewClient(101);  // present by hand; Ben stays absent
    ASSERT_TRUE(R::SaveOffline(*m_pModel, "Zoo gate"));
    OfflineManager::Create()->Load();  // as the next start reads it
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    const stOfflineRollCallDataList& saved = *OfflineManager::Share()->GetList()[0];
    EXPECT_EQ(saved.m_nClassId, 12);
    EXPECT_EQ(saved.m_strAddr, "Zoo gate");
    std::vector<int> vecPresent, vecAbsent;
    saved.SplitIds(vecPresent, vecAbsent);
    EXPECT_THAT(vecPresent, ElementsAre(101));
    EXPECT_THAT(vecAbsent, ElementsAre(102));
}

}  // namespace
}  // namespace rolltest
