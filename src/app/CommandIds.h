// The window's command numbers. Menus, toolbar, row menu and the web-site button all reach the
// main window's command table by these ids; the engine never sees them.
#pragma once

namespace tarvelin::cmd {

inline constexpr int kTraceroute = 1002;   // toolbar: start or abort a trace
inline constexpr int kPing = 1003;         // toolbar: one echo
inline constexpr int kPoll = 1005;         // toolbar: poll the whole list (toggle)
inline constexpr int kDnsLookup = 1010;    // toolbar
inline constexpr int kLinkTest = 1013;     // toolbar
inline constexpr int kRowWhois = 1101;     // row menu "&Who is %s ?"
inline constexpr int kRowPoll = 1102;      // row menu "&Poll..." / "&Stop Polling..."
inline constexpr int kRowTimeline = 1103;  // row menu "Show &timeline": the row's timeline
inline constexpr int kRowCopyShared = 1104;  // row menu "Copy for &sharing": the list, masked
inline constexpr int kExit = 40001;        // menu "E&xit"
inline constexpr int kCopy = 40002;        // menu "&Copy"
inline constexpr int kSettings = 40003;    // menu "&Settings..."
inline constexpr int kAbout = 40004;       // menu "&About"
inline constexpr int kAdvanced = 40012;    // menu "&Advanced"
inline constexpr int kWhois = 40013;       // toolbar
inline constexpr int kWebSite = 40015;     // web-site button
inline constexpr int kTimeline = 40016;    // menu "&Timeline...": the timeline of the selected row
inline constexpr int kCopyShared = 40017;  // menu "Copy for &sharing": the list, masked
inline constexpr int kOpenRecording = 40018;  // menu "Open &Recording...": a monitor's recording in a timeline

// The six command buttons, in the order of the command-button switch.
inline constexpr int kCommandButtons[] = {kTraceroute, kPing, kPoll, kWhois, kDnsLookup, kLinkTest};

}  // namespace tarvelin::cmd

namespace tarvelin::image {  // images of the toolbar strip
inline constexpr int kLinkTest = 0;
inline constexpr int kTraceRoute = 1;
inline constexpr int kPing = 2;
inline constexpr int kWhois = 3;
inline constexpr int kPoll = 4;
inline constexpr int kStopTest = 5;
inline constexpr int kAbortTrace = 6;
inline constexpr int kDns = 7;
inline constexpr int kStopPoll = 8;
}  // namespace tarvelin::image
