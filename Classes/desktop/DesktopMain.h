// The desktop's main loop: what the launcher hands the main thread to. With a
// display the application runs in a window; given a flow, it plays the flow
// through the application, in the window or headless.
#pragma once

#include <string>
#include <vector>

struct DesktopOptions {
    std::string strResourceRoot;  // setting.zip and Data/; the working directory when empty
    bool bHeadless = false;
    std::string strFlow;          // the flow to play; none: the application as a teacher meets it
    std::string strOut = "out";   // the flow's pictures and the resume file
    int nFromLine = 0;            // the flow resumes at its start step on this line
    std::string strError;         // a bad option; nothing runs then
};

// "--resources DIR", "--headless", "--flow FILE", "--out DIR", "--from LINE";
// unknown arguments are ignored.
DesktopOptions ParseDesktopOptions(const std::vector<std::string>& vecArgs);

// Runs the application until it ends; the process exit status (2 for a flow
// that cannot be played as written).
int RunDesktop(const DesktopOptions& options);
