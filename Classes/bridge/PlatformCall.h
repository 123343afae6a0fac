// One call of a platform method from the table in PlatformMethods.h: looks the
// method up, makes the Java strings for its arguments and releases them after
// the call, and reports a missing method, a failed argument or a Java
// exception as one plain "false" so each operation can give its fallback.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "bridge/JniHelper.h"
#include "bridge/PlatformMethods.h"

class PlatformCall {
public:
    explicit PlatformCall(qortravel::PlatformMethodId eMethod);
    ~PlatformCall();
    PlatformCall(const PlatformCall&) = delete;
    PlatformCall& operator=(const PlatformCall&) = delete;

    // Whether the platform has the method with exactly its signature.
    bool IsFound() const { return m_info.env != nullptr; }

    // Arguments in the order of the method's signature.
    PlatformCall& Arg(const std::string& strText);
    PlatformCall& Arg(const char* pszText);  // null is sent as an empty text
    PlatformCall& Arg(int nValue);
    PlatformCall& Arg(float fValue);
    PlatformCall& Arg(bool bValue);

    // False when the method is missing, the arguments do not fit its
    // signature, an argument could not be made, or the call threw.
    bool CallVoid();
    bool CallBool(bool& bOut);
    bool CallInt(int& nOut);
    // `bNull` tells a null result from an empty text.
    bool CallString(std::string& strOut, bool& bNull);

private:
    bool Ready(char cReturn) const;
    bool Finish();

    const char* m_pszSignature;
    JniMethodInfo m_info;
    std::string m_strKinds;  // one JNI type letter per argument given
    bool m_bArgsMade = true;
    std::vector<jvalue> m_vecArgs;
    std::vector<jobject> m_vecLocalRefs;
};
