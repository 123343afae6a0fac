// The application's resources as the build makes them: the password-protected
// setting.zip, opened with the settings file's password, holding every picture
// at the size the screens lay it out for, the string tables and the warning
// sound; the logo beside it for the logo screen; and nothing at all to read
// with a wrong password.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/Configuration.h"
#include "core/Music.h"
#include "core/Pictures.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/RefPtr.h"
#include "engine/fs/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "support/TestFiles.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;
using engine::Bytes;
using engine::FileUtils;

const char* const kArchive = QT_RESOURCE_DIR "/setting.zip";
const char* const kWarningSound = "media/wraning.wav";

// ---- The pictures and their sizes

struct Picture {
    const char* pszName;
    int nWidth, nHeight;
};

// Every picture the screens name, at one pixel per design point. Nine-slice
// pictures are no larger than the smallest size they are drawn at.
const Picture kPictures[] = {
    {"KT_btm_lock.png", 130, 70},                 // bottom bar, left of the submit button
    {"KT_btm_net_off.png", 64, 64},               // online switch, clear of the team-assistant button
    {"KT_btm_net_on.png", 64, 64},
    {"KT_btm_refresh.png", 130, 70},              // bottom bar, right of the submit button
    {"KT_edit_box.png", 600, 186},                // member card, 196 apart
    {"KT_edit_box_red.png", 36, 36},              // marker of a record waiting on the device
    {"KT_edit_btm.png", 94, 94},                  // drawn at 0.6 on the title bar
    {"KT_edit_f.png", 72, 50},                    // gender toggle, left of the name box
    {"KT_edit_m.png", 72, 50},
    {"KT_lock_icon.png", 28, 28},                 // top left corner of a member cell
    {"KT_main_badge.png", 52, 52},                // waiting count inside the upload button's right end
    {"KT_main_btm_01.png", 440, 270},             // hangs from H - 215, clear of the records button
    {"KT_main_btm_02.png", 440, 270},             // hangs from H - 520, clear of the upload button
    {"KT_main_btm_03.png", 440, 96},              // hangs from H - 835, clear of the team-assistant button
    {"KT_main_btm_04.png", 440, 120},             // hangs from H - 950, clear of the footer
    {"ZMQT_01_f.png", 128, 128},                  // avatars, drawn 128 x 128
    {"ZMQT_01_m.png", 128, 128},
    {"bg_main.png", 640, 1136},                   // nine-slice of the window and scaled to its width
    {"brevanta_banner.png", 630, 138},            // nine-slice, W x 140
    {"btm_on_off_01_off.png", 280, 70},           // near/far switches at W/4 and 3W/4 on the bottom bar
    {"btm_on_off_01_on.png", 280, 70},
    {"button_04.png", 240, 56},                   // dialog buttons side by side; settings bottom bar
    {"class_select.png", 600, 66},                // list items 75 apart
    {"icon-warning.png", 144, 144},               // drawn at half scale over an avatar
    {"input_box_02.png", 60, 36},                 // nine-slice, 220 x 36 and up
    {"last_heard_plate.png", 60, 30},             // nine-slice, as wide as the text and 30 high
    {"login_bg.png", 640, 1136},                  // scaled to the window width
    {"login_btm.png", 280, 60},                   // centred at height 90 of the login panel
    {"login_logo_KT.png", 360, 400},              // hangs from the top of the login screen
    {"login_mark.png", 96, 96},                   // spinner
    {"login_panel.png", 240, 270},                // nine-slice, W x 424
    {"login_title_KT.png", 520, 140},             // stands at height 395, its foot under the panel
    {"media_btn.png", 72, 72},                    // nine-slice, 500 x 80
    {"member_card.png", 96, 96},                  // nine-slice, the member card, 580 wide and up
    {"member_quiet.png", 28, 28},                 // top right corner of a quiet member cell
    {"missing_ack_button.png", 120, 44},          // nine-slice, on the banner
    {"missing_banner.png", 216, 63},              // nine-slice, W x 64: who is gone
    {"missing_banner_calm.png", 216, 63},         // the same once every warning is answered
    {"ms_features_top_bar.png", 96, 48},          // nine-slice, W x 49 and W x 52
    {"ms_named_admin_edit.png", 64, 64},
    {"ms_named_btm.png", 300, 70},                // submit button between the two side buttons
    {"ms_named_edge01.png", 140, 140},            // frame of a 128 avatar, columns 155 apart
    {"ms_named_edge02.png", 140, 140},
    {"ms_named_top_bar.png", 96, 72},             // nine-slice, W x 72 and W x 90
    {"ms_named_top_bar_symbol.png", 40, 40},      // beside the count
    {"ms_named_type_bar01.png", 216, 54},         // nine-slice, 0.96 W x 55
    {"ms_named_type_bar02.png", 216, 54},
    {"ms_rating_default_box_btm.png", 240, 64},
    {"ms_rating_edge2.png", 48, 36},              // nine-slice, 360 x 36
    {"pannel_dialogue.png", 96, 96},              // nine-slice, W x 310 and up
    {"powered_by_VEK_bar.png", 96, 36},           // nine-slice, W x 40
    {"powered_by_vek.png", 200, 26},              // inside the 40-high footer bar
    {"scanner_silent_banner.png", 216, 63},       // nine-slice, W x 64 over the roll-call list
    {"skid_select_box_off.png", 36, 36},          // keep-password box and its check mark
    {"skid_select_box_on.png", 36, 36},
    {"tag_not_heard.png", 28, 28},                // top right corner of a member cell; absent header
    {"target_panel_select_bar01.png", 420, 54},   // date drop-down
    {"target_top_bar.png", 600, 64},              // record head; the location bar hangs 65 below its top
    {"top_back.png", 56, 56},                     // on the 72-high title bar
    {"top_bar.png", 96, 72},                      // nine-slice, W x 72
    {"top_bar_low_04.png", 600, 50},              // record foot, within 125 with the head
    {"trick_box_03_off.png", 40, 40},             // in-use toggle, left of the device id
    {"trick_box_03_on.png", 40, 40},
    {"vek_Logo.png", 420, 180},                   // logo screen, unscaled in a 640-wide window
};

