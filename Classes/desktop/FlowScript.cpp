/*
 * Turns the text of a flow into a checked list of steps, or into one message that says where and
 * why it was refused. Load reads the file and passes its text to Parse, which gives each line to
 * ParseLine: the line is trimmed, split into words, and a LineReader fills one FlowStep from them.
 * Once all lines have been read, CheckOrder looks at the steps as a sequence. The first fault ends
 * the reading: helpers put a bare message in strError, and the flow's name and line are put in
 * front of it once, by Parse for a line or by CheckOrder for the order.
 */
#include "desktop/FlowScript.h"

#include <json/json.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/JsonUtil.h"

namespace {

// One word of a line: a bare word, or a text in double quotes with its
// escapes undone. nEnd is where it ends in the line.
struct Word {
    std::string str;
    // Keeps a text apart from a keyword of the same spelling: tap "key" taps the text key, while
    // tap key KEY looks for a string-table key.
    bool bQuoted = false;
    // One past the word's last character, a closing quote included. It cannot be worked out from
    // str, since "a\"b" takes 6 characters in the line but only 3 in str.
    size_t nEnd = 0;
};

// The carriage return counts as a blank because Load reads in binary and Parse cuts lines at the
// newline only, so a file with CRLF line ends leaves one on every line.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Expects nPos on the opening quote and leaves it just past the closing one, where SplitWords goes
// on. An empty text "" is accepted.
bool ReadQuoted(const std::string& strLine, size_t& nPos, Word& word, std::string& strError) {
    for (++nPos; nPos < strLine.size(); ++nPos) {
        const char c = strLine[nPos];
        if (c == '"') {
            word.nEnd = ++nPos;
            // Without this check "a"b would quietly become two words, the text a and the bare word
            // b.
            if (nPos < strLine.size() && !IsBlank(strLine[nPos])) {
                strError = "a quoted text must be followed by a blank";
                return false;
            }
            return true;
        }
        if (c == '\\') {
            // A backslash as the last character of the line gives '\0' here and so gets the same
            // message as an unknown escape.
            const char next = nPos + 1 < strLine.size() ? strLine[nPos + 1] : '\0';
            if (next != '"' && next != '\\') {
                strError = "only \\\" and \\\\ may follow a backslash in a quoted text";
                return false;
            }
            // Steps over the escaped character, so that an escaped quote is not taken for the
            // closing one on the next round.
            ++nPos;
            word.str += next;
            continue;
        }
        word.str += c;
    }
    strError = "a quoted text is not closed";
    return false;
}

// The first word alone decides how the rest is read: a fault's JSON and a
// setting's value are taken as written, not as words.
size_t WordsToSplit(const std::string& strLine) {
    const std::string strFirst = strLine.substr(0, strLine.find_first_of(" \t"));
    if (strFirst == "fault") return 1;
    if (strFirst == "setting") return 2;
    return std::string::npos;
}

// Needs vecWords empty on entry, since its size is measured against the limit. A line with fewer
// words than the limit is no error here: setting without a key gives one word, and ReadSetting
// refuses it by the count.
bool SplitWords(const std::string& strLine, std::vector<Word>& vecWords, std::string& strError) {
    const size_t nMost = WordsToSplit(strLine);
    size_t nPos = 0;
    while (vecWords.size() < nMost) {
        while (nPos < strLine.size() && IsBlank(strLine[nPos])) ++nPos;
        if (nPos >= strLine.size()) return true;
        Word word;
        if (strLine[nPos] == '"') {
            word.bQuoted = true;
            if (!ReadQuoted(strLine, nPos, word, strError)) return false;
        } else {
            while (nPos < strLine.size() && !IsBlank(strLine[nPos])) word.str += strLine[nPos++];
            word.nEnd = nPos;
        }
        vecWords.push_back(word);
    }
    return true;
}

// For a text of blanks only, nStart runs to the end, the second loop does nothing and the result
// is empty.
std::string Trimmed(const std::string& strText) {
    size_t nStart = 0, nEnd = strText.size();
    while (nStart < nEnd && IsBlank(strText[nStart])) ++nStart;
    while (nEnd > nStart && IsBlank(strText[nEnd - 1])) --nEnd;
    return strText.substr(nStart, nEnd - nStart);
}

// Accepts a number only if it fills the whole word.
bool ReadNumber(const Word& word, double& fValue) {
    if (word.bQuoted || word.str.empty()) return false;
    char* pEnd = nullptr;
    fValue = std::strtod(word.str.c_str(), &pEnd);
    // 5s is refused because strtod stops at the s, and abc because it stops at the start. The
    // words inf and nan do convert, so isfinite has to turn them away.
    return *pEnd == '\0' && std::isfinite(fValue);
}

// Zero is allowed; only negative times are refused.
bool ReadSeconds(const Word& word, double& fValue) { return ReadNumber(word, fValue) && fValue >= 0; }

// Tests the value and not the spelling, so 3.0 and 1e3 pass as 3 and 1000 while 2.5 and -1 do not.
// The upper limit of 1e9 keeps the cast within a 32-bit int. On failure nValue is left as it was.
bool ReadWhole(const Word& word, int& nValue) {
    double fValue = 0;
    if (!ReadNumber(word, fValue) || fValue < 0 || fValue != std::floor(fValue) || fValue > 1e9) return false;
    nValue = static_cast<int>(fValue);
    return true;
}

bool IsPlainName(const std::string& strName) {
    if (strName.empty()) return false;
    // isalnum is undefined for a negative value, which a plain char can hold for bytes above 127,
    // hence the cast.
    for (char c : strName)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

// The result tells whether the word was understood, bOn which of the two it was; on a false result
// bOn means nothing.
bool ReadOnOff(const Word& word, bool& bOn) {
    if (word.bQuoted) return false;
    bOn = word.str == "on";
    return word.str == "on" || word.str == "off";
}

// 1/12/13 becomes the tags 1, 12 and 13. An empty part, as in 1//13 or /12, fails in ReadNumber.
// Unlike ReadWhole this lets negative numbers through.
bool ReadTags(const std::string& strPath, std::vector<int>& vecTags) {
    std::stringstream parts(strPath);
    std::string strPart;
    while (std::getline(parts, strPart, '/')) {
        Word word;
        word.str = strPart;
        double fValue = 0;
        if (!ReadNumber(word, fValue) || fValue != std::floor(fValue) || std::fabs(fValue) > 1e9) return false;
        vecTags.push_back(static_cast<int>(fValue));
    }
    // getline gives no empty part after a final slash, so 1/12/ would pass as 1/12 without the
    // second test. The first test comes first because back() must not be called on an empty
    // string.
    return !vecTags.empty() && strPath.back() != '/';
}

// The message in ReadExpect spells out the same names, so a change here needs one there too.
const char* const kScreens[] = {"LoginScene", "MainScene", "GroupScene", "RollCallScene", "RecordScene",
                                "SettingScene"};

bool IsScreen(const std::string& strName) {
    for (const char* pszScreen : kScreens)
        if (strName == pszScreen) return true;
    return false;
}

// Reads one line's step into `step`; the message says what is wrong.
class LineReader {
public:
    // The line, the directory and the step are held by reference and must outlive the reader;
    // ParseLine uses it as a temporary within one statement. The words are the reader's own,
    // because TakeWithin and ReadTouch shorten them.
    LineReader(const std::string& strLine, std::vector<Word> vecWords, const std::string& strDirectory, FlowStep& step)
        : m_strLine(strLine), m_vecWords(std::move(vecWords)), m_strDirectory(strDirectory), m_step(step) {}

    // Takes a trailing within off first, so the readers below can compare Count() with the exact
    // length of their own step.
    bool Read(std::string& strError) {
        if (!TakeWithin(strError)) return false;
        const std::string& strVerb = m_vecWords[0].str;
        if (m_vecWords[0].bQuoted) return Fail(strError, "a step starts with its name, not a quoted text");
        if (strVerb == "expect") return ReadExpect(strError);
        // Stands after expect and before the other verbs, so they all refuse a limit in this one
        // place.
        if (m_bWithin) return Fail(strError, "only an expect step takes \"within N\"");
        if (strVerb == "launch") return Bare(FlowStepKind::Launch, strError);
        if (strVerb == "kill") return Bare(FlowStepKind::Kill, strError);
        if (strVerb == "start") return Bare(FlowStepKind::Start, strError);
        if (strVerb == "erase") return Bare(FlowStepKind::Erase, strError);
        if (strVerb == "return") return Bare(FlowStepKind::Return, strError);
        if (strVerb == "back") return Bare(FlowStepKind::Back, strError);
        if (strVerb == "offline") return Bare(FlowStepKind::Offline, strError);
        if (strVerb == "online") return Bare(FlowStepKind::Online, strError);
        if (strVerb == "beacons") return ReadBeacons(strError);
        if (strVerb == "setting") return ReadSetting(strError);
        if (strVerb == "tap") return ReadTap(strError);
        if (strVerb == "long" && Is(1, "press")) return ReadTouch(FlowTouch::LongPress, strError);
        if (strVerb == "right" && Is(1, "click")) return ReadTouch(FlowTouch::RightClick, strError);
        if (strVerb == "drag") return ReadDrag(strError);
        if (strVerb == "type") return ReadText(FlowStepKind::Type, 1, "type takes one quoted text", strError);
        if (strVerb == "wait") return ReadDuration(FlowStepKind::Wait, strError);
        if (strVerb == "background") return ReadDuration(FlowStepKind::Background, strError);
        if (strVerb == "fault") return ReadFault(strError);
        if (strVerb == "png") return ReadPng(strError);
        if (strVerb == "say") return ReadText(FlowStepKind::Say, 1, "say takes one quoted text", strError);
        return Fail(strError, "unknown step \"" + strVerb + "\"");
    }

private:
    static bool Fail(std::string& strError, const std::string& strMessage) {
        strError = strMessage;
        return false;
    }
    size_t Count() const { return m_vecWords.size(); }
    // The index is not checked, so a condition has to test Count() before it calls At; the || and
    // && chains below depend on that order. Is makes the test itself.
    const Word& At(size_t n) const { return m_vecWords[n]; }
    // A quoted word never counts as a keyword.
    bool Is(size_t n, const char* pszWord) const { return n < Count() && !At(n).bQuoted && At(n).str == pszWord; }
    // The rest of the line after word n, as written.
    std::string RestAfter(size_t n) const { return Trimmed(m_strLine.substr(At(n).nEnd)); }

    // "... within N" at the end of an expectation.
    bool TakeWithin(std::string& strError) {
        if (Count() < 2 || !Is(Count() - 2, "within")) return true;
        // For expect key title within 5 this stores 5 and leaves the three words expect key title.
        // Without a within, fWithin keeps the default from FlowStep.
        if (!ReadSeconds(At(Count() - 1), m_step.fWithin)) return Fail(strError, "within takes seconds, such as 5");
        m_bWithin = true;
        m_vecWords.resize(Count() - 2);
        return true;
    }

    // Like the other readers it sets the kind before it checks the arguments. That does no harm on
    // failure, as ParseLine then drops the step.
    bool Bare(FlowStepKind eKind, std::string& strError) {
        m_step.eKind = eKind;
        return Count() == 1 || Fail(strError, At(0).str + " takes nothing after it");
    }

    // nAt is the place of the quoted text, which must also be the last word: expect no text "Ann"
    // has it at 3 and so needs exactly 4 words.
    bool ReadText(FlowStepKind eKind, size_t nAt, const char* pszUsage, std::string& strError) {
        m_step.eKind = eKind;
        if (Count() != nAt + 1 || !At(nAt).bQuoted) return Fail(strError, pszUsage);
        m_step.strArg = At(nAt).str;
        return true;
    }

    // The counterpart of ReadText for a bare word: a quoted one is refused, and so is a character
    // outside IsPlainName, such as a slash in a picture's name.
    bool ReadWordArg(FlowStepKind eKind, size_t nAt, const char* pszUsage, std::string& strError) {
        m_step.eKind = eKind;
        if (Count() != nAt + 1 || At(nAt).bQuoted || !IsPlainName(At(nAt).str)) return Fail(strError, pszUsage);
        m_step.strArg = At(nAt).str;
        return true;
    }

    bool ReadDuration(FlowStepKind eKind, std::string& strError) {
        m_step.eKind = eKind;
        if (Count() != 2 || !ReadSeconds(At(1), m_step.fSeconds))
            return Fail(strError, At(0).str + " takes seconds of the application's clock, such as 5");
        return true;
    }

    bool ReadBeacons(std::string& strError) {
        m_step.eKind = FlowStepKind::Beacons;
        if (Count() != 2) return Fail(strError, "beacons takes the path of one scenario file");
        std::filesystem::path path(At(1).str);
        // A relative path is taken from the flow's own directory, so a flow works from whatever
        // directory the process was started in.
        if (path.is_relative()) path = std::filesystem::path(m_strDirectory) / path;
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined is
        // reported like one that does not exist.
        if (!std::filesystem::is_regular_file(path, error))
            return Fail(strError, "the beacon scenario " + path.string() + " does not exist");
        // Removes the detour from the joined path: ../a.json named by a flow in flows is stored as
        // a.json, not flows/../a.json.
        m_step.strArg = path.lexically_normal().string();
        return true;
    }

    bool ReadSetting(std::string& strError) {
        m_step.eKind = FlowStepKind::Setting;
        // RestAfter(1) needs the key to be there, so the count is tested here already, before the
        // check below.
        const std::string strValue = Count() == 2 ? RestAfter(1) : "";
        if (Count() != 2 || At(1).bQuoted || !IsPlainName(At(1).str) || strValue.empty())
            return Fail(strError, "setting takes a key such as features.last_heard and a value");
        m_step.strArg = At(1).str;
        // A value that is not JSON is a text: setting platform.name demo.
        Json::Value value;
        // Text that parses is kept as written, and anything else is wrapped as a JSON string, so
        // demo is stored with quotes around it. Either way strValue holds JSON text. Trimmed drops
        // a line end the writer may leave.
        m_step.strValue = JsonUtil::Parse(strValue, value) ? strValue : Trimmed(JsonUtil::WriteCompact(Json::Value(strValue)));
        return true;
    }

    bool ReadFault(std::string& strError) {
        m_step.eKind = FlowStepKind::Fault;
        m_step.strArg = RestAfter(0);
        Json::Value value;
        // The parsed value serves only this check; the step keeps the text. A lone number or
        // string is refused too, and so is fault with nothing after it.
        if (!JsonUtil::Parse(m_step.strArg, value) || !(value.isObject() || value.isArray()))
            return Fail(strError, "fault takes a JSON object or array");
        return true;
    }

    bool ReadPng(std::string& strError) {
        return ReadWordArg(FlowStepKind::Png, 1, "png takes a name of letters, digits, -, _ and .", strError);
    }

    // "long press ..." and "right click ...": the targets of a tap, after two words.
    bool ReadTouch(FlowTouch eTouch, std::string& strError) {
        // Must be copied before the erase, which moves the words down by one.
        const std::string strName = At(0).str + " " + At(1).str;
        // long press key title becomes press key title. ReadTap looks from the second word on, so
        // it reads this just as it would tap key title.
        m_vecWords.erase(m_vecWords.begin());
        m_step.eTouch = eTouch;
        if (ReadTap(strError)) return true;
        // Puts the words of the line in the message, so that "tap tags takes ..." reads "long
        // press tags takes ...".
        if (strError.rfind("tap", 0) == 0) strError.replace(0, 3, strName);
        return false;
    }

    bool ReadTap(std::string& strError) {
        // The usage text is empty because this condition has already made the checks ReadText
        // would fail on.
        if (Count() == 2 && At(1).bQuoted) return ReadText(FlowStepKind::TapText, 1, "", strError);
        if (Is(1, "key")) return ReadWordArg(FlowStepKind::TapKey, 2, "tap key takes a string-table key", strError);
        if (Is(1, "tags")) {
            m_step.eKind = FlowStepKind::TapTags;
            if (Count() != 3 || At(2).bQuoted || !ReadTags(At(2).str, m_step.vecTags))
                return Fail(strError, "tap tags takes whole numbers joined by /, such as 1/12/13");
            return true;
        }
        if (Is(1, "at")) {
            m_step.eKind = FlowStepKind::TapAt;
            if (Count() != 4 || !ReadNumber(At(2), m_step.fX) || !ReadNumber(At(3), m_step.fY))
                return Fail(strError, "tap at takes a design point, such as 320 90");
            return true;
        }
        return Fail(strError, "tap takes a quoted text, key KEY, tags T1/T2 or at X Y");
    }

    bool ReadDrag(std::string& strError) {
        m_step.eKind = FlowStepKind::Drag;
        // The last two numbers are a distance, not an end point: drag 320 300 0 600 starts at 320,
        // 300 and ends at 320, 900.
        if (Count() != 5 || !ReadNumber(At(1), m_step.fX) || !ReadNumber(At(2), m_step.fY) ||
            !ReadNumber(At(3), m_step.fDX) || !ReadNumber(At(4), m_step.fDY))
            return Fail(strError, "drag takes a design point and how far the finger moves, such as 320 300 0 600");
        return true;
    }

    bool ReadExpect(std::string& strError) {
        if (Is(1, "screen")) {
            m_step.eKind = FlowStepKind::ExpectScreen;
            if (Count() != 3 || !IsScreen(At(2).str))
                return Fail(strError, "expect screen takes one of LoginScene, MainScene, GroupScene, RollCallScene, "
                                      "RecordScene, SettingScene");
            m_step.strArg = At(2).str;
            return true;
        }
        if (Is(1, "text")) return ReadText(FlowStepKind::ExpectText, 2, "expect text takes one quoted text", strError);
        if (Is(1, "no") && Is(2, "text"))
            return ReadText(FlowStepKind::ExpectNoText, 3, "expect no text takes one quoted text", strError);
        if (Is(1, "key")) return ReadWordArg(FlowStepKind::ExpectKey, 2, "expect key takes a string-table key", strError);
        if (Is(1, "member")) return ReadMember(strError);
        if (Is(1, "count")) return ReadText(FlowStepKind::ExpectCount, 2, "expect count takes one quoted text", strError);
        if (Is(1, "server")) return ReadServer(strError);
        if (Is(1, "memory")) {
            m_step.eKind = FlowStepKind::ExpectMemory;
            if (Count() != 4 || !Is(2, "below") || !ReadWhole(At(3), m_step.nCount))
                return Fail(strError, "expect memory takes below and a number of MiB");
            return true;
        }
        if (Is(1, "warning") || Is(1, "sound") || Is(1, "quiet")) {
            // The three kinds share one form and differ only in eKind; whether on or off is
            // expected goes into bOn.
            m_step.eKind = Is(1, "warning") ? FlowStepKind::ExpectWarning
                           : Is(1, "sound") ? FlowStepKind::ExpectSound
                                            : FlowStepKind::ExpectQuiet;
            if (Count() != 3 || !ReadOnOff(At(2), m_step.bOn)) return Fail(strError, "expect " + At(1).str + " takes on or off");
            return true;
        }
        // A bare expect has no second word to quote, so the message then shows an empty one.
        return Fail(strError, "unknown expectation \"" + (Count() > 1 ? At(1).str : std::string()) + "\"");
    }

    bool ReadMember(std::string& strError) {
        m_step.eKind = FlowStepKind::ExpectMember;
        const char* pszUsage = "expect member takes a quoted name and present, absent, missing or in view";
        // in view is the only place of two words, so it is matched by its count of 5 before the
        // one-word places, which need 4.
        if (Count() == 5 && At(2).bQuoted && Is(3, "in") && Is(4, "view")) {
            m_step.strArg = At(2).str;
            m_step.ePlace = FlowMemberPlace::InView;
            return true;
        }
        if (Count() != 4 || !At(2).bQuoted || At(3).bQuoted) return Fail(strError, pszUsage);
        m_step.strArg = At(2).str;
        const std::string& strPlace = At(3).str;
        if (strPlace == "present") m_step.ePlace = FlowMemberPlace::Present;
        else if (strPlace == "absent") m_step.ePlace = FlowMemberPlace::Absent;
        else if (strPlace == "missing") m_step.ePlace = FlowMemberPlace::Missing;
        else return Fail(strError, pszUsage);
        return true;
    }

    bool ReadServer(std::string& strError) {
        if (Is(2, "roll-calls")) {
            m_step.eKind = FlowStepKind::ExpectServerRollCalls;
            if (Count() != 5 || !ReadWhole(At(3), m_step.nClass) || !ReadWhole(At(4), m_step.nCount))
                return Fail(strError, "expect server roll-calls takes a class id and a count");
            return true;
        }
        if (Is(2, "roll-call")) {
            m_step.eKind = FlowStepKind::ExpectServerRollCall;
            // In expect server roll-call 3 "Gate" present 10 absent 2 the words 3, 4, 6 and 8 give
            // nClass 3, the location Gate, nPresent 10 and nAbsent 2.
            if (Count() != 9 || !ReadWhole(At(3), m_step.nClass) || !At(4).bQuoted || !Is(5, "present") ||
                !ReadWhole(At(6), m_step.nPresent) || !Is(7, "absent") || !ReadWhole(At(8), m_step.nAbsent))
                return Fail(strError,
                            "expect server roll-call takes a class id, a quoted location, present N absent M");
            // The location goes to strValue; strArg stays empty for this step.
            m_step.strValue = At(4).str;
            return true;
        }
        return Fail(strError, "expect server takes roll-calls or roll-call");
    }

    const std::string& m_strLine;
    std::vector<Word> m_vecWords;
    const std::string& m_strDirectory;
    FlowStep& m_step;
    // Needed beside fWithin, whose default looks the same as a limit written as 10.
    bool m_bWithin = false;
};

// Steps that only prepare what the application meets; they may come before launch.
bool IsPreparation(FlowStepKind eKind) {
    // Of these, CheckOrder allows a setting only before launch; the others may come after it as
    // well.
    return eKind == FlowStepKind::Setting || eKind == FlowStepKind::Beacons || eKind == FlowStepKind::Offline ||
           eKind == FlowStepKind::Online || eKind == FlowStepKind::Fault;
}

}  // namespace

// A file that cannot be opened leaves the name and steps of an earlier read in place. An empty
// file gets as far as CheckOrder, which misses the launch.
bool FlowScript::Load(const std::string& strPath, std::string& strError) {
    std::ifstream file(strPath, std::ios::binary);
    if (!file) {
        strError = "flow " + strPath + ": cannot read the file";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    const std::string strDirectory = std::filesystem::path(strPath).parent_path().string();
    // A bare file name has no parent path, so the current directory stands in for it.
    return Parse(text.str(), strPath, strDirectory.empty() ? "." : strDirectory, strError);
}

bool FlowScript::Parse(const std::string& strText, const std::string& strName, const std::string& strDirectory,
                       std::string& strError) {
    // Set before any line is read, because Where builds the messages from it.
    m_strName = strName;
    // Makes the object fit for a second read. After a failure the steps read so far stay in the
    // list, so only a true result makes GetSteps a whole flow.
    m_vecSteps.clear();
    std::stringstream lines(strText);
    std::string strLine;
    // Blank and comment lines are counted too, so nLine is the number an editor shows; FindStartAt
    // depends on the same count.
    for (int nLine = 1; std::getline(lines, strLine); ++nLine) {
        if (!ParseLine(strLine, nLine, strDirectory, strError)) {
            strError = Where(nLine) + strError;
            return false;
        }
    }
    // Passed on as it is, since CheckOrder puts the place in its messages itself.
    return CheckOrder(strError);
}

bool FlowScript::ParseLine(const std::string& strLine, int nLine, const std::string& strDirectory,
                           std::string& strError) {
    const std::string strText = Trimmed(strLine);
    // Only a # at the start makes a comment; later in a line it is an ordinary character. Such
    // lines leave no step behind.
    if (strText.empty() || strText[0] == '#') return true;
    std::vector<Word> vecWords;
    if (!SplitWords(strText, vecWords, strError)) return false;
    FlowStep step;
    step.nLine = nLine;
    step.strText = strText;
    // The reader must get the same trimmed text that was split, because nEnd counts from its
    // start.
    if (!LineReader(strText, vecWords, strDirectory, step).Read(strError)) return false;
    m_vecSteps.push_back(step);
    return true;
}

// Launch comes once, before anything that touches the application; a kill is
// followed at once by a start, and a start follows a kill only.
bool FlowScript::CheckOrder(std::string& strError) const {
    // Stays true across a kill and its start, so a second launch is refused even after a kill.
    bool bLaunched = false;
    for (size_t i = 0; i < m_vecSteps.size(); ++i) {
        const FlowStep& step = m_vecSteps[i];
        const bool bAfterKill = i > 0 && m_vecSteps[i - 1].eKind == FlowStepKind::Kill;
        std::string strMessage;
        // The first rule that matches gives the message, so the order matters: launch right after
        // a kill is told to use start, not that a kill needs one. A kill before launch falls
        // through to the last rule.
        if (step.eKind == FlowStepKind::Launch && bLaunched) strMessage = "launch comes once; after a kill use start";
        else if (step.eKind == FlowStepKind::Setting && bLaunched) strMessage = "setting comes before launch";
        else if (step.eKind == FlowStepKind::Start && !bAfterKill) strMessage = "start comes right after a kill";
        else if (bAfterKill && step.eKind != FlowStepKind::Start) strMessage = "a kill must be followed by start";
        else if (!bLaunched && step.eKind != FlowStepKind::Launch && !IsPreparation(step.eKind))
            strMessage = "the application is not launched yet: put launch before this step";
        if (!strMessage.empty()) {
            strError = Where(step.nLine) + strMessage;
            return false;
        }
        // Set only after the checks, or the launch would be refused as its own repeat.
        if (step.eKind == FlowStepKind::Launch) bLaunched = true;
    }
    // The loop notices a kill without a start only at the step after it, so a kill on the last
    // line needs this test.
    if (!m_vecSteps.empty() && m_vecSteps.back().eKind == FlowStepKind::Kill) {
        strError = Where(m_vecSteps.back().nLine) + "a kill must be followed by start";
        return false;
    }
    // Reached by an empty flow or one with preparation steps only. No single line is at fault, so
    // the message names just the flow.
    if (!bLaunched) {
        strError = "flow " + m_strName + ": the flow has no launch step";
        return false;
    }
    return true;
}

// A line yields at most one step, so the first match settles the answer. The result is an index
// into GetSteps, not a line number; a blank line, a comment or a line past the end gives -1.
int FlowScript::FindStartAt(int nLine) const {
    for (size_t i = 0; i < m_vecSteps.size(); ++i)
        if (m_vecSteps[i].nLine == nLine) return m_vecSteps[i].eKind == FlowStepKind::Start ? static_cast<int>(i) : -1;
    return -1;
}

std::string FlowScript::Where(int nLine) const { return "flow " + m_strName + ":" + std::to_string(nLine) + ": "; }
