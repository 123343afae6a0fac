// The roll calls of the offline store whose upload went out but whose answer
// never came: the server may hold them already. Each is remembered by its
// record key under the logged-in user's own key of the key-value store,
//   "%d_offline_unanswered"  a JSON array of record keys (absent when none)
// so the mark outlives the process and another user's marks stay theirs.
// The next upload of a marked roll call first looks for it on the server.
//
// Everything runs on the main thread.
#pragma once

#include <string>
#include <vector>

class SentWithoutAnswer {
public:
    // The logged-in user's key of the marks.
    static std::string GetKey();

    static bool IsMarked(const std::string& strRecordKey);
    // True when the mark is stored (also when it was already).
    static bool Mark(const std::string& strRecordKey);
    // Nothing is written when the roll call carried no mark.
    static void Unmark(const std::string& strRecordKey);
    // The marked record keys, oldest mark first.
    static std::vector<std::string> GetMarked();

private:
    static void Store(const std::vector<std::string>& vecKeys);
};
