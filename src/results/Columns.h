// The columns of the results list, the text table and the report, by index.
#pragma once

namespace tarvelin::column {

inline constexpr int kHostName = 0;
inline constexpr int kAddress = 1;
inline constexpr int kHop = 2;
inline constexpr int kPingTime = 3;
inline constexpr int kPingAvg = 4;
inline constexpr int kLoss = 5;
inline constexpr int kPackets = 6;
inline constexpr int kBestWorst = 7;
inline constexpr int kCount = 8;      // the columns of the text table and the report
inline constexpr int kJitter = 8;     // shown in the list only
inline constexpr int kNetwork = 9;    // the network's owner ("AS 64500 EXAMPLE-NET"): after the
                                      // eight columns in the copy and the reports
inline constexpr int kListCount = 10; // the columns of the list

}  // namespace tarvelin::column
