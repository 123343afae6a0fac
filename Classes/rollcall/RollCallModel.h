// The member model of the roll-call screen: the members of one class, their
// roll-call states and the rules that move them between present and absent.
// RollCallScene owns one and forwards its notifications, its 0.5-second
// refresh and its buttons to it; the model tells the screen what to show
// through RollCallModelOwner, so every rule runs without a screen.
//
// Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "bridge/CCObjCalls.h"
#include "rollcall/MissingMembers.h"
#include "rollcall/RollCallClientData.h"
#include "rollcall/WarningConfirmation.h"

namespace Json {
class Value;
}

// What the model needs from the screen that shows it.
class RollCallModelOwner {
public:
    virtual void ShowLoading() = 0;
    virtual void HideLoading() = 0;
    // A one-button alert with the screen as delegate. The keys are looked up
    // in the string table by the screen; an empty message key shows the title
    // only. The tag tells the screen's alert handler which alert answered.
    virtual void ShowAlert(const std::string& strTitleKey, const std::string& strMessageKey, int nTag) = 0;
    // The member list changed: draw it again (RollCallScene::UpdateClientData).
    virtual void RedrawList() = 0;

protected:
    ~RollCallModelOwner() = default;
};

// Alert tags the model uses.
enum {
    ROLLCALL_ALERT_LOAD_FAIL = 0,
    ROLLCALL_ALERT_BLE = 8,
};

class RollCallModel : public engine::Ref {
public:
    // Observes the tourist and student replies and the BLE state from now
    // on, and puts the timeout level back to its start, as every new
    // roll-call screen does. `bMode`: true roll-call mode, false
    // team-assistant mode. The owner must outlive the model.
    RollCallModel(RollCallModelOwner* pOwner, bool bMode);
    // Stops scanning and observing.
    ~RollCallModel() override;

    void SetMode(bool bMode) { m_bMode = bMode; }
    bool GetMode() const { return m_bMode; }

    // ---- loading a class
    void SetGroupID(int nClassId, std::string strName);
    void LoadData();
    void onGetTouristInfoByClassId(const char* pszReply);
    void onGetStuListByClassId(const char* pszReply);

    // ---- scanning
    void onGetBLEStateCallback(const char* pszCode);
    void CheckBLE(int nCode);
    void startBLEScan();
    void stopBLEScan();
    bool IsScanning() const { return m_bScanning; }

    // ---- matching and the refresh
    void onIBeaconDetect(const char* pszDetections);
    // The notification's payload: the pump's own list is matched from its
    // entries, without its text; any other payload by its text.
    void onIBeaconDetect(const engine::NotificationPayload& payload);
    // The timeout rule and the redraw of a changed list; the screen updates
    // its labels before it calls this.
    void ReflashUpdate(float fDelta);
    // After each redraw of the list, in the order it draws the sections
    // (absent, then present): a member that has just begun to warn starts the
    // looping warning sound unless it plays already, and once no absent
    // member warns the sound stops. Every request to start it is used up.
    void UpdateWarningSound();
    // Who shows the warning, for the banner that names them, and whom the
    // teacher has acknowledged: their warnings no longer sound.
    MissingMembers& GetMissing() { return m_missing; }
    const MissingMembers& GetMissing() const { return m_missing; }
    // The teacher answered the warning for every member the banner names:
    // the sound stops unless someone else is lost.
    void AcknowledgeMissing();

    // ---- the teacher's changes
    // A tap on the member's cell; the cell carries the member id as its tag.
    void menuCallbackViewClient(int nClientId);
    void menuCallbackReset();
    void menuCallbackLock();
    void menuCallbackSetOnline();
    void menuCallbackSetOffline();

    // ---- reading the list
    RollCallClientData* GetClientById(int nId) const;
    RollCallClientData* GetClientByBLE_id(const char* pszBeaconId) const;
    int GetOnlineCount() const;   // state 1
    int GetOfflineCount() const;  // state 2
    int GetClientCount() const { return static_cast<int>(m_vecClients.size()); }
    const RollCallClientList& GetClients() const { return m_vecClients; }
    // The submission's split, in list order: present members, and everyone
    // else (members never placed count as absent).
    void GetSubmitIds(std::vector<int>& vecPresent, std::vector<int>& vecOthers) const;

