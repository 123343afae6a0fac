#include "core/sqliteDB.h"

#include <sqlite3.h>

#include <cstring>
#include <locale>
#include <sstream>

#include "core/PrivateFiles.h"
#include "core/Utils.h"
#include "engine/fs/FileUtils.h"

sqliteDB* sqliteDB::s_pInstance = nullptr;
sqliteDB::WriteHook sqliteDB::s_writeHook;

namespace {

constexpr const char* kFileName = "UserData.db";
constexpr const char* kTableQuery =
    "select count(type) from sqlite_master where type='table' and name='valDB'";
constexpr const char* kCreateTable = "create table valDB (val_name text primary key not null, val text not null)";
constexpr const char* kSelect = "select val_name, val from valDB where val_name = ?1";
constexpr const char* kReplace = "insert or replace into valDB (val_name, val) values (?1, ?2)";
constexpr const char* kDelete = "delete from valDB where val_name = ?1";
constexpr const char* kKeysWithPrefix =
    "select val_name from valDB where substr(val_name, 1, length(?1)) = ?1 order by val_name";

sqlite3_stmt* Prepare(sqlite3* pDB, const char* pszSql) {
    sqlite3_stmt* pStmt = nullptr;
    // Persistent: these statements live as long as the connection.
    if (sqlite3_prepare_v3(pDB, pszSql, -1, SQLITE_PREPARE_PERSISTENT, &pStmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(pStmt);
        return nullptr;
    }
    return pStmt;
}

// Counts every commit the connection makes, autocommits included.
int OnCommit(void* pCount) {
    ++*static_cast<long*>(pCount);
    return 0;  // zero lets the commit go ahead
}

std::string EncodeDouble(double dValue) {
    // A default text stream gives six significant digits; the classic locale
    // keeps the decimal point a point whatever locale the platform set.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << dValue;
    return out.str();
}

}  // namespace

sqliteDB* sqliteDB::Share() {
    if (!s_pInstance) Create((engine::FileUtils::instance().writablePath() + kFileName).c_str());
    return s_pInstance;
}

int sqliteDB::Create(const char* pszPath) {
    if (s_pInstance) return 1;  // the first path wins
    s_pInstance = new sqliteDB();
    s_pInstance->Open(pszPath);
    return 1;
}

void sqliteDB::Destroy() {
    delete s_pInstance;
    s_pInstance = nullptr;
    s_writeHook = nullptr;
}

void sqliteDB::SetWriteHook(WriteHook hook) { s_writeHook = std::move(hook); }

sqliteDB::~sqliteDB() {
    for (sqlite3_stmt* pStmt : {m_pSelect, m_pReplace, m_pDelete, m_pBegin, m_pCommit, m_pRollback}) sqlite3_finalize(pStmt);
    // Closing with a transaction still open rolls it back.
    sqlite3_close_v2(m_pDB);
}

void sqliteDB::Open(const char* pszPath) {
    if (!pszPath) return;
    // Made private before SQLite opens it: its journals take the file's mode.
    // A special name (":memory:", "") is no file.
    if (*pszPath && *pszPath != ':') MakePrivateFile(pszPath);
    if (sqlite3_open_v2(pszPath, &m_pDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // No retry for the rest of the process: the store stays inert.
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
        return;
    }
    sqlite3_commit_hook(m_pDB, OnCommit, &m_nCommits);
    // Deleted and overwritten rows are zeroed in the file, not left in its
    // free space: some of them were cached replies of a login.
    sqlite3_exec(m_pDB, "pragma secure_delete = on", nullptr, nullptr, nullptr);
    EnsureTable();
    // A file that is not a database opens but cannot prepare anything; then
    // the store is inert just as if the open had failed.
    m_bOpen = PrepareStatements();
}

void sqliteDB::EnsureTable() {
    bool bPresent = false;
    if (sqlite3_stmt* pQuery = Prepare(m_pDB, kTableQuery)) {
        if (sqlite3_step(pQuery) == SQLITE_ROW) {
            const unsigned char* pszCount = sqlite3_column_text(pQuery, 0);
            bPresent = pszCount && pszCount[0] != '0';
        }
        sqlite3_finalize(pQuery);
    }
    // A failure here shows up as statements that cannot be prepared.
    if (!bPresent) sqlite3_exec(m_pDB, kCreateTable, nullptr, nullptr, nullptr);
}

bool sqliteDB::PrepareStatements() {
    m_pSelect = Prepare(m_pDB, kSelect);
    m_pReplace = Prepare(m_pDB, kReplace);
    m_pDelete = Prepare(m_pDB, kDelete);
    m_pBegin = Prepare(m_pDB, "begin immediate");
    m_pCommit = Prepare(m_pDB, "commit");
    m_pRollback = Prepare(m_pDB, "rollback");
    return m_pSelect && m_pReplace && m_pDelete && m_pBegin && m_pCommit && m_pRollback;
}

bool sqliteDB::Run(sqlite3_stmt* pStmt) {
    int nResult = sqlite3_step(pStmt);
    sqlite3_reset(pStmt);
    return nResult == SQLITE_DONE;
}

std::string sqliteDB::getStringForKey(const char* pszKey, const std::string& strDefault) {
    if (!m_bOpen || !pszKey) return strDefault;
    std::string strResult = strDefault;
    // Bound, never pasted into the statement: any character belongs to the key.
    if (sqlite3_bind_text(m_pSelect, 1, pszKey, -1, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_step(m_pSelect) == SQLITE_ROW) {
        const char* pszValue = reinterpret_cast<const char*>(sqlite3_column_text(m_pSelect, 1));
        int nBytes = sqlite3_column_bytes(m_pSelect, 1);
        strResult.assign(pszValue ? pszValue : "", pszValue ? static_cast<size_t>(nBytes) : 0);
    }
    sqlite3_reset(m_pSelect);
    sqlite3_clear_bindings(m_pSelect);
    return strResult;
}

void sqliteDB::setStringForKey(const char* pszKey, const char* pszValue) {
    if (pszValue) Write(pszKey, pszValue, std::strlen(pszValue));
}

void sqliteDB::setStringForKey(const char* pszKey, const std::string& strValue) {
    Write(pszKey, strValue.data(), strValue.size());
}

bool sqliteDB::Write(const char* pszKey, const char* pszValue, size_t nLength) {
    if (!m_bOpen || !pszKey) return false;
    bool bBound = sqlite3_bind_text(m_pReplace, 1, pszKey, -1, SQLITE_STATIC) == SQLITE_OK &&
                  sqlite3_bind_text64(m_pReplace, 2, pszValue, nLength, SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
    return RunWrite(m_pReplace, bBound, pszKey);
}

void sqliteDB::keepStringForKey(const char* pszKey, const std::string& strValue) {
    if (!m_bOpen || !pszKey) return;
    if (Holds(pszKey, strValue))
        RunWrite(nullptr, true, pszKey);
    else
        Write(pszKey, strValue.data(), strValue.size());
}

bool sqliteDB::Holds(const char* pszKey, const std::string& strValue) {
    bool bHolds = false;
    if (sqlite3_bind_text(m_pSelect, 1, pszKey, -1, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_step(m_pSelect) == SQLITE_ROW) {
        const void* pValue = sqlite3_column_blob(m_pSelect, 1);
        const size_t nBytes = static_cast<size_t>(sqlite3_column_bytes(m_pSelect, 1));
        bHolds = nBytes == strValue.size() && (nBytes == 0 || std::memcmp(pValue, strValue.data(), nBytes) == 0);
    }
    sqlite3_reset(m_pSelect);
    sqlite3_clear_bindings(m_pSelect);
    return bHolds;
}

void sqliteDB::removeKey(const char* pszKey) {
    if (!m_bOpen || !pszKey) return;
    RunWrite(m_pDelete, sqlite3_bind_text(m_pDelete, 1, pszKey, -1, SQLITE_STATIC) == SQLITE_OK, pszKey);
}

bool sqliteDB::RunWrite(sqlite3_stmt* pStmt, bool bBound, const char* pszKey) {
    // Inside a transaction that is already lost, a write would only be undone.
    const bool bBatchLost = m_nBatchDepth > 0 && !m_bBatchGood;
    bool bDone = bBound && !bBatchLost && (!s_writeHook || s_writeHook(pszKey)) && (!pStmt || Run(pStmt));
    if (pStmt) sqlite3_clear_bindings(pStmt);
    if (!bDone && m_nBatchDepth > 0) m_bBatchGood = false;
    return bDone;
}

int sqliteDB::getIntegerForKey(const char* pszKey, int nDefault) {
    std::string strValue = getStringForKey(pszKey, "");
    return strValue.empty() ? nDefault : str2int(strValue.c_str());
}

void sqliteDB::setIntegerForKey(const char* pszKey, int nValue) {
    setStringForKey(pszKey, std::to_string(nValue));
}

bool sqliteDB::getBoolForKey(const char* pszKey, bool bDefault) {
    std::string strValue = getStringForKey(pszKey, "");
    return strValue.empty() ? bDefault : strValue == "1";
}

void sqliteDB::setBoolForKey(const char* pszKey, bool bValue) { setIntegerForKey(pszKey, bValue ? 1 : 0); }

double sqliteDB::getDoubleForKey(const char* pszKey, double dDefault) {
    std::string strValue = getStringForKey(pszKey, "");
    return strValue.empty() ? dDefault : str2double(strValue.c_str());
}

void sqliteDB::setDoubleForKey(const char* pszKey, double dValue) { setStringForKey(pszKey, EncodeDouble(dValue)); }

std::vector<std::string> sqliteDB::KeysWithPrefix(const std::string& strPrefix) {
    std::vector<std::string> vecKeys;
    if (!m_bOpen) return vecKeys;
    // The prefix is bound, and compared by bytes: no pattern characters.
    sqlite3_stmt* pStmt = Prepare(m_pDB, kKeysWithPrefix);
    if (!pStmt) return vecKeys;
    if (sqlite3_bind_text(pStmt, 1, strPrefix.data(), static_cast<int>(strPrefix.size()), SQLITE_STATIC) == SQLITE_OK)
        while (sqlite3_step(pStmt) == SQLITE_ROW) {
            const char* pszKey = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0));
            vecKeys.emplace_back(pszKey ? pszKey : "", static_cast<size_t>(sqlite3_column_bytes(pStmt, 0)));
        }
    sqlite3_finalize(pStmt);
    return vecKeys;
}

bool sqliteDB::Compact() {
    // VACUUM cannot run inside a transaction.
    if (!m_bOpen || m_nBatchDepth > 0) return false;
    return sqlite3_exec(m_pDB, "vacuum", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// ---- batches

void sqliteDB::BeginBatch() {
    if (m_nBatchDepth++ > 0) return;  // joins the open transaction
    // "begin immediate" takes the write lock now, so a busy file fails here
    // and not halfway through the writes.
    m_bBatchGood = m_bOpen && Run(m_pBegin);
}

void sqliteDB::EndBatch() {
    if (m_nBatchDepth == 0 || --m_nBatchDepth > 0) return;
    if (!m_bOpen || sqlite3_get_autocommit(m_pDB)) return;  // nothing began
    if (m_bBatchGood && Run(m_pCommit)) return;
    Run(m_pRollback);
}

sqliteDB::Batch::Batch(sqliteDB* pDB) : m_pDB(pDB) {
    if (m_pDB) m_pDB->BeginBatch();
}

sqliteDB::Batch::~Batch() {
    if (m_pDB) m_pDB->EndBatch();
}

void sqliteDB::Batch::Abandon() {
    if (m_pDB) m_pDB->m_bBatchGood = false;
}

bool sqliteDB::Batch::IsGood() const { return m_pDB && m_pDB->m_bBatchGood; }
