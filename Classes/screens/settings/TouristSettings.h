// What the tourist settings screen edits, without the screen: the members of
// one class as the server's list reply gives them, the teacher's changes to
// each, the codes a code reply brings, whether a save went through, when the
// code and save buttons may ask, and what a member's card shows. The screen
// draws what this holds and forwards every tap and keystroke here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/SettingUserInfo.h"

class TouristSettings {
public:
    // ---- replies (pszReply null: the notification had no text)

    // A member-list reply. When it is readable and its "success" is true, the
    // list becomes its members, in reply order up to the first missing or
    // null element, and the reply is kept, as it came, under the class's
    // members key; returns true. Otherwise nothing changes and the screen
    // shows its offline message: false.
    bool TakeList(const char* pszReply, int nClassId);
    // A code reply. When it is readable, its "success" is true and it has
    // "user_codes", every member named there (by user id in decimal, with a
    // non-null value) takes that code as text, in use or not, and the
    // indices of those members are appended to vecChanged; returns true.
    // Members without an entry keep their code. Otherwise false, nothing changed.
    bool TakeCodes(const char* pszReply, std::vector<int>& vecChanged);
    // A save reply: true only when it is readable and its "success" is true.
    static bool IsSaved(const char* pszReply);

    // ---- the list
    const std::vector<stSettingUserInfo>& GetMembers() const { return m_vecMembers; }
    size_t Count() const { return m_vecMembers.size(); }
    bool IsEmpty() const { return m_vecMembers.empty(); }
    // Whether the code or the save button may ask the server: only with
    // members to ask about, and not while an earlier request still waits for
    // its reply (bWaiting), which a second tap would otherwise repeat.
    bool MayAsk(bool bWaiting) const { return !IsEmpty() && !bWaiting; }
    // Null when the index lies outside the list.
    const stSettingUserInfo* Member(int nIndex) const;
    void Clear() { m_vecMembers.clear(); }
    // Every member's user id, in list order: what a code request asks for.
    std::vector<int> UserIds() const;

    // ---- the teacher's changes; each false, with nothing changed, for an
    // index outside the list. Texts are kept exactly as typed.
    bool SetName(int nIndex, const std::string& strName);
    bool SetRemark(int nIndex, const std::string& strRemark);
    bool SetInUse(int nIndex, bool bInUse);
    bool SetGender(int nIndex, int nGender);

private:
    stSettingUserInfo* MutableMember(int nIndex);

    std::vector<stSettingUserInfo> m_vecMembers;
};

// ---- what a member's card shows

// Only a member whose disabled flag is 1 stays out of the roll calls.
inline bool IsInUse(const stSettingUserInfo& member) { return member.m_nDisable != 1; }

// The hyphens a code label shows while its member is not in use.
constexpr const char* kNoCodeShown = "----------";
// The code label: the localized "rollcall_setting_code", then the code, or
// the hyphens while the member is not in use.
std::string CodeLabelText(const stSettingUserInfo& member);

// What a name or a remark box of a card holds: the member's whole name or
// remark, however long. A member out of the roll calls shows the localized
// "rollcall_setting_nouse" in grey in both boxes, and the boxes take no typing
// then, so that text never becomes a name or a remark.
struct CardBoxText {
    std::string strText;
    bool bGreyed = false;  // grey, and the box takes no typing
};
CardBoxText NameBoxText(const stSettingUserInfo& member);
CardBoxText RemarkBoxText(const stSettingUserInfo& member);

// A card's labels (device id, code) show at most this many characters of a
// text: the picture of a text the size of a whole reply would take hundreds
// of megabytes; the member keeps it whole.
constexpr size_t kMaxShownChars = 100;
// The first kMaxShownChars characters, cut between two UTF-8 characters.
std::string ShownText(const std::string& strText);
