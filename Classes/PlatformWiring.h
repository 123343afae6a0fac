// The one place where the platform bridge and the core meet. The core names
// what it needs from the platform (a key store for the saved password, the
// directory the log goes below) and the bridge names where its diagnostic
// lines go; this joins the two, so the core includes nothing of the bridge.
#pragma once

// The application delegate calls it first thing at launch, before a setting
// is loaded or a line logged: a password saved before it would be dropped,
// and a log line would land in the writable directory.
void WirePlatformIntoCore();
