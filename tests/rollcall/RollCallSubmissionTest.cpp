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
#include "rollcall/OnlineSubmissions.h"
#include "rollcall/RollCallSubmission.h"
#include "rollcall/SentWithoutAnswer.h"
#include "rollcall/RollCallTestSupport.h"

namespace rolltest {
namespace {

using ::testing::ElementsAre;
using R = RollCallSubmission;

// The location is weighed before the network: an empty one gives SUBMIT_NEEDS_LOCATION both online
// and offline, so a missing location is never hidden by the offline route. The text is not trimmed
// first, which is why a single space passes as a location.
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

// The failure text comes from the string table, so the table has to be loaded before JudgeReply
// runs. The expected prefix is read from the same table, which keeps these checks independent of
// the wording.
class RollCallSubmissionReply : public ::testing::Test {
protected:
    void SetUp() override {
        // The root comes first because the table is then opened by its bare file name.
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

// A reply falls into one of three groups. The presence of an error key refuses, even when its text
// is empty and success is true. Without an error, a true success accepts. What remains, such as a
// false success with no reason, a page that is not JSON, or JSON that is an array, counts as
// unanswered, so the outcome on the server stays open.
TEST_F(RollCallSubmissionReply, OnlyJsonWithATrueSuccessAndNoErrorIsAcceptedAndOnlyAnErrorRefuses) {
    const struct {
        const char* pszReply;
        R::Verdict eVerdict;
        const char* pszError;  // in the failure text's parentheses
    } kCases[] = {
        {R"({"success":true})", R::SUBMIT_ACCEPTED, nullptr},
        {R"({"success":true,"error":""})", R::SUBMIT_REFUSED, ""},
        {R"({"success":false,"error":"class is closed"})", R::SUBMIT_REFUSED, "class is closed"},
        {R"({"error":"no teacher"})", R::SUBMIT_REFUSED, "no teacher"},
        {R"({"success":false})", R::SUBMIT_UNANSWERED, ""},
        {"<html>502</html>", R::SUBMIT_UNANSWERED, ""},
        {"", R::SUBMIT_UNANSWERED, ""},  // a failed transfer: the answer was lost or never came
        {"[true]", R::SUBMIT_UNANSWERED, ""},
    };
    for (const auto& c : kCases) {
        // Starting from a non-empty text shows that an accepted reply clears the caller's string
        // instead of leaving an old failure in it.
        std::string strText = "left over";
        EXPECT_EQ(R::JudgeReply(c.pszReply, strText), c.eVerdict) << c.pszReply;
        // A null pszError means the text must end up empty, while an empty one still expects the
        // failure text with empty parentheses. For "class is closed" the result is the failure
        // text, two spaces and "(class is closed)".
        EXPECT_EQ(strText, c.pszError ? m_strFailed + "  (" + c.pszError + ")" : "") << c.pszReply;
    }
    std::string strText = "untouched";
    // A null pointer is not the same as an empty reply: "" is unanswered and writes a failure
    // text, null gives SUBMIT_NO_REPLY and leaves the caller's string alone.
    EXPECT_EQ(R::JudgeReply(nullptr, strText), R::SUBMIT_NO_REPLY);
    EXPECT_EQ(strText, "untouched");
}

class RollCallSubmissionSave : public RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        engine::FileUtils::instance().setResourceRoot(QT_PROJECT_DIR "/assets/strings/");
        ASSERT_TRUE(LocalizedString::Create(0, "StringEN.txt"));
        // Offline, the client answers the class's reads from its cache.
        Network::Create();
        g_bOnlineMode = false;
        RollCallModel::SetBleCheckHook([] {});
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, perhaps with a refusing hook still set, so it is
        // removed here before it can affect the next test.
        sqliteDB::SetWriteHook(nullptr);
        m_pModel.reset();
        LocalizedString::Destroy();
        RollCallTest::TearDown();
    }
    // Members 101, 102, ... named by the list, each with a beacon, all absent.
    void Load(const std::vector<std::string>& vecNames) {
        std::vector<Tourist> vecTourists;
        std::vector<Student> vecStudents;
        for (size_t i = 0; i < vecNames.size(); ++i) {
            const std::string strId = std::to_string(101 + i);
            vecTourists.push_back({strId, Json::Value(0), vecNames[i]});
            vecStudents.push_back({strId, "FDA50693-A4E2-4FB1-AFCF-C6EB07647825", "1", std::to_string(i + 1)});
        }
        // Both replies must be in the store before SetGroupID(12), as the offline model reads
        // class 12 from there. The keys and the group id have to name the same class.
        sqliteDB::Share()->setStringForKey(GetTouristByClassKey("12").c_str(), TouristReply(vecTourists));
        sqliteDB::Share()->setStringForKey(GetStuByClassKey("12").c_str(), StudentReply(vecStudents));
        // A new model replaces the old one on each call, so a test that loads in a loop carries no
        // presence over from the case before.
        m_pModel = std::make_unique<RollCallModel>(&m_owner, true);
        m_pModel->SetGroupID(12, "6A zoo");
    }
    // Present ids and the others of the stored roll call at nIndex, as the next start reads them.
    std::pair<std::vector<int>, std::vector<int>> Stored(size_t nIndex = 0) {
        // Reading the store again makes the result show what was written, not what the manager
        // still held in memory. An index past the end gives two empty lists.
        OfflineManager::Create()->Load();
        std::pair<std::vector<int>, std::vector<int>> split;
        if (nIndex < OfflineManager::Share()->GetCount())
            OfflineManager::Share()->GetList()[nIndex]->SplitIds(split.first, split.second);
        return split;
    }
    RecordingOwner m_owner;
    // Declared after m_owner so that it is destroyed first, since the model is given a pointer to
    // the owner.
    std::unique_ptr<RollCallModel> m_pModel;
};

TEST_F(RollCallSubmissionSave, WhatIsSavedIsTheRollCallAsItWasWhenTheSubmissionWasTaken) {
    Load({"Ann", "Ben", "Cat"});
    m_pModel->menuCallbackViewClient(101);  // present by hand
    // The submission takes its copy of the presence here. The two calls below then swap 101 and
    // 102 in the model; a save that read the live model would store 102 as present and 101 and 103
    // as absent.
    const RollCallSubmission submission(*m_pModel);
    EXPECT_EQ(submission.GetPresentCount(), 1);
    EXPECT_EQ(submission.GetAbsentCount(), 2);
    m_pModel->menuCallbackViewClient(102);  // while the dialog is open
    m_pModel->menuCallbackViewClient(101);
    ASSERT_TRUE(submission.SaveOffline("Zoo gate"));
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    EXPECT_EQ(OfflineManager::Share()->GetList()[0]->m_nClassId, 12);
    EXPECT_EQ(OfflineManager::Share()->GetList()[0]->m_strAddr, "Zoo gate");
    const auto split = Stored();
    EXPECT_THAT(split.first, ElementsAre(101));
    EXPECT_THAT(split.second, ElementsAre(102, 103));
}

// Five absent names are written out in full with no suffix. With eight absent, the first five are
// named and the other three become "+3". With nobody absent the text is empty, without the "Not
// here" lead.
TEST_F(RollCallSubmissionSave, TheAbsentMembersAreNamedUpToFiveThenCounted) {
    const struct {
        std::vector<std::string> vecNames;
        int nPresentByHand;  // the first members, set present
        const char* pszText;
    } kCases[] = {
        {{"Ann", "Ben"}, 2, ""},
        {{"Ann", "Ben", "Cat"}, 1, "Not here: Ben, Cat"},
        {{"Ann", "Ben", "Cat", "Dan", "Eve"}, 0, "Not here: Ann, Ben, Cat, Dan, Eve"},
        {{"Ann", "Ben", "Cat", "Dan", "Eve", "Fay", "Gus", "黃柏翰"}, 0, "Not here: Ann, Ben, Cat, Dan, Eve +3"},
    };
    for (const auto& c : kCases) {
        Load(c.vecNames);
        for (int i = 0; i < c.nPresentByHand; ++i) m_pModel->menuCallbackViewClient(101 + i);
        EXPECT_EQ(RollCallSubmission(*m_pModel).AbsentNamesText(), c.pszText);
    }
}

TEST_F(RollCallSubmissionSave, ASaveTheStoreRefusesKeepsNothingAndTheNextTryStoresOneCopy) {
    Load({"Ann", "Ben"});
    const RollCallSubmission submission(*m_pModel);
    // From here the store refuses all writes, so SaveOffline has to report failure and also take
    // its entry back out of the in-memory list.
    sqliteDB::SetWriteHook([](const char*) { return false; });
    EXPECT_FALSE(submission.SaveOffline("Zoo gate"));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u) << "nothing waits that the store does not hold";
    sqliteDB::SetWriteHook(nullptr);
    At(kStartTime + 60);
    ASSERT_TRUE(submission.SaveOffline("Zoo gate"));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u);
    // The reload compares the store with memory: one entry in both means the refused try left
    // nothing behind.
    OfflineManager::Create()->Load();
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u);
}

