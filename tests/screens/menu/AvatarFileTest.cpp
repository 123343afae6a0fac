// The avatar's file on its own, in a scratch writable directory: which
// addresses give a file in res/ and which do not, a save that replaces the
// picture whole in a folder kept for the user alone, what stands in the way
// of a save, and a write that fails half way.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "rollcall/RollCallTestSupport.h"
#include "screens/menu/AvatarFile.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

// A scratch writable directory per test, as the roll-call tests have it.
class AvatarFileTest : public rolltest::RollCallTest {
protected:
    // Builds the path from m_strDir, which ends in a slash, and passes the bytes with their
    // length. The result is the verdict of AvatarFile::Save itself, which the tests check for
    // refusals too.
    bool Save(const std::string& strName, const std::string& strBytes) {
        return AvatarFile::Save(m_strDir + "res/" + strName, strBytes.data(), strBytes.size());
    }
    // The names in res/, the temporary ones too.
    std::set<std::string> InRes() const {
        // With the error_code overloads a missing or unreadable res/ gives the end iterator, so
        // the result is an empty set rather than an exception. A res/ that is a link to a folder
        // is followed, and the names listed are then those of the link's target.
        std::set<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(m_strDir + "res", error), end; it != end; it.increment(error))
            names.insert(it->path().filename().string());
        return names;
    }
    mode_t FolderMode() const {
        // lstat looks at res/ itself and not through a link. The mask drops the file type but
        // keeps the setuid, setgid and sticky bits, so comparing with 0700 rules those out as
        // well.
        struct stat info {};
        EXPECT_EQ(lstat((m_strDir + "res").c_str(), &info), 0);
        return info.st_mode & 07777;
    }
};

TEST_F(AvatarFileTest, OnlyAPlainLastSegmentBecomesAFileInRes) {
    struct Case {
        const char* pszWhat;
        std::string strUrl;
        const char* pszName;  // null: no file
    };
    // Must outlive kCases, whose pszName points into this string. At NAME_MAX characters it is
    // accepted; the case that adds one more "a" is refused.
    const std::string strLongest(NAME_MAX, 'a');
    // The address with a zero needs its length of 35 spelled out: 31 characters up to "face.png",
    // the zero, then ".sh". Without it the string would end at the zero and turn into an
    // acceptable address. In "face.png?x=/../../UserData.db" the last slash lies in the query, so
    // the query has to be cut off before the last segment is looked for.
    const Case kCases[] = {
        {"an address", "https://school.example/avatars/face.png", "face.png"},
        {"no slash at all", "face.png", "face.png"},
        {"a name of dots and more", "https://school.example/avatars/...png", "...png"},
        {"a hidden name", "https://school.example/avatars/.face", ".face"},
        {"the longest name", "https://school.example/" + strLongest, strLongest.c_str()},
        {"an empty last segment", "https://school.example/avatars/", nullptr},
        {"an empty address", "", nullptr},
        {"a dot", "https://school.example/avatars/.", nullptr},
        {"two dots", "https://school.example/avatars/..", nullptr},
        {"a backslash", "https://school.example/avatars/..\\face.png", nullptr},
        {"a zero", std::string("https://school.example/face.png\0.sh", 35), nullptr},
        {"one too long", "https://school.example/" + strLongest + "a", nullptr},
        {"a query naming another file", "https://school.example/a/face.png?x=/../../UserData.db", "face.png"},
        {"a query without a slash", "https://school.example/a/face.png?v=2", "face.png"},
        {"a fragment", "https://school.example/a/face.png#top/x.db", "face.png"},
        {"a query after an empty segment", "https://school.example/a/?UserData.db", nullptr},
    };
    for (const Case& c : kCases) {
        // Filled beforehand so that a refusal can be seen to leave the caller's string as it was,
        // not emptied or half built.
        std::string strPath = "left over";
        const bool bFile = AvatarFile::PathFor(c.strUrl, strPath);
        EXPECT_EQ(bFile, c.pszName != nullptr) << c.pszWhat;
        EXPECT_EQ(strPath, c.pszName ? m_strDir + "res/" + c.pszName : "left over") << c.pszWhat;
    }
    EXPECT_EQ(AvatarFile::Folder(), m_strDir + "res/");
}

TEST_F(AvatarFileTest, ASaveReplacesThePictureWholeInAFolderForTheUserAlone) {
    ASSERT_TRUE(Save("face.png", "the first picture, a long one"));
    EXPECT_EQ(FolderMode(), 0700u) << "made for the user alone";
    EXPECT_EQ(testfiles::ReadText(m_strDir + "res/face.png"), "the first picture, a long one");

    // Widens the folder the first save made, so the 0700 expected below can only come from the
    // second save.
    ASSERT_EQ(chmod((m_strDir + "res").c_str(), 0755), 0);
    // Five bytes over a longer picture: writing in place without truncating would leave the tail
    // of the first one behind.
    ASSERT_TRUE(Save("face.png", "short"));
    EXPECT_EQ(testfiles::ReadText(m_strDir + "res/face.png"), "short") << "nothing left of the first";
    EXPECT_EQ(FolderMode(), 0700u) << "narrowed again";
    EXPECT_EQ(InRes(), std::set<std::string>{"face.png"}) << "no temporary file left";
}

