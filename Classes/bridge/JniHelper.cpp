#include "bridge/JniHelper.h"

#include <atomic>
#include <cstring>
#include <vector>

using qortravel::kMainActivityClass;
using qortravel::kPlatformMethods;
using qortravel::kQRScanActivityClass;

namespace {

// Atomic because OnLoad fills these slots on one thread while lookups may read them from others.
// The two class slots own the global references they hold.
std::atomic<JavaVM*> g_pVm{nullptr};
std::atomic<jclass> g_clsMainActivity{nullptr};
std::atomic<jclass> g_clsQRScanActivity{nullptr};

// Detaches, when its thread ends, a thread that GetEnv attached; threads the
// VM or someone else attached are left alone.
class ThreadDetacher {
public:
    void Attached(JavaVM* pVm) { m_pVm = pVm; }
    ~ThreadDetacher() {
        if (m_pVm) m_pVm->DetachCurrentThread();
    }

private:
    JavaVM* m_pVm = nullptr;
};

// DetachCurrentThread acts on the thread that calls it, so the detacher has to be thread_local:
// its destructor then runs on the very thread that was attached.
thread_local ThreadDetacher t_detacher;

// FindClass gives a local reference, which dies when the native call returns, so it is swapped for
// a global one that the caller must delete. An absent class leaves an exception pending;
// ClearException comes first in the test so that it runs even when the reference is null.
jclass TakeGlobalClass(JNIEnv* pEnv, const char* pszClassPath) {
    jclass local = pEnv->FindClass(pszClassPath);
    if (JniHelper::ClearException(pEnv) || !local) return nullptr;
    jclass global = static_cast<jclass>(pEnv->NewGlobalRef(local));
    pEnv->DeleteLocalRef(local);
    return global;
}

void KeepClass(JNIEnv* pEnv, std::atomic<jclass>& slot, const char* pszClassPath) {
    if (slot.load()) return;
    jclass global = TakeGlobalClass(pEnv, pszClassPath);
    jclass expected = nullptr;
    // If two loads race, the loser finds the slot taken and deletes its own reference, so the one
    // already handed out stays valid.
    if (global && !slot.compare_exchange_strong(expected, global)) pEnv->DeleteGlobalRef(global);
}

void DropClass(JNIEnv* pEnv, std::atomic<jclass>& slot) {
    // The exchange gives the reference to one caller only, so it can't be deleted twice.
    jclass global = slot.exchange(nullptr);
    if (global && pEnv) pEnv->DeleteGlobalRef(global);
}

// Expects a code point that is not a surrogate and is at most U+10FFFF. For example U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // Leaves a 20-bit offset, ten bits for each half. For example U+1F600 becomes 0xF600,
        // which splits into D83D and DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (cp >> 10));
        out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
}

// Decodes one UTF-8 sequence at `i`; an invalid byte yields U+FFFD and moves
// on by one byte, so a cut or foreign text still converts.
char32_t DecodeUtf8(const std::string& s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte's top bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A stray
    // continuation byte, or a lead of 0xF8 and up, gets 0 and is rejected below.
    const int nMore = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 0;
    // The last byte needed is at i + nMore, so that index must lie inside the text. For example E2
    // 82 at the end of a string is cut short and yields two U+FFFD, one per byte.
    if (nMore == 0 || i + nMore >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Strips the length bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes.
    char32_t cp = c & (0x3F >> nMore);
    for (int k = 1; k <= nMore; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded on its
            // own: C3 41 gives U+FFFD and then "A".
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // C0 80, for example, decodes to 0, below the two-byte minimum of 0x80, so it is refused as
    // overlong.
    const bool bValid = cp >= kMinimum[nMore] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    i += bValid ? nMore + 1 : 1;
    return bValid ? cp : 0xFFFD;
}

}  // namespace

// An absent platform class does not fail the load; its slot stays null and later lookups of its
// methods answer false. Nothing is stored unless the VM supports JNI 1.6.
jint JniHelper::OnLoad(JavaVM* pVm) {
    if (!pVm) return JNI_ERR;
    JNIEnv* pEnv = nullptr;
    if (pVm->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_6) != JNI_OK || !pEnv) return JNI_ERR;
    g_pVm.store(pVm);
    KeepClass(pEnv, g_clsMainActivity, kMainActivityClass);
    KeepClass(pEnv, g_clsQRScanActivity, kQRScanActivityClass);
    return JNI_VERSION_1_6;
}

JavaVM* JniHelper::GetJavaVM() { return g_pVm.load(); }

JNIEnv* JniHelper::GetEnv() {
    JavaVM* pVm = g_pVm.load();
    if (!pVm) return nullptr;
    JNIEnv* pEnv = nullptr;
    jint nResult = pVm->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_6);
    // The thread was attached already, so the detacher is not armed and the attachment stays with
    // whoever made it.
    if (nResult == JNI_OK) return pEnv;
    if (nResult != JNI_EDETACHED) return nullptr;
    if (pVm->AttachCurrentThread(reinterpret_cast<void**>(&pEnv), nullptr) != JNI_OK) return nullptr;
    t_detacher.Attached(pVm);
    return pEnv;
}

