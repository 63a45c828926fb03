#pragma once
// The sentence for a file step the system refused. The platform sits below the
// language engine and cannot pick the user's language itself: until something
// is installed it speaks plain English in its own words (what the command-line
// tools show; the C library's text depends on its locale and version), and the
// app installs the language engine's sentence maker at start. The error number
// stays in Error::code whoever words it, for callers that decide on it.

#include "platform/Result.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// What was being done when the system said no.
enum class FileStep { open, read, write, create, copy, move, makeFolder, makeTemporaryFolder, remove };

// Makes the finished sentence for `step` on `path` failing with error number
// `code`. Called from any thread.
using FileErrorWords = std::function<std::string(FileStep step, const std::string& path, int code)>;

// The refused step as an error: the installed words' sentence, `code` as its code.
Error fileError(FileStep step, const std::string& path, int code);

// The platform's own English: "Couldn't write /a/notes.txt: the disk is full".
std::string englishFileError(FileStep step, const std::string& path, int code);
// What an error number means in the platform's own English, for the end of a
// sentence: "the disk is full"; unknown numbers read "system error 1234".
std::string englishReason(int code);

// Called once by the composition root at start, before other threads run.
void installFileErrorWords(FileErrorWords words);

// Tests only: `words` speak for file errors until the guard goes.
class ScopedFileErrorWords {
public:
    explicit ScopedFileErrorWords(FileErrorWords words);
    ~ScopedFileErrorWords();
    ScopedFileErrorWords(const ScopedFileErrorWords&) = delete;
    ScopedFileErrorWords& operator=(const ScopedFileErrorWords&) = delete;

private:
    std::shared_ptr<const FileErrorWords> previous_;
};

}  // namespace platform
