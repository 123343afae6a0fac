// The offline roll-call store: roll calls submitted while the application was
// not online wait here, oldest first, until the main menu uploads them one
// after another; the attendance records screen shows them meanwhile.
//
// The waiting roll calls live in memory and are mirrored into the key-value
// store after every change, under keys that carry the logged-in user's id:
//   "%d_offline_data"        the index, a JSON array of record keys (null when empty)
//   "rollcallkey_%d_%d_%d"   one record: user id, class id, Unix second of saving
// so two teachers who share a device never see each other's roll calls.
//
// A roll call is never lost or mixed up: a save puts every record and the
// index in one transaction; a new key takes the next free second when its
// second is taken; an uploaded roll call's record is removed in the same
// transaction as the index that drops it; and the list always belongs to the
// user who is logged in now (it is read again when another user is).
//
// A waiting roll call does not change once taken, so its record text is made
// once, when it is taken or loaded, and a save hands each text to the store,
// which rewrites only the records that hold something else (a new roll call,
// one loaded from an older text, one changed behind our back). The store ends
// exactly as if every record had been rewritten, and a failing write fails
// the save as it would then, but the cost of a save no longer grows with the
// number of roll calls waiting.
//
// Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rollcall/RollCallClientData.h"

// One member of a saved roll call.
struct stOfflineRollCallData {
    int32_t m_nId = 0;
    std::string m_strName;
    int32_t m_nGender = 0;
    bool m_bPresent = false;
};

// One saved roll call with its members.
struct stOfflineRollCallDataList {
    int32_t m_nClassId = 0;
    std::string m_strKey;
    std::string m_strDate;  // "2016-05-04", local
    std::string m_strTime;  // "09:05", local, no seconds
    std::string m_strAddr;
    std::vector<std::unique_ptr<stOfflineRollCallData>> m_vecMembers;
    std::string m_strRecord;  // ToRecordText(), made when the roll call was taken or loaded

    // Writes this roll call's record under its key (into the caller's batch).
    void Save() const;
    // Sends this roll call ("PostSubmitTouristChekInOffline" brings the
    // answer); the id of the request it went out in, 0 only when there is no
    // API client to send it.
    int RomoteSave() const;

    // The record: compact single-line JSON; "on" and "off" only when not empty.
    std::string ToRecordText() const;
    // The upload's time: date and time read back as local time, zero seconds.
    int64_t GetUploadTime() const;
    void SplitIds(std::vector<int>& vecPresent, std::vector<int>& vecAbsent) const;
};

// Records for the attendance records screen; the caller owns them.
struct stClassRollCallStatData {
    int32_t m_nClassId = 0;
    std::string m_strClassName;
    int32_t m_nCount = 0;
};

struct stRollcallUserInfo {
    int32_t m_nId = 0;
    std::string m_strName;
    int32_t m_nGender = 0;
};

struct stRollcallDetailData {
    int32_t m_nId = 0;  // origin: 0 waiting in this store, 1 from the server
    std::string m_strHandler;
    std::string m_strTime;
    std::string m_strResult;  // "present/all"
    std::string m_strLocation;
    std::vector<std::unique_ptr<stRollcallUserInfo>> m_vecPresent;
    std::vector<std::unique_ptr<stRollcallUserInfo>> m_vecAbsent;
};

using stClassRollCallStatList = std::vector<std::unique_ptr<stClassRollCallStatData>>;
using stRollcallDetailList = std::vector<std::unique_ptr<stRollcallDetailData>>;

class OfflineManager {
public:
    // Made empty on first use.
    static OfflineManager* Share();
    // A fresh empty instance in place of the current one.
    static OfflineManager* Create();
    static void Destroy();

    // The logged-in user's index key.
    std::string GetKey() const;
    // A new record key for the class: the current second, or the first later
    // second whose key is neither waiting here nor holding a record.
    std::string GetKey(int nClassId) const;

    // Replaces the list by the logged-in user's stored roll calls. Unreadable
    // records are skipped; the next save leaves them out of the index.
    void Load();
    // Appends the stored record under the key; nothing when it cannot be read.
    void LoadData(const std::string& strKey);
    // Writes every waiting record, then the index, in one transaction, under
    // the keys of the user whose list this is (loading the logged-in user's
    // first when none was loaded). True when it was committed. Records the
    // store already holds as they are are not rewritten.
    bool Save();
    // Benchmarks and tests: every save makes and writes every record afresh,
    // as before the record texts were kept, to compare the two.
    static void SetRewriteEveryRecord(bool bRewrite) { s_bRewriteEveryRecord = bRewrite; }

    // Saves a new roll call of the class with the given members and address.
    // True when it is stored; otherwise the list is as it was before.
    bool AddData(int nClassId, const RollCallClientList& vecClients, const std::string& strAddr);
    // Starts the upload of the oldest roll call; false when nothing waits
    // (or nothing could be sent).
    bool RomoteSaveNext();
    // The request the upload in flight went out in; 0 when none is in flight.
    int GetUploadRequest() const { return m_nUploadRequest; }
    // The oldest roll call's upload succeeded: drop it and save. Only a roll
    // call that went up is dropped, once. False when nothing was dropped
    // (empty list, no upload in flight, or the list now belongs to another
    // user than the upload did) or the save failed.
    bool FinishSaveFirst();
    // The oldest roll call, the one under the key, is on the server already:
    // it leaves the store without being sent. False when the oldest is
    // another one or the save failed.
    bool DropFirst(const std::string& strKey);
    // The roll call under the key leaves the store wherever it waits: its
    // answer came to the screen that submitted it. False when it does not
    // wait here or the save failed.
    bool Drop(const std::string& strKey);

    // One count per class for the roll calls saved on the date, merged into
    // what `out` already holds.
    void GetClassRollCallStatData(const std::string& strDate, stClassRollCallStatList& out);
    // One detail per roll call of the class saved on the date, in list order.
    void GetClassRollCallData(const std::string& strDate, int nClassId, stRollcallDetailList& out);

    size_t GetCount() const { return m_vecList.size(); }
    const std::vector<std::unique_ptr<stOfflineRollCallDataList>>& GetList() const { return m_vecList; }

private:
    OfflineManager() = default;
    OfflineManager(const OfflineManager&) = delete;
    OfflineManager& operator=(const OfflineManager&) = delete;

    static int CurrentUser();
    static std::string IndexKeyOf(int nUser);
    // Loads the logged-in user's list when the one in memory is someone else's
    // (or none was loaded yet), so nothing is saved under another user's keys.
    void EnsureUser();
    bool IsKeyTaken(const std::string& strKey) const;
    bool HoldsKey(const std::string& strKey) const;
    void WriteAll() const;
    bool DropFirstNow();

    std::vector<std::unique_ptr<stOfflineRollCallDataList>> m_vecList;
    bool m_bLoaded = false;
    int m_nListUser = 0;  // whose roll calls m_vecList holds, once loaded
    // Records of uploaded roll calls still to remove: kept until a save that
    // drops them from the index is committed.
    std::vector<std::string> m_vecDropped;
    // The roll call whose upload is in flight, and the request it went out
    // in, so a success is never taken for another one, nor for one never sent.
    std::string m_strUploading;
    int m_nUploadRequest = 0;

    static OfflineManager* s_pInstance;
    static bool s_bRewriteEveryRecord;
};
