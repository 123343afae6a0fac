/*
 * Lays a flow's setting steps over a JSON settings file and writes the result to another file. The
 * source is parsed whole, SetDotted applies the steps one by one so that a later one wins over an
 * earlier one with the same key, and the target is opened only after that, so a bad source leaves
 * it untouched.
 */
#include "desktop/FlowSettings.h"

#include <json/json.h>

#include <fstream>
#include <sstream>

#include "core/JsonUtil.h"

namespace {

// Sets a dotted key ("features.last_heard") inside the settings' sections,
// making the sections it passes through.
void SetDotted(Json::Value& root, const std::string& strKey, const Json::Value& value) {
    std::vector<std::string> vecParts;
    std::stringstream parts(strKey);
    std::string strPart;
    while (std::getline(parts, strPart, '.')) vecParts.push_back(strPart);
    Json::Value* pNode = &root;
    for (size_t i = 0; i + 1 < vecParts.size(); ++i) {
        // A value in the way that is not an object is replaced by an empty section, and so is
        // lost.
        if (!(*pNode)[vecParts[i]].isObject()) (*pNode)[vecParts[i]] = Json::Value(Json::objectValue);
        pNode = &(*pNode)[vecParts[i]];
    }
    (*pNode)[vecParts.back()] = value;
}

}  // namespace

bool FlowSettings::HasAny(const std::vector<FlowStep>& vecSteps) {
    for (const FlowStep& step : vecSteps)
        if (step.eKind == FlowStepKind::Setting) return true;
    return false;
}

bool FlowSettings::Write(const std::vector<FlowStep>& vecSteps, const std::string& strSource,
                         const std::string& strTarget, std::string& strError) {
    if (!HasAny(vecSteps)) return true;
    std::ifstream source(strSource, std::ios::binary);
    std::stringstream text;
    text << source.rdbuf();
    Json::Value root;
    if (!JsonUtil::Parse(text.str(), root) || !root.isObject()) {
        strError = strSource + " does not read as a JSON object";
        return false;
    }
    for (const FlowStep& step : vecSteps) {
        if (step.eKind != FlowStepKind::Setting) continue;
        Json::Value value;
        // The result is not looked at: LineReader stored strValue as JSON text.
        JsonUtil::Parse(step.strValue, value);
        SetDotted(root, step.strArg, value);
    }
    std::ofstream target(strTarget, std::ios::binary | std::ios::trunc);
    target << root.toStyledString();
    // Flushing brings out write errors still held back by the buffer; a failed open shows here
    // too.
    if (!target.flush()) {
        strError = strTarget + " cannot be written";
        return false;
    }
    return true;
}