// ---- Text on pictures

struct Rgb {
    int r, g, b;
};
const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// Where a screen writes on a picture, as a pixel of the picture, and in which colour.
struct TextSpot {
    const char* pszName;
    int x, y;
    Rgb text;
};

const TextSpot kTextSpots[] = {
    {"top_bar.png", 48, 36, kWhite},                // titles
    {"ms_features_top_bar.png", 48, 24, kWhite},    // group and school names
    {"ms_named_top_bar.png", 48, 36, kBlack},       // counts, date, time, level time
    {"ms_named_type_bar01.png", 108, 27, kWhite},   // section title from x 80
    {"ms_named_type_bar01.png", 200, 27, kWhite},   // section count at the right end
    {"ms_named_type_bar02.png", 108, 27, kWhite},
    {"ms_named_type_bar02.png", 200, 27, kWhite},
    {"pannel_dialogue.png", 48, 48, kWhite},        // alert title and message
    {"input_box_02.png", 30, 18, kBlack},           // typed text
    {"input_box_02.png", 30, 18, kWhite},           // hints on member cards
    {"ms_rating_edge2.png", 24, 18, kBlack},        // login fields
    {"login_panel.png", 120, 50, kWhite},           // panel title
    {"login_panel.png", 120, 200, kBlack},          // keep-password label (dark brown)
    {"login_btm.png", 140, 30, kBlack},
    {"button_04.png", 120, 28, kBlack},
    {"media_btn.png", 36, 36, kBlack},
    {"scanner_silent_banner.png", 120, 31, kBlack}, // the silent scanner's message from x 66
    {"member_card.png", 48, 48, kBlack},            // the member card's texts
    {"missing_banner.png", 120, 31, kWhite},        // names of lost members from x 66
    {"missing_banner.png", 120, 31, kBlack},        // and those answered, in ink
    {"missing_banner_calm.png", 120, 31, kBlack},
    {"missing_ack_button.png", 60, 22, kBlack},     // its label
    {"KT_main_badge.png", 26, 26, kWhite},          // the waiting count
    {"KT_main_btm_01.png", 220, 135, kBlack},
    {"KT_main_btm_02.png", 220, 135, kBlack},
    {"KT_main_btm_03.png", 220, 48, kBlack},
    {"KT_main_btm_04.png", 220, 60, kBlack},
    {"btm_on_off_01_on.png", 140, 35, kBlack},
    {"btm_on_off_01_off.png", 140, 35, kWhite},
    {"class_select.png", 300, 33, kBlack},
    {"target_top_bar.png", 300, 32, kBlack},        // handler, time, result; member count
    {"top_bar_low_04.png", 100, 25, kWhite},        // location
    {"target_panel_select_bar01.png", 210, 27, kBlack},
    {"KT_edit_box.png", 120, 50, kBlack},           // device id
    {"KT_edit_box.png", 480, 165, kWhite},          // beacon code
    {"powered_by_VEK_bar.png", 48, 24, kBlack},     // version
    {"bg_main.png", 320, 568, kBlack},              // hints and labels on the bare background
};