// ---------------------------------------------------------------- online submissions

// The copies an online submission leaves on the device, by what its answer
// is and what the teacher does; no request reaches a server here.
class OnlineSubmissionsTest : public RollCallSubmissionSave {
protected:
    void SetUp() override {
        RollCallSubmissionSave::SetUp();
        Load({"Ann", "Ben"});
    }
    void Send(const std::string& strLocation, bool bKeep) {
        // The submission is built from the model at the moment of sending and handed over to
        // m_online. The time passed is the same for each send, so the tests tell copies apart by
        // their location.
        m_online.Send(std::make_unique<RollCallSubmission>(*m_pModel), strLocation, 1700000000, bKeep);
    }
    R::Verdict Reply(const char* pszReply) {
        std::string strFailure;
        return m_online.OnReply(pszReply, strFailure);
    }
    // The waiting roll calls' locations, and how many of them are marked.
    std::vector<std::string> Waiting() const {
        std::vector<std::string> vecAddrs;
        for (const auto& pRollCall : OfflineManager::Share()->GetList()) vecAddrs.push_back(pRollCall->m_strAddr);
        return vecAddrs;
    }
    static size_t Marked() { return SentWithoutAnswer::GetMarked().size(); }

    OnlineSubmissions m_online;
};

constexpr const char* kSuccess = R"({"success":true})";

