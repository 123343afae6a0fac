// Small helpers the test programs share: whole files as text, a key-value
// store row read with a connection of its own, the local time zone, and a
// long text made of one piece.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace testfiles {

inline std::string ReadText(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& strPath, const std::string& strText) {
    std::ofstream(strPath, std::ios::binary) << strText;
}

// The stored text of a key read with a connection of its own; none when the
// key has no row.
inline std::optional<std::string> RawValue(const std::string& strDb, const std::string& strKey) {
    sqlite3* pDB = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(strDb.c_str(), &pDB, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStmt = nullptr;
        sqlite3_prepare_v2(pDB, "select val from valDB where val_name = ?", -1, &pStmt, nullptr);
        sqlite3_bind_text(pStmt, 1, strKey.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(pStmt) == SQLITE_ROW)
            value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0)),
                                static_cast<size_t>(sqlite3_column_bytes(pStmt, 0)));
        sqlite3_finalize(pStmt);
    }
    sqlite3_close_v2(pDB);
    return value;
}

inline void SetTimeZone(const char* pszZone) {
    setenv("TZ", pszZone, 1);
    tzset();
}

// The piece nTimes over: a text many characters long, whatever bytes each takes.
inline std::string Repeat(const std::string& strPiece, size_t nTimes) {
    std::string strText;
    for (size_t i = 0; i < nTimes; ++i) strText += strPiece;
    return strText;
}

}  // namespace testfiles
