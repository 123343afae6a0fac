/*
 * Holds one submission from sending until it is dealt with, and lets the judged reply decide what
 * becomes of its copy on the device. Accepted and refused replies end it at once; an unanswered
 * one stays in m_pSent, so that KeepOnDevice or Stay can settle it afterwards.
 */
#include "rollcall/OnlineSubmissions.h"

#include <algorithm>
#include <utility>

void OnlineSubmissions::Send(std::unique_ptr<RollCallSubmission> pSubmission, const std::string& strLocation,
                             int64_t nNow, bool bKeepUntilAnswered) {
    m_pSent = std::move(pSubmission);
    m_strSentLocation = strLocation;
    if (bKeepUntilAnswered) m_pSent->KeepUntilAnswered(strLocation);
    m_pSent->SendOnline(strLocation, nNow);
}

RollCallSubmission::Verdict OnlineSubmissions::OnReply(const char* pszReply, std::string& strFailureText) {
    const RollCallSubmission::Verdict eVerdict = RollCallSubmission::JudgeReply(pszReply, strFailureText);
    if (!m_pSent) return eVerdict;
    switch (eVerdict) {
        case RollCallSubmission::SUBMIT_NO_REPLY: break;
        case RollCallSubmission::SUBMIT_ACCEPTED: ForgetKeptCopies(true); break;
        case RollCallSubmission::SUBMIT_REFUSED: ForgetKeptCopies(false); break;
        case RollCallSubmission::SUBMIT_UNANSWERED:
            // The key is noted now because a new Send replaces m_pSent, and a later success could
            // not find this copy otherwise.
            if (!m_pSent->GetKeptKey().empty()) m_vecUnanswered.push_back(m_pSent->GetKeptKey());
            break;
    }
    return eVerdict;
}

// Needs a submission in m_pSent. After a refusal the earlier keys stay listed, so a later accepted
// try still clears them.
void OnlineSubmissions::ForgetKeptCopies(bool bWithEarlierTries) {
    m_pSent->ForgetKept();
    m_pSent.reset();
    if (!bWithEarlierTries) return;
    for (const std::string& strKey : m_vecUnanswered) RollCallSubmission::ForgetKept(strKey);
    m_vecUnanswered.clear();
}

bool OnlineSubmissions::KeepOnDevice() {
    if (!m_pSent) return false;
    // With the waiting roll calls addition its copy waits already.
    const bool bKept = !m_pSent->GetKeptKey().empty() || m_pSent->SaveOffline(m_strSentLocation);
    // On a refused save m_pSent is untouched, so keeping it can be tried again.
    if (!bKept) return false;
    // Kept for good: a later success no longer stands for it.
    m_vecUnanswered.erase(std::remove(m_vecUnanswered.begin(), m_vecUnanswered.end(), m_pSent->GetKeptKey()),
                          m_vecUnanswered.end());
    m_pSent.reset();
    return true;
}
