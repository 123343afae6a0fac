// The application's one persistent store: text values under text keys in the
// table valDB of "UserData.db" in the writable directory. Settings, waiting
// roll calls and cached server replies all live here. The file and its
// journals are readable by the user alone (0600).
//
// Every value is text; the typed setters and getters agree on one encoding
// (decimal integers, "1"/"0", doubles with six significant digits). A store
// that cannot be opened stays inert: reads give their defaults, writes are
// dropped, and the application keeps running.
//
// A write on its own is committed on its own. A caller that writes several
// keys that belong together opens a Batch, so they are kept all or none.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class sqliteDB {
public:
    // Writes inside one Batch scope form one transaction, committed when the
    // outermost scope ends. A scope inside another joins it. The transaction
    // is rolled back instead when a write in it failed or a scope was
    // abandoned; if the process dies first, SQLite's journal undoes it on the
    // next open. The store must not be destroyed while a scope is open.
    class Batch {
    public:
        explicit Batch(sqliteDB* pDB = sqliteDB::Share());
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Gives up the whole transaction, the outer scopes' writes included.
        void Abandon();
        // False once the transaction is lost (a write failed, a scope gave
        // up, or it could not begin); later writes in it are dropped.
        bool IsGood() const;

    private:
        sqliteDB* m_pDB;
    };

    // Test seam: called before every write with its key; returning false makes
    // that write fail as a failing statement would.
    using WriteHook = std::function<bool(const char* pszKey)>;

    static sqliteDB* Share();
    static int Create(const char* pszPath);
    static void Destroy();
    static void SetWriteHook(WriteHook hook);

    std::string getStringForKey(const char* pszKey, const std::string& strDefault = std::string());
    void setStringForKey(const char* pszKey, const char* pszValue);
    void setStringForKey(const char* pszKey, const std::string& strValue);

    int getIntegerForKey(const char* pszKey, int nDefault = 0);
    void setIntegerForKey(const char* pszKey, int nValue);

    bool getBoolForKey(const char* pszKey, bool bDefault = false);
    void setBoolForKey(const char* pszKey, bool bValue);

    double getDoubleForKey(const char* pszKey, double dDefault = 0.0);
    void setDoubleForKey(const char* pszKey, double dValue);

    // Deletes the row of `pszKey`; a later read gives its default. Its text
    // is zeroed in the file (SQLite's secure delete is on).
    void removeKey(const char* pszKey);
    // As setStringForKey, but a key that already holds exactly this value is
    // left as it is in the file. Either way it counts as a write for the batch
    // and the write hook, so rewriting a set of keys this way stores and fails
    // exactly as writing them all would, without rewriting unchanged rows.
    void keepStringForKey(const char* pszKey, const std::string& strValue);

    // Every key that begins with the prefix, in key order.
    std::vector<std::string> KeysWithPrefix(const std::string& strPrefix);

    // Rewrites the file without free space, so nothing deleted before secure
    // delete was on (an earlier installation's file) stays in it. Not inside
    // a batch; false when it did not run.
    bool Compact();

    // True when the file opened and the statements are ready.
    bool IsOpen() const { return m_bOpen; }
    // Commits made so far by this instance (benchmarks, tests).
    long GetCommitCount() const { return m_nCommits; }

private:
    sqliteDB() = default;
    ~sqliteDB();
    sqliteDB(const sqliteDB&) = delete;
    sqliteDB& operator=(const sqliteDB&) = delete;

    void Open(const char* pszPath);
    void EnsureTable();
    bool PrepareStatements();
    bool Write(const char* pszKey, const char* pszValue, size_t nLength);
    bool Holds(const char* pszKey, const std::string& strValue);
    // Runs a bound write statement under the batch and hook rules; with no
    // statement, a write that has nothing to change.
    bool RunWrite(sqlite3_stmt* pStmt, bool bBound, const char* pszKey);
    bool Run(sqlite3_stmt* pStmt);

    void BeginBatch();
    void EndBatch();

    // The database connection comes first, then the open flag.
    sqlite3* m_pDB = nullptr;
    bool m_bOpen = false;

    sqlite3_stmt* m_pSelect = nullptr;
    sqlite3_stmt* m_pReplace = nullptr;
    sqlite3_stmt* m_pDelete = nullptr;
    sqlite3_stmt* m_pBegin = nullptr;
    sqlite3_stmt* m_pCommit = nullptr;
    sqlite3_stmt* m_pRollback = nullptr;

    int m_nBatchDepth = 0;
    bool m_bBatchGood = false;
    long m_nCommits = 0;

    static sqliteDB* s_pInstance;
    static WriteHook s_writeHook;
};
