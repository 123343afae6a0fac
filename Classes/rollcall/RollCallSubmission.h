// What submitting a roll call means apart from the screen: a location is
// needed; online the roll call goes to the school platform as the ids of the
// present members and of everyone else, offline it waits in the offline
// store; and the platform's reply is judged, with the text a failure shows.
#pragma once

#include <cstdint>
#include <string>

class RollCallModel;

class RollCallSubmission {
public:
    enum Route {
        SUBMIT_NEEDS_LOCATION = 0,  // no location text: nothing is submitted
        SUBMIT_ONLINE = 1,          // the request is out; its reply comes as a notification
        SUBMIT_OFFLINE = 2,         // kept on the device for a later upload
    };
    enum Verdict {
        SUBMIT_NO_REPLY = 0,  // the notification carried no text: nothing to judge
        SUBMIT_ACCEPTED = 1,  // the school platform holds the roll call
        SUBMIT_FAILED = 2,    // it does not; the roll call stays on the screen
    };

    // The route of a submission with this location text; bOnline: the teacher
    // works online and the device has a network connection.
    static Route ChooseRoute(const std::string& strLocation, bool bOnline);

    // The request of the model's roll call, made at nNow (seconds since the
    // epoch), to the school platform.
    static void SendOnline(const RollCallModel& model, const std::string& strLocation, int64_t nNow);
    // The model's roll call into the offline store; whether the store took it.
    static bool SaveOffline(const RollCallModel& model, const std::string& strLocation);

    // Judges the reply to an online submission: accepted only when it is JSON
    // without an "error" member and with "success" true. For a failure
    // strFailureText receives the message the teacher is shown.
    static Verdict JudgeReply(const char* pszReply, std::string& strFailureText);
    // The failure message: "rollcall_submit_failed", two spaces and the
    // server's error text (empty when it gave none) in parentheses.
    static std::string FailureText(const std::string& strError);
};