jclass JniHelper::GetClass(const char* pszClassPath) {
    if (!pszClassPath) return nullptr;
    if (std::strcmp(pszClassPath, kMainActivityClass) == 0) return g_clsMainActivity.load();
    if (std::strcmp(pszClassPath, kQRScanActivityClass) == 0) return g_clsQRScanActivity.load();
    return nullptr;
}

// The filled `info` holds an environment that is valid only on the calling thread, so it must be
// used there and not passed on.
bool JniHelper::GetStaticMethodInfo(JniMethodInfo& info, const char* pszClassPath, const char* pszName,
                                    const char* pszSignature) {
    // Cleared first, so a failed lookup never leaves pointers from an earlier one.
    info = JniMethodInfo();
    jclass cls = GetClass(pszClassPath);
    if (!cls || !pszName || !pszSignature) return false;
    JNIEnv* pEnv = GetEnv();
    if (!pEnv) return false;
    // A missing method raises NoSuchMethodError; that is the "not there" answer.
    jmethodID method = pEnv->GetStaticMethodID(cls, pszName, pszSignature);
    if (ClearException(pEnv) || !method) return false;
    info.env = pEnv;
    info.classID = cls;
    info.methodID = method;
    return true;
}

bool JniHelper::GetStaticMethodInfo(JniMethodInfo& info, qortravel::PlatformMethodId eMethod) {
    // The id is used as an index into the method table, so it is checked before the table is read.
    if (eMethod < 0 || eMethod >= qortravel::PM_Count) {
        info = JniMethodInfo();
        return false;
    }
    const qortravel::PlatformMethod& method = kPlatformMethods[eMethod];
    return GetStaticMethodInfo(info, method.szClass, method.szName, method.szSignature);
}

// Few JNI functions may be called while an exception is pending, so the methods here call this
// right after a call that can throw. A null environment counts as nothing pending.
bool JniHelper::ClearException(JNIEnv* pEnv) {
    if (!pEnv || !pEnv->ExceptionCheck()) return false;
    pEnv->ExceptionClear();
    return true;
}

bool JniHelper::ToUtf8(JNIEnv* pEnv, jstring jstr, std::string& out) {
    out.clear();
    if (!pEnv || !jstr) return false;
    const jsize nLength = pEnv->GetStringLength(jstr);
    if (ClearException(pEnv) || nLength < 0) return false;
    // Most texts (a beacon report, a path) are short: copied out without a heap block of their own.
    constexpr jsize kOnStack = 256;
    jchar aOnStack[kOnStack];
    std::vector<jchar> vecLonger;
    jchar* pChars = aOnStack;
    if (nLength > kOnStack) {
        vecLonger.resize(static_cast<size_t>(nLength));
        pChars = vecLonger.data();
    }
    if (nLength > 0) pEnv->GetStringRegion(jstr, 0, nLength, pChars);
    if (ClearException(pEnv)) return false;
    out = Utf16ToUtf8(pChars, static_cast<size_t>(nLength));
    return true;
}

jstring JniHelper::NewString(JNIEnv* pEnv, const std::string& strUtf8) {
    if (!pEnv) return nullptr;
    const std::u16string strUtf16 = Utf8ToUtf16(strUtf8);
    // The length counts UTF-16 units, not characters, so a character beyond the BMP counts as two.
    jstring jstr = pEnv->NewString(reinterpret_cast<const jchar*>(strUtf16.data()),
                                   static_cast<jsize>(strUtf16.size()));
    if (ClearException(pEnv)) return nullptr;
    return jstr;
}

std::string JniHelper::Utf16ToUtf8(const jchar* pChars, size_t nLength) {
    std::string out;
    out.reserve(nLength);
    for (size_t i = 0; i < nLength; ++i) {
        char32_t cp = pChars[i];
        const bool bHigh = cp >= 0xD800 && cp <= 0xDBFF;
        const bool bLow = cp >= 0xDC00 && cp <= 0xDFFF;
        if (bHigh && i + 1 < nLength && pChars[i + 1] >= 0xDC00 && pChars[i + 1] <= 0xDFFF) {
            // Joins the pair's ten-bit halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of `i` then skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (pChars[i + 1] - 0xDC00);
            ++i;
        } else if (bHigh || bLow) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string JniHelper::Utf8ToUtf16(const std::string& strUtf8) {
    std::u16string out;
    out.reserve(strUtf8.size());
    // DecodeUtf8 advances `i` by at least one byte each time, so the loop ends on broken input
    // too. No sequence gives more units than it has bytes, so the reserved space is enough.
    for (size_t i = 0; i < strUtf8.size();) AppendUtf16(out, DecodeUtf8(strUtf8, i));
    return out;
}

void JniHelper::Reset() {
    // Must come before the VM is forgotten, because GetEnv needs it and the class references can't
    // be deleted without an environment.
    JNIEnv* pEnv = GetEnv();
    DropClass(pEnv, g_clsMainActivity);
    DropClass(pEnv, g_clsQRScanActivity);
    g_pVm.store(nullptr);
}