    int GetClassId() const { return m_nClassId; }
    const std::string& GetGroupName() const { return m_strGroupName; }
    bool IsDirty() const { return m_bDirty; }
    RollCallClientData* GetSelected() const { return m_pSelected; }

    // When a member who timed out in team-assistant mode warns; read from the
    // settings file when the model is made. Replacing it lets one replay of
    // beacons be judged with several confirmation times side by side.
    const WarningConfirmation& GetWarningConfirmation() const { return m_warning; }
    void SetWarningConfirmation(const WarningConfirmation& warning) { m_warning = warning; }

    // Test seam: runs instead of ObjCalls::CheckBLE_Support, whose answer
    // needs the platform; none puts the real call back.
    static void SetBleCheckHook(std::function<void()> hook);

private:
    // One detection that names a member: who, and the distance class.
    struct Match {
        RollCallClientData* pClient;
        int nDis;
    };

    // What the teacher set on a member by hand: its state with the manual
    // flag, and the lock.
    struct TeacherMarks {
        int32_t nState;
        bool bManual;
        bool bLocked;
    };

    void Observe();
    void ReleaseClients();
    void KeepHearings();
    void RestoreHearing(RollCallClientData& client) const;
    void KeepMarks();
    // A member out of the class or out of use leaves its marks behind.
    void ForgetMarksOfLeavers();
    void RestoreMarks();
    // Rebuilds both lookups from the list in list order, so each key maps to
    // its first member; drops a selection that left the list and the
    // remembered detections, which point into the list.
    void RebuildIndexes();
    void ReadTourist(const Json::Value& tourist);
    void RemoveDropped();
    void ReadStudent(const Json::Value& student);
    void FailLoading();
    // The detection list's matches, from the text of the previous frame when
    // it is the same (the pump repeats it until a summary changes it).
    void ReadDetections(const char* pszDetections);
    // Whether the text is the one the matches were read from. Saying no when
    // unsure only costs reading it again.
    bool IsLastDetections(const char* pszDetections) const;
    void TakeEntries(const CCObjCalls::DetectionEntries& entries);
    void MatchEntries(const CCObjCalls::DetectionEntries& entries);
    void ApplyDetections();
    void ParseDetections(const char* pszDetections);
    void ApplyDetection(const Match& match, int64_t nNow);
    void SetByHand(RollCallClientData* pClient, int nState);
    // Present by its beacon, and not heard near for longer than the level.
    static bool TimesOut(const RollCallClientData& client, int64_t nNow);
    void RedrawNow();
    // The warning sound for the warning members of one state; whether any warns.
    bool StartWarningSoundFor(int nState);

    RollCallModelOwner* m_pOwner;
    RollCallClientList m_vecClients;
    int m_nClassId = 0;
    std::string m_strGroupName;
    bool m_bMode;
    bool m_bDirty = false;
    RollCallClientData* m_pSelected = nullptr;
    bool m_bScanning = false;
    WarningConfirmation m_warning;
    MissingMembers m_missing;

    // The first member for each id and for each lower-case beacon id, so a
    // lookup never walks the list. Members whose id is -1 are left out: they
    // are dropped as soon as the tourist reply has been read.
    std::unordered_map<int, RollCallClientData*> m_mapById;
    std::unordered_map<std::string, RollCallClientData*> m_mapByBeacon;

    // What was heard of each beacon (lower case) before the class was last
    // loaded again.
    std::unordered_map<std::string, stBeaconHearing> m_mapHearings;
    // What the teacher set on each member (by id) before the class was loaded
    // again, until the new student list has placed the members.
    std::unordered_map<int, TeacherMarks> m_mapMarks;

    std::string m_strLastDetections;  // the text the matches were parsed from
    uint64_t m_nPumpDetections = 0;   // or the version of the pump's list they were taken from
    bool m_bDetectionsKnown = false;
    std::vector<Match> m_vecMatches;
    // The member whose beacon is at each place of the pump table, as far as
    // looked up, for the pump table of version m_nPlacesTable.
    struct PlaceMember {
        RollCallClientData* pClient = nullptr;
        bool bLookedUp = false;
    };
    std::vector<PlaceMember> m_vecMemberAt;
    uint64_t m_nPlacesTable = 0;
    // Scratch space for lower-casing a looked-up id; reusing it saves an
    // allocation per detection.
    mutable std::string m_strLookup;

    static std::function<void()> s_bleCheckHook;
};
