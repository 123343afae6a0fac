// Whether the server already holds a roll call that waits on the device: the
// check made before a roll call whose upload lost its answer is sent again.
// A server roll call is its copy only when it is the same in every way the
// server shows: the same minute, the same location text and exactly the same
// present and absent members. Anything less is another roll call.
#pragma once

#include <string>

#include "rollcall/OfflineManager.h"

enum ServerCopy {
    SERVER_COPY_FOUND = 0,    // one of the server's roll calls is this one
    SERVER_COPY_NONE = 1,     // the server's roll calls were read; none is this one
    SERVER_COPY_UNKNOWN = 2,  // the server's roll calls could not be read
};

// Looks through the server's roll calls of the class and date, the reply
// text of "PostGetTouristCheckInDetail" (null: none came).
ServerCopy FindServerCopy(const stOfflineRollCallDataList& rollCall, const char* pszReply);

bool IsServerCopy(const stOfflineRollCallDataList& rollCall, const stRollcallDetailData& record);

// The minute of the day of a time text, "09:05" or "2016-05-04 09:05:00"
// (hours times 60 plus minutes); -1 when the text holds no time.
int MinuteOfDay(const std::string& strTime);

// What the teacher is asked: the question, then the roll call it is about
// (date, time and present of all; then the location).
std::string SameRollCallQuestion(const char* pszQuestion, const stOfflineRollCallDataList& rollCall);