// WCAG relative luminance of an sRGB colour.
double Luminance(Rgb c) {
    auto linear = [](int n) {
        const double v = n / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(Rgb a, Rgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// ---- The warning sound

struct Pcm {
    int nFormat = 0, nChannels = 0, nRate = 0, nBits = 0;
    std::vector<int16_t> vecSamples;
};

uint32_t LittleEndian(const Bytes& bytes, size_t nAt, int nBytes) {
    uint32_t nValue = 0;
    for (int i = nBytes - 1; i >= 0; --i) nValue = (nValue << 8) | bytes[nAt + static_cast<size_t>(i)];
    return nValue;
}

// The format and 16-bit samples of a RIFF WAVE file; none when it is not one.
std::optional<Pcm> ReadWav(const Bytes& bytes) {
    auto tagAt = [&](size_t nAt) { return std::string(bytes.begin() + long(nAt), bytes.begin() + long(nAt) + 4); };
    if (bytes.size() < 12 || tagAt(0) != "RIFF" || tagAt(8) != "WAVE") return std::nullopt;
    Pcm pcm;
    bool bFormat = false, bData = false;
    for (size_t nAt = 12; nAt + 8 <= bytes.size();) {
        const size_t nSize = LittleEndian(bytes, nAt + 4, 4), nBody = nAt + 8;
        if (nBody + nSize > bytes.size()) return std::nullopt;
        if (tagAt(nAt) == "fmt " && nSize >= 16) {
            pcm.nFormat = int(LittleEndian(bytes, nBody, 2));
            pcm.nChannels = int(LittleEndian(bytes, nBody + 2, 2));
            pcm.nRate = int(LittleEndian(bytes, nBody + 4, 4));
            pcm.nBits = int(LittleEndian(bytes, nBody + 14, 2));
            bFormat = true;
        } else if (tagAt(nAt) == "data") {
            for (size_t i = 0; i + 1 < nSize; i += 2)
                pcm.vecSamples.push_back(static_cast<int16_t>(LittleEndian(bytes, nBody + i, 2)));
            bData = true;
        }
        nAt = nBody + nSize + (nSize & 1);  // chunks are padded to even sizes
    }
    if (!bFormat || !bData) return std::nullopt;
    return pcm;
}

// ---- Picture names in the application's sources

// The string literals of a C++ source, comments skipped.
std::vector<std::string> StringLiterals(const std::string& s) {
    std::vector<std::string> vecLiterals;
    size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i != std::string::npos) i += 2;
        } else if (s[i] == '"' && i > 0 && s[i - 1] == 'R') {
            const size_t nOpen = s.find('(', i);
            if (nOpen == std::string::npos) break;
            const std::string strClose = ")" + s.substr(i + 1, nOpen - i - 1) + "\"";
            const size_t nClose = s.find(strClose, nOpen);
            if (nClose == std::string::npos) break;
            vecLiterals.push_back(s.substr(nOpen + 1, nClose - nOpen - 1));
            i = nClose + strClose.size();
        } else if (s[i] == '"' || (s[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
            const char cQuote = s[i];
            std::string strText;
            for (++i; i < s.size() && s[i] != cQuote && s[i] != '\n'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()) strText += s[i++];
                strText += s[i];
            }
            if (cQuote == '"') vecLiterals.push_back(strText);
            ++i;
        } else {
            ++i;
        }
    }
    return vecLiterals;
}

// Pictures are named by bare file names; a path, a URL or a format is not a
// name the archive answers, so only bare names count.
std::vector<std::string> PictureNamesIn(const std::string& strSource) {
    static const std::regex kPictureName(R"([A-Za-z0-9_-]+\.png)");
    std::vector<std::string> vecNames;
    for (const std::string& strLiteral : StringLiterals(strSource))
        if (std::regex_match(strLiteral, kPictureName)) vecNames.push_back(strLiteral);
    return vecNames;
}

struct PictureUse {
    std::string strName, strFile;
};

std::vector<PictureUse> PicturesNamedUnder(const fs::path& root) {
    std::vector<PictureUse> vecUses;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
        for (const std::string& strName : PictureNamesIn(testfiles::ReadText(path.string())))
            vecUses.push_back({strName, path.lexically_relative(root).generic_string()});
    }
    return vecUses;
}

