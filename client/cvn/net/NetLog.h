// Red error lines of the network threads (the reactor thread and the send thread) for the
// HTML log.
#pragma once

#include <functional>
#include <string>

namespace Vorn {

// Writes one red error line to the HTML log.
void NetLogError(const std::u16string& line);

// Also hands every line to `observer` (null to stop); used by tests to watch the lines.
void SetNetLogObserver(std::function<void(const std::u16string&)> observer);

}  // namespace Vorn