TEST_F(OnlineSubmissionsTest, KeptWhileOutAJudgedAnswerTakesTheCopyAway) {
    // Both answers settle the matter, one by accepting and one by refusing, so neither leaves
    // anything to send again. The second round also relies on the first having left no copy and no
    // mark.
    for (const char* pszReply : {kSuccess, R"({"success":false,"error":"class is closed"})"}) {
        SCOPED_TRACE(pszReply);
        Send("Zoo", true);
        EXPECT_THAT(Waiting(), ElementsAre("Zoo")) << "before the answer";
        EXPECT_EQ(Marked(), 1u);
        EXPECT_NE(Reply(pszReply), R::SUBMIT_UNANSWERED);
        EXPECT_THAT(Waiting(), ElementsAre());
        EXPECT_EQ(Marked(), 0u);
        EXPECT_FALSE(m_online.IsWaiting());
    }
}

TEST_F(OnlineSubmissionsTest, ALaterSuccessStandsForEarlierTriesUnlessTheTeacherKeptThem) {
    Send("first try", true);
    EXPECT_EQ(Reply(""), R::SUBMIT_UNANSWERED);
    EXPECT_THAT(Waiting(), ElementsAre("first try")) << "the answer was lost: it stays";
    // Stay leaves the copy waiting but still tied to these tries, so a later success may remove
    // it. KeepOnDevice, used for the second try, takes its copy out of that reach.
    m_online.Stay();
    At(kStartTime + 60);
    Send("second try", true);
    EXPECT_EQ(Reply(""), R::SUBMIT_UNANSWERED);
    ASSERT_TRUE(m_online.KeepOnDevice());
    At(kStartTime + 120);
    Send("third try", true);
    EXPECT_EQ(Reply(kSuccess), R::SUBMIT_ACCEPTED);
    EXPECT_THAT(Waiting(), ElementsAre("second try")) << "the first went with the success, the kept one stays";
    // The remaining mark belongs to the second try: it was sent and its answer lost, so the
    // platform may already hold it.
    EXPECT_EQ(Marked(), 1u) << "and is looked for on the platform before it goes again";
}

TEST_F(OnlineSubmissionsTest, WithoutKeepingWhileOutOnlyTheTeachersWordMakesACopyAndItIsUnmarked) {
    Send("Zoo", false);
    EXPECT_THAT(Waiting(), ElementsAre());
    EXPECT_EQ(Reply(""), R::SUBMIT_UNANSWERED);
    EXPECT_THAT(Waiting(), ElementsAre());
    // With bKeep false nothing was stored while the answer was out, so the copy is made now from
    // the submission m_online still holds after the lost answer. That hold ends here, which is why
    // a second call returns false.
    ASSERT_TRUE(m_online.KeepOnDevice());
    EXPECT_THAT(Waiting(), ElementsAre("Zoo"));
    EXPECT_EQ(Marked(), 0u);
    EXPECT_FALSE(m_online.KeepOnDevice()) << "nothing more to keep";
    EXPECT_EQ(Reply(kSuccess), R::SUBMIT_ACCEPTED) << "a reply to nothing sent is still judged";
    EXPECT_THAT(Waiting(), ElementsAre("Zoo")) << "and changes nothing";
}

}  // namespace
}  // namespace rolltest