// ---- The fixture: the archive registered as start-up registers it

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Configuration::Share()->LoadFile(QT_PROJECT_DIR "/config/settings.json"));
        m_strPassword = Configuration::Share()->GetString("archive_password");
        ASSERT_FALSE(m_strPassword.empty());
        // The build's resource root holds the archive and Data/ only, so
        // whatever is found below comes out of the archive.
        FileUtils::instance().setResourceRoot(QT_RESOURCE_DIR "/");
        // An empty writable directory, where no downloaded picture can stand in.
        m_writable = fs::temp_directory_path() / ("qortravel-resources-" + std::to_string(getpid()));
        fs::remove_all(m_writable);
        FileUtils::instance().setWritablePath(m_writable.string() + "/");
        engine::AudioPlayer::install(nullptr);
        SetMediaPath("media");
    }
    void TearDown() override {
        ResetMusicState();
        engine::AudioPlayer::install(nullptr);
        engine::TextureCache::instance().removeAll();
        FileUtils::instance().reset();
        Configuration::Destroy();
        fs::remove_all(m_writable);
    }

    static std::optional<Bytes> Entry(const std::string& strName) {
        return FileUtils::instance().getDataFromFile(strName);
    }
    // The warning sound as the archive holds it; none when it cannot be read.
    std::optional<Pcm> WarningSound() const {
        if (!FileUtils::instance().addArchive(kArchive, m_strPassword)) return std::nullopt;
        const std::optional<Bytes> wav = Entry(kWarningSound);
        return wav ? ReadWav(*wav) : std::nullopt;
    }
    static std::vector<std::string> StringTableSources() {
        std::vector<std::string> vecTables;
        const fs::path dir = QT_PROJECT_DIR "/assets/strings";
        if (fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().extension() == ".txt") vecTables.push_back(entry.path().string());
        return vecTables;
    }

    std::string m_strPassword;
    fs::path m_writable;
};

TEST_F(ResourcesTest, EveryPictureIsInTheArchiveAtItsSize) {
    ASSERT_TRUE(FileUtils::instance().addArchive(kArchive, m_strPassword));
    for (const Picture& picture : kPictures) {
        const std::optional<Bytes> png = Entry(picture.pszName);
        ASSERT_TRUE(png) << picture.pszName;
        const engine::RefPtr<engine::Texture> texture(engine::Texture::createFromEncoded(*png));
        ASSERT_TRUE(texture) << picture.pszName << " does not decode";
        EXPECT_EQ(texture->width(), picture.nWidth) << picture.pszName;
        EXPECT_EQ(texture->height(), picture.nHeight) << picture.pszName;
    }
}

TEST_F(ResourcesTest, ThePictureSourcesAreTheTable) {
    std::set<std::string> setSources, setTable;
    for (const auto& entry : fs::directory_iterator(QT_PROJECT_DIR "/assets/pictures"))
        if (entry.path().extension() == ".svg") setSources.insert(entry.path().stem().string() + ".png");
    for (const Picture& picture : kPictures) setTable.insert(picture.pszName);
    EXPECT_EQ(setSources, setTable);
    EXPECT_EQ(setTable.size(), 64u);
}

