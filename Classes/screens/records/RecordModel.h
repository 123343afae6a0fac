// The rules of the attendance records screen, apart from its screen: the
// dates the teacher can pick, what a count reply and a roll-call reply give,
// how they merge with the roll calls still waiting in the offline store,
// which view shows when, and where the cells of the member grid go.
// RecordScene owns a RecordModel, forwards its replies, taps and keys to it,
// and is told what to show through RecordModelOwner.
//
// Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "rollcall/OfflineManager.h"

// ---- the dates

// The date drop-down offers today and the days before it.
constexpr int kRecordDays = 30;
// Newest first: entry i is the local date of nNow minus i whole days of
// 86400 seconds.
std::vector<std::string> RecordDates(int64_t nNow);

// ---- the replies

enum RecordReply {
    RECORD_REPLY_NONE = 0,       // the notification carried no text: nothing to do
    RECORD_REPLY_LIST = 1,       // an array: its records
    RECORD_REPLY_NOT_JSON = 2,   // unreadable (an empty text after a failed transfer too)
    RECORD_REPLY_NOT_ARRAY = 3,  // JSON, but no list (an error object)
};

// Appends one count per element of a count reply, up to the first missing or
// null element; ids and counts are texts read as integers, numbers read as
// their text first. Nothing is appended unless the reply is a list.
RecordReply ReadClassCounts(const char* pszReply, stClassRollCallStatList& out);
// Appends one server roll call (origin mark 1) per element of a roll-call
// reply, up to the first missing or null element, with its present and
// absent members, each list up to its first missing or null member.
RecordReply ReadRollCalls(const char* pszReply, stRollcallDetailList& out);
// The message of the alert a count reply calls for; null when none is due.
const char* CountsMessageKey(RecordReply eReply);

// ---- the texts

// The title format ("rollcall_title") with the teacher's display name.
std::string RecordTitleText(const char* pszFormat, const std::string& strName);
// The count format ("rollcall_count_title") with a class's count.
std::string RecordCountText(const char* pszFormat, int nCount);

// ---- the member grid

// Where everything of a member grid goes, for a window width and the numbers
// of absent and present members, in the content layer's coordinates before
// it is lifted: y starts at -30 under the top edge and goes down as the grid
// grows, a header before each list, four cells to a row.
struct MemberGridLayout {
    float m_fAbsentHeaderY = 0;
    std::vector<engine::Vec2> m_vecAbsent;  // the cells' centres
    float m_fPresentHeaderY = 0;
    std::vector<engine::Vec2> m_vecPresent;
    // The height the grid takes, from its top edge to below its last row.
    float m_fHeight = 0;
};
MemberGridLayout LayOutMemberGrid(float fWindowWidth, size_t nAbsent, size_t nPresent);

// ---- the views

enum RecordView {
    RECORD_VIEW_CLASSES = 0,    // the class counts of the date
    RECORD_VIEW_ROLLCALLS = 1,  // the roll calls of one class on the date
    RECORD_VIEW_MEMBERS = 2,    // the members of one roll call
};

// What the model needs from the screen that shows it.
class RecordModelOwner {
public:
    virtual void ShowLoading() = 0;
    virtual void HideLoading() = 0;
    // A one-button alert titled "error_title" with the message of the key.
    virtual void ShowAlert(const char* pszMessageKey) = 0;
    // Draw the view from what the model holds now.
    virtual void DrawView(int nView) = 0;
    // Back from the first view: the screen goes.
    virtual void CloseScreen() = 0;

protected:
    ~RecordModelOwner() = default;
};

class RecordModel {
public:
    // The owner must outlive the model.
    explicit RecordModel(RecordModelOwner* pOwner) : m_pOwner(pOwner) {}
    RecordModel(const RecordModel&) = delete;
    RecordModel& operator=(const RecordModel&) = delete;

    int32_t GetView() const { return m_nView; }
    const std::string& GetDate() const { return m_strDate; }
    void SetDate(const std::string& strDate) { m_strDate = strDate; }

    // ---- the class counts of the date
    // Releases the counts held (and the class chosen among them), shows the
    // loading page and asks for the counts of the date.
    void LoadCounts();
    void OnCountsReply(const char* pszReply);
    // A new date: its counts are loaded.
    void ChangeDate(const std::string& strDate);

    // ---- the roll calls of a class
    // The class at the index of the counts: remembered and its roll calls
    // loaded. False (and nothing asked) when the index lies outside them.
    bool ChooseClass(int nIndex);
    // The waiting roll calls of the class first, then asks for the server's.
    void LoadRollCalls();
    void OnRollCallsReply(const char* pszReply);

    // ---- the members of a roll call
    // The roll call at the index: remembered and its members shown. False
    // when the index lies outside the roll calls.
    bool ChooseRollCall(int nIndex);

    // The back button and the back key: one view back, from what is held,
    // asking nothing again; from the first view the screen goes.
    void GoBack();

    const stClassRollCallStatList& GetCounts() const { return m_vecCounts; }
    const stClassRollCallStatData* GetChosenClass() const { return m_pChosenClass; }
    const stRollcallDetailList& GetRollCalls() const { return m_vecRollCalls; }
    const stRollcallDetailData* GetChosenRollCall() const { return m_pChosenRollCall; }

private:
    void Show(int32_t nView);
    void ReleaseCounts();
    void ReleaseRollCalls();

    RecordModelOwner* m_pOwner;
    int32_t m_nView = RECORD_VIEW_CLASSES;
    std::string m_strDate;
    stClassRollCallStatList m_vecCounts;
    const stClassRollCallStatData* m_pChosenClass = nullptr;  // one of m_vecCounts
    stRollcallDetailList m_vecRollCalls;
    const stRollcallDetailData* m_pChosenRollCall = nullptr;  // one of m_vecRollCalls
};
