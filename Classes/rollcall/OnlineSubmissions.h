// The online submissions of one roll-call screen, apart from the screen: the
// one sent until its answer is dealt with, and the copies earlier tries left
// on the device when their answer was lost.
//
// With the waiting roll calls addition on, a submission waits in the offline
// store, marked as sent without answer, from before its request leaves. A
// success takes its copy away, and those of earlier tries too: the roll call
// the teacher submitted again stands for them. A refusal takes its own copy
// away. A lost answer leaves it until the teacher keeps it for a later upload
// or a later try succeeds. Without the addition a copy is made only when the
// teacher asks to keep it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rollcall/RollCallSubmission.h"

class OnlineSubmissions {
public:
    // Sends the submission, made at nNow; with bKeepUntilAnswered its copy
    // waits on the device first.
    void Send(std::unique_ptr<RollCallSubmission> pSubmission, const std::string& strLocation, int64_t nNow,
              bool bKeepUntilAnswered);
    // The reply to a submission, judged; strFailureText as JudgeReply gives
    // it. A reply that comes with nothing sent changes nothing here.
    RollCallSubmission::Verdict OnReply(const char* pszReply, std::string& strFailureText);
    // Whether a submission is sent and not yet dealt with.
    bool IsWaiting() const { return m_pSent != nullptr; }
    // The teacher keeps the one whose answer was lost for a later upload;
    // false when the store refused it (it stays with the screen).
    bool KeepOnDevice();
    // The teacher stays to submit it again.
    void Stay() { m_pSent.reset(); }

private:
    void ForgetKeptCopies(bool bWithEarlierTries);

    std::unique_ptr<RollCallSubmission> m_pSent;
    std::string m_strSentLocation;
    std::vector<std::string> m_vecUnanswered;  // kept copies of earlier tries
};
