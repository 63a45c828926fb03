#pragma once
// A file written in parts that appears under its name only when complete:
// the parts go to `name.tmp-XXXXXX` beside it, which commit() flushes and
// renames over the name. Dropped without commit(), the temporary file goes.

#include "platform/Result.h"

#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace versions_store_detail {

class AtomicFile {
public:
    static platform::Result<std::unique_ptr<AtomicFile>> open(const std::string& path, mode_t mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    platform::Status append(std::string_view data);
    platform::Status commit();

private:
    AtomicFile(std::string path, std::string temp, int fd) : path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}

    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

}  // namespace versions_store_detail