TEST_F(AvatarFileTest, NothingButAPlainFileMayStandWhereThePictureGoes) {
    // One obstacle per case: prepare puts it in place, and expectUntouched checks after the
    // refused save that it is still there unchanged.
    struct Case {
        const char* pszWhat;
        std::function<void()> prepare;
        std::function<void()> expectUntouched;
    };
    const std::string strVictim = m_strDir + "outside/victim.png";
    const auto makeVictim = [&] {
        fs::create_directories(m_strDir + "outside");
        testfiles::WriteText(strVictim, "not to be touched");
    };
    const auto victimUntouched = [&] { EXPECT_EQ(testfiles::ReadText(strVictim), "not to be touched"); };
    const Case kCases[] = {
        {"a link to a file outside",
         [&] {
             makeVictim();
             fs::create_directories(m_strDir + "res");
             fs::create_symlink(strVictim, m_strDir + "res/face.png");
         },
         [&] {
             victimUntouched();
             // The victim's bytes alone would not tell: a save that renamed a new file over the
             // link would spare the victim yet destroy the link.
             EXPECT_EQ(fs::read_symlink(m_strDir + "res/face.png"), strVictim);
             EXPECT_EQ(InRes(), std::set<std::string>{"face.png"});
         }},
        {"a link to nothing yet",
         [&] {
             fs::create_directories(m_strDir + "res");
             fs::create_symlink(m_strDir + "outside.png", m_strDir + "res/face.png");
         },
         [&] {
             // Writing through the dangling link would create its target. symlink_status does not
             // follow links, so anything at all by that name is noticed.
             EXPECT_FALSE(fs::exists(fs::symlink_status(m_strDir + "outside.png")));
             EXPECT_EQ(InRes(), std::set<std::string>{"face.png"});
         }},
        {"a folder by that name", [&] { fs::create_directories(m_strDir + "res/face.png"); },
         [&] {
             EXPECT_TRUE(fs::is_empty(m_strDir + "res/face.png"));
             EXPECT_EQ(InRes(), std::set<std::string>{"face.png"});
         }},
        {"a pipe by that name",
         [&] {
             fs::create_directories(m_strDir + "res");
             // ASSERT_EQ leaves only this lambda when it fails; the loop below still goes on to
             // the save.
             ASSERT_EQ(mkfifo((m_strDir + "res/face.png").c_str(), 0600), 0);
         },
         [&] {
             EXPECT_TRUE(fs::is_fifo(m_strDir + "res/face.png"));
             EXPECT_EQ(InRes(), std::set<std::string>{"face.png"});
         }},
        {"res/ a link to a folder outside",
         [&] {
             makeVictim();
             fs::create_directory_symlink(m_strDir + "outside", m_strDir + "res");
         },
         [&] {
             victimUntouched();
             // InRes() follows the link here, so this lists the outside folder: a temporary file
             // dropped there would show up beside the victim.
             EXPECT_EQ(InRes(), std::set<std::string>{"victim.png"}) << "nothing new outside";
         }},
        {"res/ a plain file", [&] { testfiles::WriteText(m_strDir + "res", "a file"); },
         [&] { EXPECT_EQ(testfiles::ReadText(m_strDir + "res"), "a file"); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        std::error_code ignored;
        // Clears what the previous case left. remove_all deletes a link and not what it points to,
        // so the outside folder needs its own call.
        fs::remove_all(m_strDir + "res", ignored);
        fs::remove_all(m_strDir + "outside", ignored);
        c.prepare();
        EXPECT_FALSE(Save("face.png", "the picture"));
        c.expectUntouched();
    }
}

// Files of the process may not grow past a few bytes while it is set, so a
// write stops half way, as on a full disk; the signal such a write raises is
// ignored for as long.
class SmallFileLimit {
public:
    // The signal is ignored before the limit drops, since SIGXFSZ by default ends the process.
    // With it ignored, a write at the limit fails with EFBIG, which the saving code can report.
    explicit SmallFileLimit(rlim_t nBytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_pOldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_before;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without privileges.
        small.rlim_cur = nBytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // Undone in reverse: the limit goes back up first, so no write can meet the small limit with
    // the old handler in place.
    ~SmallFileLimit() {
        setrlimit(RLIMIT_FSIZE, &m_before);
        signal(SIGXFSZ, m_pOldHandler);
    }
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_before{};
    sighandler_t m_pOldHandler = SIG_DFL;
    bool m_bSet = false;
};

TEST_F(AvatarFileTest, AWriteThatFailsHalfWayLeavesNothingBehind) {
    const std::string strPicture(4096, 'p');
    for (bool bKeptBefore : {false, true}) {
        SCOPED_TRACE(bKeptBefore ? "a picture kept from before" : "no picture yet");
        std::error_code ignored;
        // Each round starts without res/, so the second one keeps only the picture it saves
        // itself.
        fs::remove_all(m_strDir + "res", ignored);
        if (bKeptBefore) {
            ASSERT_TRUE(Save("face.png", "the old one"));
        }
        bool bSaved = true;
        {
            // The limit holds for the whole process, test output sent to a file included, so the
            // block ends before the results are checked. Of the 4096 bytes at most 64 fit in a
            // file.
            SmallFileLimit limit(64);
            ASSERT_TRUE(limit.IsSet());
            bSaved = Save("face.png", strPicture);
        }
        EXPECT_FALSE(bSaved);
        if (bKeptBefore) {
            EXPECT_EQ(testfiles::ReadText(m_strDir + "res/face.png"), "the old one");
            EXPECT_EQ(InRes(), std::set<std::string>{"face.png"}) << "no half picture beside it";
        } else {
            // Holds whether the failed save left an empty res/ or none, as InRes() gives an empty
            // set for both.
            EXPECT_TRUE(InRes().empty()) << "no half picture";
        }
    }
}

}  // namespace
}  // namespace uitest
