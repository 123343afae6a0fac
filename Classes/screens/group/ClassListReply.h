// What one class-list reply means for the group selection: which classes it
// gives, which alert it calls for, and whether it is worth keeping for the
// offline work. The screen only shows what this decides.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One class of the teacher's list.
struct stClassData {
    int32_t m_nClassID = 0;
    std::string m_strGroupName;
};

class ClassListReply {
public:
    enum Result {
        CLASSLIST_NO_REPLY = 0,   // the notification carried no text: nothing to do
        CLASSLIST_LIST = 1,       // an array: its classes, no alert
        CLASSLIST_NOT_JSON = 2,   // unreadable (an empty text after a failed transfer too)
        CLASSLIST_NOT_ARRAY = 3,  // JSON, but no list (an error object)
    };

    // pszReply null: the notification had no text.
    explicit ClassListReply(const char* pszReply);

    Result GetResult() const { return m_eResult; }
    // The message key of the alert to show; null when none is due.
    const char* GetMessageKey() const;
    // Every reply that came with a text ends the wait for it.
    bool EndsLoading() const { return m_eResult != CLASSLIST_NO_REPLY; }
    // The classes in reply order, up to the first missing or null element;
    // ids and names sent as numbers read as their text.
    const std::vector<stClassData>& GetClasses() const { return m_vecClasses; }
    // The same, handed over rather than copied: a long list is megabytes.
    std::vector<stClassData> TakeClasses() { return std::move(m_vecClasses); }

    // Keeps a list reply, as it came, under the teacher's class-list key for
    // the API client's offline answers; any other reply leaves the last good
    // list in the store. Returns whether it wrote.
    bool SaveToCache(int32_t nAccountUin) const;

private:
    void ReadClasses(const char* pszReply);

    Result m_eResult = CLASSLIST_NO_REPLY;
    std::string m_strReply;
    std::vector<stClassData> m_vecClasses;
};

// The class a tapped item stands for (its tag is the index); null when the
// index is outside the list.
const stClassData* ChosenClass(const std::vector<stClassData>& vecClasses, int nIndex);
// The name the roll-call screen shows for a class: the school's name, one
// space, the group's name.
std::string RollCallGroupName(const std::string& strSchoolName, const stClassData& classData);
