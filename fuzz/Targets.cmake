# The fuzz targets as name:source:area; the area is the label of the target's
# smoke run in ./test (tests/CMakeLists.txt) beside "fuzz".
set(QORTRAVEL_FUZZ_TARGETS
  json:FuzzJson.cpp:core
  string_table:FuzzStringTable.cpp:core
  base64:FuzzBase64.cpp:core
  zip_entry:FuzzZipEntry.cpp:engine
  beacon_report:FuzzBeaconReport.cpp:bridge
  beacon_summary:FuzzBeaconSummary.cpp:bridge
  jni_text:FuzzJniText.cpp:bridge
  rollcall_replies:FuzzRollCallReplies.cpp:rollcall
  reply_judging:FuzzReplyJudging.cpp:net
  server_copy:FuzzServerCopy.cpp:ui)
