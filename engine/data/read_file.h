#pragma once
// Reading a whole file that someone else named (a scene, the settings, a
// certificate): only a regular file, only up to a size, and never an open that
// blocks (a FIFO or a device named by mistake must not hang or flood the start).
#include <cstddef>
#include <filesystem>
#include <string>

namespace dw {

enum class FileRead {
    Ok,
    Missing,  // no such file: often not an error for the caller
    Refused,  // there, but not a regular file of a size we read, or unreadable
};

// Reads `file` whole into `out`. On Missing or Refused, `error` is one line that
// names the file and says why ("... is a directory, not a file").
FileRead readWholeFile(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& error);

// The same checks without reading: what readWholeFile would refuse, "" when it would not.
// `label` stands for the file in the message (for a name that is not plain text).
std::string fileProblem(const std::filesystem::path& file, size_t maxBytes, const std::string& label = "");

}  // namespace dw
