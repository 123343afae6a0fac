// One submission of a roll call, apart from the screen. It is taken when the
// teacher is asked to confirm, as the model holds the roll call at that
// moment, and what the confirmation shows is exactly what is sent or saved:
// members who turn absent or present while the dialog is open change neither.
// A location is needed; online the roll call goes to the school platform as
// the ids of the present members and of everyone else, offline it waits in
// the offline store; and the platform's reply is judged, with the text a
// failure shows.
//
// With the waiting roll calls addition on, an online submission also waits
// in the offline store, marked as sent without answer, from before its
// request leaves until a judged answer comes (success, or the server's
// "error"): a lost answer or a kill then leaves it on the device, where the
// main menu's upload looks for it on the school platform before sending it
// again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rollcall/RollCallClientData.h"

class RollCallModel;

class RollCallSubmission {
public:
    enum Route {
        SUBMIT_NEEDS_LOCATION = 0,  // no location text: nothing is submitted
        SUBMIT_ONLINE = 1,          // the request is out; its reply comes as a notification
        SUBMIT_OFFLINE = 2,         // kept on the device for a later upload
    };
    enum Verdict {
        SUBMIT_NO_REPLY = 0,    // the notification carried no text: nothing to judge
        SUBMIT_ACCEPTED = 1,    // the school platform holds the roll call
        SUBMIT_REFUSED = 2,     // the platform named its reason in "error": it does not hold it
        SUBMIT_UNANSWERED = 3,  // no answer to judge: the platform may or may not hold it
    };

    // The confirmation names this many absent members at most, then "+N".
    static constexpr size_t kNamedAbsentMembers = 5;

    // The model's roll call as it stands now.
    explicit RollCallSubmission(const RollCallModel& model);

    int GetPresentCount() const { return static_cast<int>(m_vecPresent.size()); }
    // Everyone not present, members never placed among them.
    int GetAbsentCount() const { return static_cast<int>(m_vecOthers.size()); }
    // "attendance_absent_names" with the first absent members' names and the
    // number of the others; empty when nobody is absent.
    std::string AbsentNamesText() const;

    // The route of a submission with this location text; bOnline: the teacher
    // works online and the device has a network connection.
    static Route ChooseRoute(const std::string& strLocation, bool bOnline);
    // The request to the school platform, made at nNow (seconds since the epoch).
    void SendOnline(const std::string& strLocation, int64_t nNow) const;
    // Into the offline store; whether the store took it.
    bool SaveOffline(const std::string& strLocation) const;
    // Before the request leaves: into the offline store, marked as sent
    // without answer. False when the store refused it (it is sent anyway).
    bool KeepUntilAnswered(const std::string& strLocation);
    // The record key of the copy KeepUntilAnswered made; empty when none.
    const std::string& GetKeptKey() const { return m_strKeptKey; }
    // A judged answer came: the kept copy and its mark go.
    void ForgetKept();
    // The same for a copy an earlier submission of this screen kept.
    static void ForgetKept(const std::string& strKey);

    // Judges the reply to an online submission: accepted only when it is JSON
    // without an "error" member and with "success" true; refused when it names
    // an "error"; anything else is no answer. For every verdict but accepted
    // strFailureText receives the message the teacher is shown.
    static Verdict JudgeReply(const char* pszReply, std::string& strFailureText);
    // The failure message: "rollcall_submit_failed", two spaces and the
    // server's error text (empty when it gave none) in parentheses.
    static std::string FailureText(const std::string& strError);

private:
    int m_nClassId;
    std::vector<int> m_vecPresent;  // in list order
    std::vector<int> m_vecOthers;
    std::vector<std::string> m_vecAbsentNames;  // of m_vecOthers, in the same order
    RollCallClientList m_vecMembers;  // copies, as the offline store keeps them
    std::string m_strKeptKey;
};
