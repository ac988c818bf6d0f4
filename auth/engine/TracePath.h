// Host paths of the Windows-style file names the authentication engine uses.
#pragma once

#include <string>
#include <string_view>

// The host path of a Windows-style path ("c:\PnxUdpServer.log"); empty when it cannot be mapped.
std::string HostPathOf(std::string_view windowsPath);
// The host path of the trace file "c:\PnxUdpServer.log".
std::string UdpTraceHostPath();
