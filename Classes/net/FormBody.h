// Form-encoded texts (name=value pairs joined by "&") for request bodies and
// URL queries. Every value is percent-encoded, so a location such as
// "Zoo & Park" or a name with "=" or "+" stays one field with its own text;
// names are written as they stand because some carry brackets the server
// reads literally ("student_status[101]").
#pragma once

#include <string>

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~")
// as %XX; UTF-8 is encoded byte by byte.
std::string UrlEncode(const std::string& strValue);

class FormBody {
public:
    // Appends name=value, with "&" before every pair but the first.
    FormBody& Add(const std::string& strName, const std::string& strValue);
    FormBody& Add(const std::string& strName, int nValue);

    const std::string& Text() const { return m_strText; }
    bool IsEmpty() const { return m_strText.empty(); }

private:
    std::string m_strText;
};