TEST_F(ResourcesTest, TextOnAPictureStandsOutFromIt) {
    ASSERT_TRUE(FileUtils::instance().addArchive(kArchive, m_strPassword));
    for (const TextSpot& spot : kTextSpots) {
        const std::optional<Bytes> png = Entry(spot.pszName);
        ASSERT_TRUE(png) << spot.pszName;
        const engine::RefPtr<engine::Texture> texture(engine::Texture::createFromEncoded(*png));
        ASSERT_TRUE(texture) << spot.pszName;
        ASSERT_LT(spot.x, texture->width());
        ASSERT_LT(spot.y, texture->height());
        const size_t nAt = (size_t(spot.y) * size_t(texture->width()) + size_t(spot.x)) * 4;
        const std::vector<uint8_t>& rgba = texture->pixels();
        EXPECT_EQ(rgba[nAt + 3], 255) << spot.pszName << ": text needs an opaque ground";
        const Rgb ground{rgba[nAt], rgba[nAt + 1], rgba[nAt + 2]};
        // 3:1 is the least for text of 18 points and more; every label here is.
        EXPECT_GE(Contrast(ground, spot.text), 3.0)
            << (spot.text.r ? "white" : "black") << " text on " << spot.pszName << " at (" << spot.x << ", "
            << spot.y << ")";
    }
}

TEST_F(ResourcesTest, TheWarningSoundLoopsWithoutAClick) {
    const std::optional<Pcm> pcm = WarningSound();
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->nFormat, 1);  // PCM
    EXPECT_EQ(pcm->nBits, 16);
    EXPECT_EQ(pcm->nChannels, 1);
    ASSERT_GT(pcm->nRate, 0);
    const double dSeconds = double(pcm->vecSamples.size()) / pcm->nRate;
    EXPECT_GE(dSeconds, 0.5);
    EXPECT_LE(dSeconds, 2.0);

    const std::vector<int16_t>& s = pcm->vecSamples;
    ASSERT_FALSE(s.empty());
    // Both ends meet at silence, so the loop closes without a step.
    EXPECT_LE(std::abs(s.front()), 330);
    EXPECT_LE(std::abs(s.back()), 330);
    double dSum = 0;
    int nPeak = 0;
    for (int16_t n : s) {
        dSum += n;
        nPeak = std::max(nPeak, std::abs(int(n)));
    }
    EXPECT_LE(std::abs(dSum / double(s.size())), 33.0);  // no offset to thump when it starts or stops
    EXPECT_GE(nPeak, 16384);                              // an alarm, not a whisper
}

// A teacher may hear it for minutes: short beeps, then a pause longer than
// them, rather than an unbroken tone. Read in 10 ms windows.
TEST_F(ResourcesTest, TheWarningSoundIsAFewShortBeepsAndThenALongerPause) {
    const std::optional<Pcm> pcm = WarningSound();
    ASSERT_TRUE(pcm);
    const size_t nWindow = static_cast<size_t>(pcm->nRate / 100);
    std::vector<std::pair<size_t, size_t>> vecBeeps;  // [first, last] sounding window
    for (size_t nStart = 0, nIndex = 0; nStart < pcm->vecSamples.size(); nStart += nWindow, ++nIndex) {
        const size_t nEnd = std::min(nStart + nWindow, pcm->vecSamples.size());
        const bool bSounds = std::any_of(pcm->vecSamples.begin() + long(nStart), pcm->vecSamples.begin() + long(nEnd),
                                         [](int16_t n) { return std::abs(int(n)) > 1000; });
        if (!bSounds) continue;
        if (!vecBeeps.empty() && vecBeeps.back().second + 1 == nIndex)
            vecBeeps.back().second = nIndex;
        else
            vecBeeps.push_back({nIndex, nIndex});
    }
    const size_t nWindows = (pcm->vecSamples.size() + nWindow - 1) / nWindow;
    ASSERT_GE(vecBeeps.size(), 2u) << "beeps, not one tone";
    EXPECT_LE(vecBeeps.size(), 5u);
    for (const auto& [nFirst, nLast] : vecBeeps) EXPECT_LE(nLast - nFirst + 1, 25u) << "a beep is short";
    const size_t nBurst = vecBeeps.back().second - vecBeeps.front().first + 1;
    const size_t nPause = nWindows - 1 - vecBeeps.back().second + vecBeeps.front().first;
    EXPECT_GT(nPause, nBurst) << "the pause is longer than the beeps";
    EXPECT_GE(nPause, 100u) << "at least a second of quiet each loop";
}

