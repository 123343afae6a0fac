/*
 * Checks how a file name is resolved against zip archives, search paths, resolution directories
 * and the disk, and where the writable directory is placed. Each test builds its files and
 * archives under a temporary resource root, registers what it needs with FileUtils, then looks
 * names up by content, resolved key or full path. FileUtils is one instance shared by the whole
 * process, so the fixture resets it around each test. Archives have to be written before they are
 * added.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>
#include "ZipWriter.h"
#include "engine/fs/FileUtils.h"
#include "engine/fs/ResourceArchive.h"

namespace {

using engine::Bytes;
using engine::FileUtils;
namespace fs = std::filesystem;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Sets up a fresh resource root for each test. The reset before the test drops what earlier code
// left in the shared instance, and the one after it comes before the directory is deleted, so no
// registration outlives its files.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fileutils-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so pattern holds the real directory name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern + "/";
        files.reset();
        files.setResourceRoot(m_root);
    }

    void TearDown() override {
        files.reset();
        fs::remove_all(m_root);
    }

    void writeFile(const std::string& relative, const std::string& text) {
        fs::create_directories(fs::path(m_root + relative).parent_path());
        // A failed assertion in a helper leaves only the helper; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(FileUtils::writeFileOnDisk(m_root + relative, bytesOf(text)));
    }

    void writeZip(const std::string& relative, const std::vector<tools::ZipEntry>& entries,
                  const std::string& password = "") {
        fs::create_directories(fs::path(m_root + relative).parent_path());
        // writeZipArchive returns the error text, which is empty on success.
        ASSERT_EQ(tools::writeZipArchive(m_root + relative, entries, password), "");
    }

    void writeZip(const std::string& relative, const std::string& entry, const std::string& text,
                  const std::string& password = "") {
        writeZip(relative, {{entry, bytesOf(text)}}, password);
    }

    std::string text(const std::string& name) { return files.getStringFromFile(name).value_or("<missing>"); }

    FileUtils& files = FileUtils::instance();
    std::string m_root;
};

TEST_F(FileUtilsTest, TheWritableDirectoryIsMadeForTheUserAloneWhateverTheUmask) {
    // With the umask at 0 nothing is masked out, so owner-only rights must come from the mode the
    // code itself asks for. The umask belongs to the whole process and is put back before any
    // check can fail.
    const mode_t previous = umask(0);
    files.setWritablePath(m_root + "data/app");
    umask(previous);
    EXPECT_EQ(files.writablePath(), m_root + "data/app/");
    EXPECT_EQ(fs::status(m_root + "data/app").permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_directory(m_root + "data")) << "its parents are made as usual";
}

TEST_F(FileUtilsTest, ArchiveEntryIsPreferredToTheSameFileOnDisk) {
    writeFile("logo.png", "disk");
    writeZip("res.zip", "logo.png", "archive", "pw");
    ASSERT_TRUE(files.addArchive("res.zip", "pw"));

    EXPECT_EQ(text("logo.png"), "archive");
    EXPECT_EQ(files.resolvedKey("logo.png"), "res.zip!logo.png");
    // The winning entry lies in an archive and has no path on disk, so the full path is empty
    // although logo.png is also there as a file.
    EXPECT_EQ(files.fullPathForFilename("logo.png"), "");
}

TEST_F(FileUtilsTest, NewestRegistrationWinsForTheSameEntry) {
    writeZip("a.zip", "x.txt", "from a");
    writeZip("b.zip", "x.txt", "from b");
    ASSERT_TRUE(files.addArchive("a.zip", ""));
    ASSERT_TRUE(files.addArchive("b.zip", ""));
    EXPECT_EQ(text("x.txt"), "from b");

    // Adding a registered name again makes it the newest instead of adding a second copy: the
    // count stays 2 and a.zip now wins.
    ASSERT_TRUE(files.addArchive("a.zip", ""));
    EXPECT_EQ(files.archiveCount(), 2u);
    EXPECT_EQ(text("x.txt"), "from a");
}

TEST_F(FileUtilsTest, EntryBelowASearchPathIsFoundByItsShortName) {
    writeZip("res.zip", "Data/TC/x.png", "tc");
    ASSERT_TRUE(files.addArchive("res.zip", ""));
    EXPECT_FALSE(files.isFileExist("x.png"));

    files.addSearchPath("Data/TC");
    EXPECT_EQ(text("x.png"), "tc");
    EXPECT_EQ(files.resolvedKey("x.png"), "res.zip!Data/TC/x.png");
}

TEST_F(FileUtilsTest, ArchiveEntryNamesAreCaseSensitive) {
    writeZip("res.zip", "Logo.png", "logo");
    ASSERT_TRUE(files.addArchive("res.zip", ""));
    EXPECT_TRUE(files.isFileExist("Logo.png"));
    EXPECT_FALSE(files.isFileExist("logo.png"));
}

TEST_F(FileUtilsTest, ResolutionDirectoryComesBeforeThePlainOne) {
    writeZip("res.zip", {{"hd/x.png", bytesOf("hd")}, {"x.png", bytesOf("plain")}, {"y.png", bytesOf("y")}});
    ASSERT_TRUE(files.addArchive("res.zip", ""));
    files.setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(text("x.png"), "hd");
    // There is no hd/y.png, so the lookup falls back to the plain name.
    EXPECT_EQ(text("y.png"), "y");
}

TEST_F(FileUtilsTest, WrongPasswordYieldsNoData) {
    writeZip("res.zip", "x.txt", std::string(4096, 'q'), "secret");
    // Adding does not check the password; a wrong one shows only when an entry is read. Adding the
    // archive again with the right password replaces the old registration.
    ASSERT_TRUE(files.addArchive("res.zip", "wrong"));
    EXPECT_FALSE(files.getDataFromFile("x.txt").has_value());

    ASSERT_TRUE(files.addArchive("res.zip", "secret"));
    EXPECT_EQ(text("x.txt"), std::string(4096, 'q'));
}

TEST_F(FileUtilsTest, EmptyEncryptedEntryReadsAsEmptyData) {
    writeZip("res.zip", "empty.txt", "", "secret");
    ASSERT_TRUE(files.addArchive("res.zip", "secret"));
    // The optional is checked directly to tell an entry without bytes from a read that failed.
    const auto data = files.getDataFromFile("empty.txt");
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->empty());
}

TEST_F(FileUtilsTest, FileThatIsNotAZipIsNotRegistered) {
    writeFile("plain.zip", "this is not an archive at all");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(files.addArchive("plain.zip", ""));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("plain.zip"), std::string::npos) << "a broken one is told";
    EXPECT_EQ(files.archiveCount(), 0u);
}

TEST_F(FileUtilsTest, MissingArchiveIsNotRegistered) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(files.addArchive("missing.zip", ""));
    EXPECT_FALSE(files.addArchive(m_root + "missing.zip", ""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an archive that is simply not there is no fault";
    EXPECT_EQ(files.archiveCount(), 0u);
}

TEST_F(FileUtilsTest, ArchiveIsNeverLoadedFromInsideAnotherArchive) {
    writeZip("build/inner.zip", "x.txt", "inner");
    const auto inner = FileUtils::readFileOnDisk(m_root + "build/inner.zip");
    ASSERT_TRUE(inner.has_value());
    // The inner archive is stored both at the top and under the search path, so either way of
    // looking into outer.zip would find it. On disk it exists only under build, which is not
    // searched.
    writeZip("outer.zip", {{"inner.zip", *inner}, {"Data/inner.zip", *inner}});
    ASSERT_TRUE(files.addArchive("outer.zip", ""));
    files.addSearchPath("Data");

    EXPECT_FALSE(files.addArchive("inner.zip", ""));
    EXPECT_EQ(files.archiveCount(), 1u);
}

TEST_F(FileUtilsTest, ArchiveFoundThroughSearchPathOrAbsolutePath) {
    writeZip("Data/res.zip", "x.txt", "x");
    files.addSearchPath("Data");
    EXPECT_TRUE(files.addArchive("res.zip", ""));
    // The same file under another name counts as another archive, since registrations are told
    // apart by the name given.
    EXPECT_TRUE(files.addArchive(m_root + "Data/res.zip", ""));
    EXPECT_EQ(files.archiveCount(), 2u);
}

TEST_F(FileUtilsTest, RemovedArchiveNoLongerProvidesEntries) {
    writeZip("res.zip", "x.txt", "x");
    ASSERT_TRUE(files.addArchive("res.zip", ""));
    files.removeArchive("res.zip");
    EXPECT_EQ(files.archiveCount(), 0u);
    EXPECT_FALSE(files.isFileExist("x.txt"));
    EXPECT_EQ(files.resolvedKey("x.txt"), "");
}

TEST_F(FileUtilsTest, DirectoryEntriesAreNotFiles) {
    writeZip("res.zip", {{"dir/", {}}, {"dir/x.txt", bytesOf("x")}});
    ASSERT_TRUE(files.addArchive("res.zip", ""));
    EXPECT_FALSE(files.isFileExist("dir/"));
    EXPECT_TRUE(files.isFileExist("dir/x.txt"));
}

TEST_F(FileUtilsTest, EntryDeclaredLargerThanTheCapIsNotRead) {
    // One byte over the cap, the smallest size that must be refused.
    const Bytes huge(engine::ResourceArchive::kMaxEntrySize + 1, 0);
    writeZip("res.zip", {{"huge.bin", huge}, {"small.txt", bytesOf("small")}});
    ASSERT_TRUE(files.addArchive("res.zip", ""));
    EXPECT_FALSE(files.getDataFromFile("huge.bin").has_value());
    // The refused entry leaves the others in its archive readable.
    EXPECT_EQ(text("small.txt"), "small");
}

TEST_F(FileUtilsTest, SearchPathsAreNormalizedToATrailingSlash) {
    files.addSearchPath("Data/SC");
    files.addSearchPath("Data/SC/");
    // Both spellings end up as one entry, after the empty path that stands for the root.
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{"", "Data/SC/"}));

    files.removeSearchPath("Data/SC/");
    // Removing the root entry has no effect; it stays in the list.
    files.removeSearchPath("");
    EXPECT_EQ(files.searchPaths(), std::vector<std::string>{""});
}

TEST_F(FileUtilsTest, DiskLookupTriesTheRootFirstThenSearchPaths) {
    writeFile("a.txt", "root");
    writeFile("Data/TC/a.txt", "tc");
    writeFile("Data/TC/b.txt", "tc b");
    files.addSearchPath("Data/TC");
    EXPECT_EQ(text("a.txt"), "root");
    EXPECT_EQ(files.fullPathForFilename("b.txt"), m_root + "Data/TC/b.txt");
}

TEST_F(FileUtilsTest, AbsoluteSearchPathIsUsedAsItIs) {
    writeFile("elsewhere/c.txt", "c");
    // Nothing is written under this root, so c.txt can be found only through the absolute search
    // path.
    files.setResourceRoot(m_root + "unused");
    files.addSearchPath(m_root + "elsewhere");
    EXPECT_EQ(files.fullPathForFilename("c.txt"), m_root + "elsewhere/c.txt");
}

TEST_F(FileUtilsTest, AbsoluteNameSkipsArchives) {
    writeFile("x.txt", "disk");
    // The entry bears the absolute path as its name, so it would match if archives were asked for
    // absolute names.
    writeZip("res.zip", m_root + "x.txt", "archive");
    ASSERT_TRUE(files.addArchive("res.zip", ""));
    EXPECT_EQ(text(m_root + "x.txt"), "disk");
    EXPECT_EQ(files.resolvedKey(m_root + "x.txt"), m_root + "x.txt");
}

TEST_F(FileUtilsTest, WritablePathEndsWithSlashAndExists) {
    files.setWritablePath(m_root + "save/games");
    EXPECT_EQ(files.writablePath(), m_root + "save/games/");
    EXPECT_TRUE(FileUtils::isDirectoryOnDisk(m_root + "save/games"));
}

TEST_F(FileUtilsTest, DefaultWritablePathFollowsXdgDataHome) {
    const char* previous = getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv.
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", (m_root + "xdg").c_str(), 1);
    // The reset makes the default path be worked out anew, from the variable just set.
    files.reset();
    EXPECT_EQ(files.writablePath(), m_root + "xdg/qortravel/");
    EXPECT_TRUE(FileUtils::isDirectoryOnDisk(m_root + "xdg/qortravel"));
    if (previous) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

}  // namespace
