/*
 * Carries out one static Java call through JNI. The constructor looks the method up, each Arg adds
 * a value together with its type letter, and a Call function compares those letters with the
 * signature before it enters the VM. Afterwards the Java exception state is checked and cleared,
 * and the destructor releases the local references, so a result has to be copied out while the
 * object lives.
 */
#include "bridge/PlatformCall.h"

namespace {

// The argument letters and the return letter of a JNI signature, objects and
// arrays both as 'L'.
bool SplitSignature(const char* pszSignature, std::string& strKinds, char& cReturn) {
    // For example, "(Ljava/lang/String;I)V" gives the letters "LI" and the return letter 'V'. A
    // null signature, or one cut short, gives false.
    if (!pszSignature || *pszSignature != '(') return false;
    const char* p = pszSignature + 1;
    auto readType = [&p](char& cKind) {
        bool bArray = false;
        while (*p == '[') {
            bArray = true;
            ++p;
        }
        if (!*p) return false;
        cKind = bArray || *p == 'L' ? 'L' : *p;
        if (*p == 'L') {
            while (*p && *p != ';') ++p;
            if (!*p) return false;
        }
        ++p;
        return true;
    };
    while (*p && *p != ')') {
        char cKind = 0;
        if (!readType(cKind)) return false;
        strKinds += cKind;
    }
    if (*p != ')') return false;
    ++p;
    // Nothing may follow the return type, so "()VI" is rejected.
    return readType(cReturn) && !*p;
}

}  // namespace

// The range check keeps an id outside the table from reading past its end; the null signature it
// leaves makes Ready refuse the call.
PlatformCall::PlatformCall(qortravel::PlatformMethodId eMethod)
    : m_pszSignature(eMethod >= 0 && eMethod < qortravel::PM_Count
                         ? qortravel::kPlatformMethods[eMethod].szSignature
                         : nullptr) {
    JniHelper::GetStaticMethodInfo(m_info, eMethod);
}

PlatformCall::~PlatformCall() {
    for (jobject ref : m_vecLocalRefs) m_info.env->DeleteLocalRef(ref);
}

PlatformCall& PlatformCall::Arg(const std::string& strText) {
    m_strKinds += 'L';
    jvalue value;
    value.l = nullptr;
    if (IsFound()) {
        jstring jstr = JniHelper::NewString(m_info.env, strText);
        // The reference is kept for the destructor; a string that could not be made is only noted
        // here, and Ready then refuses the whole call.
        if (jstr) m_vecLocalRefs.push_back(jstr);
        else m_bArgsMade = false;
        value.l = jstr;
    }
    // Added even when the method was not found, so values and type letters stay paired.
    m_vecArgs.push_back(value);
    return *this;
}

// Without this overload a char pointer would convert to bool rather than to std::string, and a
// text would be sent as 'Z'.
PlatformCall& PlatformCall::Arg(const char* pszText) { return Arg(SafeText(pszText)); }

PlatformCall& PlatformCall::Arg(int nValue) {
    m_strKinds += 'I';
    jvalue value;
    value.i = nValue;
    m_vecArgs.push_back(value);
    return *this;
}

PlatformCall& PlatformCall::Arg(float fValue) {
    m_strKinds += 'F';
    jvalue value;
    value.f = fValue;
    m_vecArgs.push_back(value);
    return *this;
}

PlatformCall& PlatformCall::Arg(bool bValue) {
    m_strKinds += 'Z';
    jvalue value;
    value.z = bValue ? JNI_TRUE : JNI_FALSE;
    m_vecArgs.push_back(value);
    return *this;
}

bool PlatformCall::Ready(char cReturn) const {
    if (!IsFound() || !m_bArgsMade) return false;
    // Passing arguments that do not match the signature is undefined behaviour
    // in the VM; refuse instead.
    std::string strKinds;
    char cSignatureReturn = 0;
    return SplitSignature(m_pszSignature, strKinds, cSignatureReturn) && strKinds == m_strKinds &&
           cSignatureReturn == cReturn;
}

// Has to run straight after the Java call: a pending exception must be cleared before most other
// JNI functions may be used. Ready has already made sure that env is set.
bool PlatformCall::Finish() { return !JniHelper::ClearException(m_info.env); }

bool PlatformCall::CallVoid() {
    if (!Ready('V')) return false;
    m_info.env->CallStaticVoidMethodA(m_info.classID, m_info.methodID, m_vecArgs.data());
    return Finish();
}

bool PlatformCall::CallBool(bool& bOut) {
    bOut = false;
    if (!Ready('Z')) return false;
    jboolean bResult = m_info.env->CallStaticBooleanMethodA(m_info.classID, m_info.methodID, m_vecArgs.data());
    if (!Finish()) return false;
    bOut = bResult == JNI_TRUE;
    return true;
}

bool PlatformCall::CallInt(int& nOut) {
    nOut = 0;
    if (!Ready('I')) return false;
    jint nResult = m_info.env->CallStaticIntMethodA(m_info.classID, m_info.methodID, m_vecArgs.data());
    if (!Finish()) return false;
    nOut = nResult;
    return true;
}

bool PlatformCall::CallString(std::string& strOut, bool& bNull) {
    strOut.clear();
    bNull = true;
    if (!Ready('L')) return false;
    jobject result = m_info.env->CallStaticObjectMethodA(m_info.classID, m_info.methodID, m_vecArgs.data());
    if (!Finish()) {
        // Not yet in m_vecLocalRefs, so the destructor would not release it.
        if (result) m_info.env->DeleteLocalRef(result);
        return false;
    }
    if (!result) return true;
    // Handed over before the conversion, so it is released even if that fails.
    m_vecLocalRefs.push_back(result);
    bNull = false;
    // The letter 'L' does not prove a string; the cast relies on the table, where the methods that
    // return an object all return java.lang.String.
    return JniHelper::ToUtf8(m_info.env, static_cast<jstring>(result), strOut);
}