TEST_F(ResourcesTest, TheWarningSoundPlaysFromTheArchive) {
    ASSERT_TRUE(FileUtils::instance().addArchive(kArchive, m_strPassword));
    PlayMusic("wraning.wav", true, true, true);
    EXPECT_TRUE(IsPlayingMusic());
    EXPECT_NE(GetMusicId(), engine::kInvalidAudioId);
}

TEST_F(ResourcesTest, TheStringTablesSitAtTheRoot) {
    ASSERT_TRUE(FileUtils::instance().addArchive(kArchive, m_strPassword));
    for (const std::string& strSource : StringTableSources()) {
        const std::string strName = fs::path(strSource).filename().string();
        const std::optional<Bytes> table = Entry(strName);
        ASSERT_TRUE(table) << strName;
        EXPECT_EQ(std::string(table->begin(), table->end()), testfiles::ReadText(strSource)) << strName;
    }
}

TEST_F(ResourcesTest, TheLogoLiesBesideTheArchiveForTheLogoScreen) {
    EXPECT_TRUE(FileUtils::fileExistsOnDisk(QT_RESOURCE_DIR "/Data/vek_Logo.png"));
    EXPECT_EQ(CreateSpriteA("vek_Logo.png"), nullptr);  // not without its search path
    FileUtils::instance().addSearchPath("Data");
    engine::Sprite* pLogo = CreateSpriteA("vek_Logo.png");
    ASSERT_NE(pLogo, nullptr);
    EXPECT_EQ(pLogo->contentSize(), engine::Size(420, 180));
}

TEST_F(ResourcesTest, WithAWrongPasswordNothingReads) {
    ASSERT_TRUE(FileUtils::instance().addArchive(kArchive, m_strPassword + "x"));
    for (const Picture& picture : kPictures) EXPECT_FALSE(Entry(picture.pszName)) << picture.pszName;
    for (const std::string& strSource : StringTableSources())
        EXPECT_FALSE(Entry(fs::path(strSource).filename().string())) << strSource;
    EXPECT_FALSE(Entry(kWarningSound));

    // No picture and no sound, and nothing breaks.
    EXPECT_EQ(CreateSpriteA("pannel_dialogue.png"), nullptr);
    EXPECT_EQ(Create9Box("top_bar.png", 640, 72), nullptr);
    PlayMusic("wraning.wav", true, true, true);
    EXPECT_FALSE(IsPlayingMusic());
    EXPECT_EQ(GetMusicId(), engine::kInvalidAudioId);
}

TEST_F(ResourcesTest, EveryPictureTheSourcesNameIsInTheArchive) {
    ASSERT_TRUE(FileUtils::instance().addArchive(kArchive, m_strPassword));
    const std::vector<PictureUse> vecUses = PicturesNamedUnder(QT_PROJECT_DIR "/Classes");
    EXPECT_FALSE(vecUses.empty());  // the dialogs name theirs already
    for (const PictureUse& use : vecUses) EXPECT_TRUE(Entry(use.strName)) << use.strName << " named in " << use.strFile;
}

TEST(ResourceSourceScan, FindsBareNamesInCodeOnly) {
    const std::string strSource = R"src(
        // "in_a_comment.png"
        /* "in_a_block.png" */
        auto a = CreateSpriteA("top_bar.png");  // 'x'
        auto b = "http://host/face.png", c = "res/face.png", d = "ZMQT_%02d.png";
        auto e = R"raw("raw_name.png")raw"; int n = 1'000; auto f = 'q';
        auto g = "escaped \" quote.png";
    )src";
    EXPECT_EQ(PictureNamesIn(strSource), std::vector<std::string>{"top_bar.png"});
}

}  // namespace
}  // namespace uitest
