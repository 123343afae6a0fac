// The desktop's main loop: what the launcher hands the main thread to. With a
// display the application runs in a window; without one (or when asked) it
// runs headless and walks through its first screens, drawing each into a PNG.
#pragma once

#include <string>
#include <vector>

struct DesktopOptions {
    std::string strResourceRoot;  // setting.zip and Data/; the working directory when empty
    bool bHeadless = false;
    std::string strWalkDirectory = "out";  // where the headless walk leaves its pictures
};

// "--resources DIR", "--headless", "--walk DIR"; unknown arguments are ignored.
DesktopOptions ParseDesktopOptions(const std::vector<std::string>& vecArgs);

// Runs the application until it ends; the process exit status.
int RunDesktop(const DesktopOptions& options);
