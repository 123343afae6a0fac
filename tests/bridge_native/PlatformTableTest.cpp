// The table of platform methods and entry points that the bridge, the
// desktop platform layer and the drift check all read.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <regex>
#include <set>
#include <string>

#include "bridge/PlatformMethods.h"

using namespace qortravel;

namespace {

// A JNI method signature of the kinds the bridge passes: String, int, float, boolean.
bool WellFormed(const char* pszSignature) {
    // The pattern is static so that it is compiled once and not for each row. The whole signature
    // must match: "(Ljava/lang/String;I)V" passes, while a long parameter, as in "(J)V", does not.
    // A float may be passed but not returned.
    static const std::regex kSignature(R"(\((Ljava/lang/String;|I|F|Z)*\)(V|I|Z|Ljava/lang/String;))");
    return std::regex_match(pszSignature, kSignature);
}

// Only the part of the class path after the last slash goes into the symbol: class "a/b/Foo" with
// method "bar" gives Java_com_vek_qortravel_Foo_bar. Without a slash, rfind gives npos, adding 1
// wraps to 0, and the whole class name is used.
std::string EntryPointSymbol(const NativeEntryPoint& entry) {
    std::string strClass = entry.szClass;
    return "Java_com_vek_qortravel_" + strClass.substr(strClass.rfind('/') + 1) + "_" + entry.szName;
}

}  // namespace

TEST(PlatformMethodTable, EveryRowIsUniqueAndWellFormed) {
    std::set<std::string> names;
    for (const PlatformMethod& row : kPlatformMethods) {
        // The key is class and method name without the signature, so two overloads of one name
        // count as a duplicate.
        EXPECT_TRUE(names.insert(std::string(row.szClass) + "." + row.szName).second) << row.szName;
        EXPECT_TRUE(WellFormed(row.szSignature)) << row.szName << row.szSignature;
        const std::string strClass = row.szClass;
        EXPECT_TRUE(strClass == kMainActivityClass || strClass == kQRScanActivityClass) << row.szName;
    }
    // Duplicates collapse in the set, so this compares the number of distinct rows with the number
    // of identifiers.
    EXPECT_EQ(names.size(), static_cast<size_t>(PM_Count));
}

TEST(PlatformMethodTable, OnlyTheScannerCloseBelongsToTheScannerActivity) {
    for (const PlatformMethod& row : kPlatformMethods) {
        const bool bScanner = std::string(row.szClass) == kQRScanActivityClass;
        // Comparing the two conditions checks both directions: another method in the scanner class
        // fails, and so does the close method in any other class.
        EXPECT_EQ(bScanner, std::string(row.szName) == "callQRScannerClose") << row.szName;
    }
}

TEST(PlatformMethodTable, IdentifiersIndexTheirOwnRows) {
    // An identifier is used directly as an index into the table, so the two lists must keep the
    // same order. A row inserted in just one of them would shift the rows after it and make the
    // bridge call the wrong method.
    const struct {
        PlatformMethodId eId;
        const char* szName;
    } kCases[] = {{PM_getUniquePsuedoID, "getUniquePsuedoID"}, {PM_callQRScannerClose, "callQRScannerClose"},
                  {PM_callCheckBluetooth, "callCheckBluetooth"}, {PM_callUploadBlob, "callUploadBlob"},
                  {PM_callDownloadBlob, "callDownloadBlob"},   {PM_callProtectSecret, "callProtectSecret"},
                  {PM_callUnprotectSecret, "callUnprotectSecret"}, {PM_callMapSetup, "callMapSetup"},
                  {PM_callLBS_Start, "callLBS_Start"},         {PM_callGetDistResult, "callGetDistResult"}};
    for (const auto& c : kCases) EXPECT_STREQ(kPlatformMethods[c.eId].szName, c.szName);
}

TEST(EntryPointTable, EveryEntryPointIsExportedByTheLibrary) {
    for (const NativeEntryPoint& entry : kNativeEntryPoints) {
        EXPECT_TRUE(WellFormed(entry.szSignature)) << entry.szName;
        const std::string strSymbol = EntryPointSymbol(entry);
        // RTLD_DEFAULT searches the symbols visible in the running process, so an entry point that
        // is missing, misspelt or hidden gives null.
        EXPECT_NE(dlsym(RTLD_DEFAULT, strSymbol.c_str()), nullptr) << strSymbol;
    }
    EXPECT_NE(dlsym(RTLD_DEFAULT, "JNI_OnLoad"), nullptr);
}
