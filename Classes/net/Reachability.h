// Whether the device has a network connection. The answer is the platform's
// (ObjCalls::isInternetActive); programs that run without a platform layer,
// such as the network tests on a desktop, put an answer of their own in its
// place.
#pragma once

#include <functional>

bool IsInternetReachable();

// An empty function gives the question back to the platform.
void SetInternetProbe(std::function<bool()> probe);
