#pragma once
// Reads one of the data directory's settings files (ads.json, remote_config.json) whole, refusing
// what is not a plain file: a folder, a FIFO (whose read would wait for ever for a writer), a
// device, or a file larger than any settings file (1 MB).
#include <string>

namespace tq {

// The file's text, or false with `error` naming the file and the reason ("PATH: a folder, not a
// file").
bool ReadSettingsFile(const std::string& path, std::string& text, std::string& error);

}  // namespace tq
